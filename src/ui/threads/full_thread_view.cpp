/*
 * Builds one project's page from two children, a header bar and a row of columns, and keeps it in
 * step with the hub and the project library. Their changes, a new target and a switch between wide
 * and narrow end in refresh(), which looks the thread and project up again by id. The header is
 * rebuilt each time, while the conversation and details keep their widgets as long as
 * conversationFor_ and detailsFor_ still match. Width is noticed during allocation, and whatever
 * it changes waits for the main loop. stopObserving() cuts the callbacks and detaches the two
 * children.
 */
#include "ui/threads/full_thread_view.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>

#include "core/base/next_turn.h"
#include "core/browser/browser_model.h"
#include "core/commands/vesk_command.h"
#include "core/desktop/desktop_folder.h"
#include "core/projects/project_library.h"
#include "core/seals/seal_assignment.h"
#include "core/seals/seal_book.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/timeline/thread_status.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/seal_view.h"
#include "ui/threads/new_thread_pane.h"
#include "ui/threads/reply_box.h"
#include "ui/threads/thread_details.h"
#include "ui/threads/thread_header.h"
#include "ui/threads/thread_list_column.h"
#include "ui/threads/thread_menu.h"
#include "ui/threads/thread_widgets.h"
#include "ui/threads/threads_styles.h"
#include "ui/transcript/status_pill.h"
#include "ui/transcript/thread_stream.h"

namespace vesk {

namespace tw = thread_widgets;

void full_thread::openTerminal(const std::string& folder) { desktop_folder::openTerminal(folder); }

// The order matters at the end: the list column takes context_ and tray_, so both are ready before
// it is made, and the closing refresh() dereferences list_ without a check.
FullThreadView::FullThreadView(ThreadsNavigator::FullThread target, ThreadContext context, Clearance clearance)
    : Glib::ObjectBase("VeskFullThreadView"), target_(std::move(target)), context_(std::move(context)),
      clearance_(std::move(clearance)) {
    threads_styles::install();
    add_css_class("vesk-threads");
    add_css_class("vesk-full-thread");
    set_hexpand(true);
    set_vexpand(true);
    header_.add_css_class("vesk-full-header");
    header_.add_css_class("hairline-bottom");
    header_.set_size_request(-1, 52);
    // This view is a plain widget with no container to own its children, so the header and the row
    // are parented by hand and have to be unparented by hand in stopObserving().
    header_.set_parent(*this);
    // Taken before the first allocation, so that pass schedules a header update only if the
    // clearance has changed since.
    room_ = wantedRoom();
    applyRoom(room_);
    row_.set_vexpand(true);
    row_.set_parent(*this);
    if (ThreadsWorkspace* workspace = context_.workspace) {
        // The callback holds a raw workspace pointer, so it asks the lifetime token first and
        // answers with an empty name once the workspace is over.
        tray_ = std::make_unique<AtWorkModel>(workspace->hub(), [workspace, alive = workspace->lifetime()](const AgentThread& thread) {
            return alive.isOver() ? std::string() : workspace->destinationName(thread);
        });
    }
    list_ = Gtk::make_managed<ThreadListColumn>(target_.projectID, target_.threadID, context_, tray_.get());
    row_.append(*list_);
    conversation_.set_hexpand(true);
    row_.append(conversation_);
    details_.add_css_class("hairline-start");
    details_.set_size_request(220, -1);
    details_.set_hexpand(false);  // its facts fill their column, not the page
    row_.append(details_);

    // A change to the threads, to the busy set or to the library's projects runs the whole
    // refresh(). The keys in rebuildConversation() and rebuildDetails() keep that from replacing
    // their widgets each time.
    if (context_.workspace) {
        AgentHub& hub = context_.workspace->hub();
        for (auto* signal : {&hub.threads.changed(), &hub.busyThreadIDs.changed(),
                             &context_.workspace->projectLibrary().projects.changed()}) {
            observations_ += signal->connect([this] { refresh(); });
        }
    }
    // The general title is put back only while the browser is still on the projects surface; on
    // another surface the title is left alone. Forgetting titleShown_ makes the next map set the
    // title again even when its text is the same.
    signal_unmap().connect([this] {
        onScreen_ = false;
        if (context_.browser && context_.browser->surface.get() == BrowserSurface::projects) {
            context_.browser->setWindowTitle("Projects — Vesk");
        }
        titleShown_.reset();
    });
    // updateTitle() does nothing while the page is off screen, so mapping catches up with changes
    // missed in between.
    signal_map().connect([this] {
        onScreen_ = true;
        updateTitle();
    });
    refresh();
}

// Callbacks go first, including the two deferred jobs that capture this, so none of them can run
// against children already taken off. The parent checks let this run when a child is already
// detached.
void FullThreadView::stopObserving() {
    observations_.cut();
    relayout_.disconnect();
    roomFollow_.disconnect();
    if (header_.get_parent()) header_.unparent();
    if (row_.get_parent()) row_.unparent();
}

// The list column is given its project when it is made, so another project needs a new column,
// prepended to stay ahead of the conversation. Another thread of the same project keeps the
// column, and refresh() only moves its selection.
void FullThreadView::setTarget(ThreadsNavigator::FullThread target) {
    if (target == target_) return;
    bool otherProject = target.projectID != target_.projectID;
    target_ = std::move(target);
    if (otherProject) {
        row_.remove(*list_);
        list_ = Gtk::make_managed<ThreadListColumn>(target_.projectID, target_.threadID, context_, tray_.get());
        row_.prepend(*list_);
    }
    refresh();
}

// Returns a copy, so callers do not depend on the hub's own record staying in place. It is empty
// when no thread is chosen, there is no workspace, or the hub does not know the id.
std::optional<AgentThread> FullThreadView::thread() const {
    if (!target_.threadID || !context_.workspace) return std::nullopt;
    if (const AgentThread* found = context_.workspace->hub().thread(*target_.threadID)) return *found;
    return std::nullopt;
}

// A project's id is its folder path here, compared as an exact string.
std::optional<AgentProject> FullThreadView::project() const {
    if (!context_.workspace) return std::nullopt;
    for (const auto& each : context_.workspace->projectLibrary().projects.get()) {
        if (each.path == target_.projectID) return each;
    }
    return std::nullopt;
}

// A project the library does not know is named by its last folder: "/home/me/app" becomes "app".
std::string FullThreadView::projectName() const {
    if (auto known = project()) return known->name;
    return std::filesystem::path(target_.projectID).filename().string();
}

// Hub threads are matched by the project id the library gives for their path, not by the raw path,
// and threads of other kinds are skipped. With no match the project's recorded sessions decide; a
// missing workspace or an unknown project counts as empty.
bool FullThreadView::threadsEmpty() const {
    if (!context_.workspace) return true;
    for (const auto& each : context_.workspace->hub().threads.get()) {
        if (each.kind != AgentThread::Kind::project) continue;
        if (context_.workspace->projectLibrary().projectID(each.projectPath) == target_.projectID) return false;
    }
    auto known = project();
    return !known || known->sessions.empty();
}

// Project "app" with thread "Fix login" gives "app · Fix login — Vesk"; with no thread it is "app
// — Vesk".
std::string FullThreadView::windowTitle() const {
    auto shown = thread();
    return projectName() + (shown ? " · " + shown->title : "") + " — Vesk";
}

// The header bar over the row, which takes the rest of the height.
void FullThreadView::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
    // Heights add up and widths take the larger part: a 52 px header over a row of at least 300 px
    // needs 352 px of height. A height request passes the width on to both parts, while a width
    // request ignores the offered height. The baselines of -1 say there is none.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    bool vertical = orientation == Gtk::Orientation::VERTICAL;
    for (const Gtk::Widget* part : {static_cast<const Gtk::Widget*>(&header_), static_cast<const Gtk::Widget*>(&row_)}) {
        int partMinimum = 0, partNatural = 0, ignored = 0;
        part->measure(orientation, vertical ? forSize : -1, partMinimum, partNatural, ignored, ignored);
        minimum = vertical ? minimum + partMinimum : std::max(minimum, partMinimum);
        natural = vertical ? natural + partNatural : std::max(natural, partNatural);
    }
}

// The header gets its natural height, capped at the page's, and the row gets the rest but never
// less than its minimum. At height 400 with a 52 px header the row gets 348; if it needs 360 it
// gets 360 and runs past the bottom edge.
void FullThreadView::size_allocate_vfunc(int width, int height, int) {
    int minimum = 0, natural = 0, ignored = 0;
    header_.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
    int top = std::min(natural, height);
    header_.size_allocate(Gtk::Allocation(0, 0, width, top), -1);
    row_.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
    row_.size_allocate(Gtk::Allocation(0, top, width, std::max(height - top, minimum)), -1);
    // The window's buttons moved: the header makes room after this pass.
    if (wantedRoom() != room_ && !roomFollow_.connected()) {
        // Changing size requests in the middle of an allocation would ask for a new layout during
        // the current one, so this waits for the main loop. The connected() check keeps one job
        // pending at a time, and the job reads the clearance afresh.
        roomFollow_ = main_loop::soon([this] {
            room_ = wantedRoom();
            applyRoom(room_);
        });
    }
    // A width of 1100 is wide and 1099 is not. Further allocations add no second job while one is
    // pending, since the job reads the width again and so settles on the latest one.
    bool wide = width >= kWideWidth;
    if (wide == wide_ || relayout_.connected()) return;
    relayout_ = main_loop::soon([this] {
        wide_ = get_width() >= kWideWidth;
        // The thread has not changed, so its key would still match and the conversation would be
        // kept. Dropping the key forces a rebuild, because the compact header depends on wide_.
        conversationFor_.reset();
        refresh();
    });
}

// Past the header's own padding, the room is kept by spacers at its ends (less their spacing).
std::pair<int, int> FullThreadView::wantedRoom() const {
    // The padding comes off the leading side only: a leading clearance of 90 leaves 74 and one of
    // 10 leaves 0, while a trailing 90 stays 90. A callback that is not set counts as 0.
    constexpr double kPadding = 16;
    double leading = clearance_.leading ? clearance_.leading() : 0;
    double trailing = clearance_.trailing ? clearance_.trailing() : 0;
    return {static_cast<int>(std::max(leading - kPadding, 0.0)), static_cast<int>(std::max(trailing, 0.0))};
}

// The box adds its own spacing of 8 next to each spacer, so a room of 74 needs a spacer of 66. At
// 8 or less the spacer is hidden, and a hidden child takes no spacing either.
void FullThreadView::applyRoom(std::pair<int, int> room) {
    const int spacing = header_.get_spacing();
    leadingRoom_.set_size_request(std::max(room.first - spacing, 0), -1);
    leadingRoom_.set_visible(room.first > spacing);
    trailingRoom_.set_size_request(std::max(room.second - spacing, 0), -1);
    trailingRoom_.set_visible(room.second > spacing);
}

void FullThreadView::refresh() {
    list_->setSelected(target_.threadID);
    rebuildHeader();
    rebuildConversation();
    rebuildDetails();
    updateTitle();
}

// The hub can publish often, so the title is sent to the browser only when its text differs from
// the last one sent.
void FullThreadView::updateTitle() {
    if (!context_.browser || !onScreen_) return;
    std::string title = windowTitle();
    if (titleShown_ == title) return;
    titleShown_ = title;
    context_.browser->setWindowTitle(title);
}

void FullThreadView::rebuildHeader() {
    // The two spacers are members and outlive the header's other children, so they are taken out
    // before the clearing and put back first and last. On the first call they have no parent yet,
    // hence the checks.
    if (leadingRoom_.get_parent()) header_.remove(leadingRoom_);
    if (trailingRoom_.get_parent()) header_.remove(trailingRoom_);
    tw::clear(header_);
    header_.append(leadingRoom_);
    auto shown = thread();
    auto known = project();
    std::string name = projectName();

    auto* back = tw::box(Gtk::Orientation::HORIZONTAL, 4, {"back", "ink3"});
    back->append(*tw::symbol("chevron.left", 11));
    back->append(*tw::label("Projects"));
    auto* backButton = tw::plainButton(*back, "Back to Projects");
    // front() relies on the command having at least one shortcut.
    std::string keys = vesk_command::shortcuts(VeskCommand::back).front().description();
    backButton->set_tooltip_text("Back to Projects  " + keys);
    backButton->set_valign(Gtk::Align::CENTER);
    // Captures the workspace instead of this, and acts after the click: closing the page can take
    // away the very button whose signal is still running.
    backButton->signal_clicked().connect([workspace = context_.workspace] {
        tw::afterClick([workspace] {
            if (workspace) workspace->threadsNavigator().fullThread.set(std::nullopt);
        });
    });
    header_.append(*backButton);

    seal_view::Options seal;
    // The project's seal as every view shows it.
    const SealBook* seals = context_.workspace ? &context_.workspace->projectSeals() : nullptr;
    // Without a workspace there is no seal book, so the letters come from the name alone and the
    // pigment from a hash of the project id.
    seal.monogram = seals ? seals->monogram(name) : seal_assignment::monogram(name, {});
    seal.size = 22;
    auto* mark = Gtk::make_managed<Seal>(seals ? seals->pigment(target_.projectID) : seal_pigment::hashed(target_.projectID), seal);
    mark->set_valign(Gtk::Align::CENTER);
    mark->set_margin_start(4);
    header_.append(*mark);
    auto* nameLabel = tw::label(name, {"project", "ink"});
    nameLabel->set_ellipsize(Pango::EllipsizeMode::NONE);
    header_.append(*nameLabel);

    bool busy = false;
    if (shown) {
        header_.append(*tw::label("/", {"slash", "ink3"}));
        auto* title = tw::label(shown->title, {"thread-title", "ink"});
        title->set_tooltip_text(shown->title);
        title->set_hexpand(false);
        title->set_size_request(40, -1);
        header_.append(*title);
        std::optional<std::string> branch;
        // The branch belongs to the project's metadata, not to the thread, so the chip is left out
        // when the project is unknown or has no git data.
        if (known && known->metadata && known->metadata->git) branch = known->metadata->git->branch;
        if (branch) {
            auto* chip = tw::box(Gtk::Orientation::HORIZONTAL, 4, {"vesk-branch-chip"});
            chip->append(*tw::symbol("arrow.triangle.branch", 10.5));
            chip->append(*tw::label(*branch));
            chip->set_valign(Gtk::Align::CENTER);
            header_.append(*chip);
        }
        busy = context_.workspace && context_.workspace->hub().busyThreadIDs.get().contains(shown->id);
    }
    header_.append(*tw::spacer(8));
    if (shown) {
        auto* pill = Gtk::make_managed<StatusPill>(ThreadStatus::of(*shown, busy, std::nullopt), 24);
        pill->set_valign(Gtk::Align::CENTER);
        header_.append(*pill);
        if (busy) {
            auto* stop = vesk_controls::button(VeskButtonLabel{"Stop", std::nullopt, std::nullopt},
                                               VeskButtonStyle{VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
            stop->set_valign(Gtk::Align::CENTER);
            // Stopping can change the busy set, which rebuilds this header and removes the button,
            // so the call waits until the click is over and carries its own copy of the id.
            stop->signal_clicked().connect([workspace = context_.workspace, id = shown->id] {
                tw::afterClick([workspace, id] {
                    if (workspace) workspace->hub().stop(id);
                });
            });
            header_.append(*stop);
        }
    }
    // Both buttons need the library's record for the folder, and each keeps its own copy of the
    // path.
    if (known) {
        VeskButtonStyle quiet{VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small};
        auto* files = vesk_controls::button(VeskButtonLabel{"Files", std::string("folder"), std::nullopt}, quiet);
        files->set_valign(Gtk::Align::CENTER);
        files->signal_clicked().connect([folder = known->path] { desktop_folder::showInFiles(folder); });
        header_.append(*files);
        auto* terminal = vesk_controls::button(VeskButtonLabel{"Terminal", std::string("terminal"), std::nullopt}, quiet);
        terminal->set_valign(Gtk::Align::CENTER);
        terminal->signal_clicked().connect([folder = known->path] { full_thread::openTerminal(folder); });
        header_.append(*terminal);
    }
    if (shown) {
        header_.append(*ThreadMenuItems::button(*shown, context_, 28));
    }
    header_.append(trailingRoom_);
}

void FullThreadView::rebuildConversation() {
    auto shown = thread();
    std::string key = shown ? shown->id : "";
    bool hasThreads = !threadsEmpty();
    // A shown thread is identified by its id alone. The pane, with key "", must also agree on
    // hasThreads, because its heading and hint depend on it: when the first thread appears, the
    // pane is built again. On a match the existing widgets are updated in place. conversationFor_
    // starts out empty, which differs from "", so the first call always builds.
    if (conversationFor_ == key && (shown || hasThreads == paneHadThreads_)) {
        if (shown) {
            // The workspace needs no check here, since thread() finds a thread only when there is
            // one.
            bool busy = context_.workspace->hub().busyThreadIDs.get().contains(shown->id);
            if (compactHeader_) compactHeader_->update({*shown, busy, std::nullopt, std::nullopt, std::nullopt, true, true});
            if (reply_) reply_->setThread(*shown);
        }
        return;
    }
    conversationFor_ = key;
    paneHadThreads_ = hasThreads;
    // Both point at widgets that clearing the conversation removes, so they are reset before it.
    compactHeader_ = nullptr;
    reply_ = nullptr;
    tw::clear(conversation_);
    if (!shown) {
        auto known = project();
        auto* pane = Gtk::make_managed<NewThreadPane>(target_.projectID, known, projectName(), context_, hasThreads);
        reply_ = &pane->replyBox();
        conversation_.append(*pane);
        return;
    }
    bool busy = context_.workspace->hub().busyThreadIDs.get().contains(shown->id);
    // The details column is hidden on narrow pages, so this header stands above the stream there
    // instead.
    if (!wide_) {
        compactHeader_ = Gtk::make_managed<ThreadHeader>(
            context_, ThreadHeader::Inputs{*shown, busy, std::nullopt, std::nullopt, std::nullopt, true, true});
        conversation_.append(*Gtk::make_managed<tw::Capped>(*compactHeader_, kColumnWidth));
    }
    auto* stream = Gtk::make_managed<ThreadStream>(context_, shown->id, 16,
                                                   &context_.workspace->threadsNavigator().groupExpansion);
    stream->set_vexpand(true);
    stream->set_margin_start(28);
    stream->set_margin_end(28);
    // The stream's two 28 px margins lie inside the cap, so 680 + 56 = 736 leaves it 680 px. The
    // reply column below carries its margins outside the cap and needs no addition, so both come
    // to the same width.
    auto* streamColumn = Gtk::make_managed<tw::Capped>(*stream, kColumnWidth + 56);
    streamColumn->set_vexpand(true);
    conversation_.append(*streamColumn);
    reply_ = Gtk::make_managed<ReplyBox>(*shown, context_, "Send");
    auto* replyColumn = Gtk::make_managed<tw::Capped>(*reply_, kColumnWidth);
    replyColumn->set_margin_start(28);
    replyColumn->set_margin_end(28);
    replyColumn->set_margin_bottom(16);
    conversation_.append(*replyColumn);
}

void FullThreadView::rebuildDetails() {
    auto shown = thread();
    details_.set_visible(wide_ && shown.has_value());
    // Rebuilt only when its facts change, so the column keeps its scroll while the hub publishes.
    std::optional<ThreadDetails::Shown> wanted;
    // On a narrow page or without a thread this stays empty, which differs from any facts shown
    // before and so empties the column. Past the check on wanted below, a thread is certain to be
    // there.
    if (wide_ && shown) wanted = ThreadDetails::shown(*shown);
    if (wanted == detailsFor_) return;
    detailsFor_ = wanted;
    tw::clear(details_);
    if (!wanted) return;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    auto* facts = Gtk::make_managed<ThreadDetails>(*shown, context_, false);
    facts->set_margin_start(20);
    facts->set_margin_end(20);
    facts->set_margin_top(22);
    facts->set_margin_bottom(22);
    scroller->set_child(*facts);
    details_.append(*scroller);
}

}  // namespace vesk

/*
 * Draws a thread's header from the last Inputs it was given. update() replaces them and rebuild()
 * makes the top row and the details anew, while the title label and its entry live as long as the
 * header and trade visibility by renaming_. The git branch comes later through a callback: the row
 * is first drawn without it and redrawn when the answer arrives. The fold's state is kept in the
 * navigator, so a click only sets it there and the observation redraws the details.
 */
#include "ui/threads/thread_header.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>

#include "core/base/next_turn.h"
#include "core/commands/key_combo.h"
#include "core/threads/agent_hub.h"
#include "core/threads/git_branch_reader.h"
#include "core/threads/threads_navigator.h"
#include "core/threadsscreen/thread_chips.h"
#include "core/timeline/thread_format.h"
#include "core/timeline/thread_status.h"
#include "core/timeline/thread_timeline.h"
#include "core/wording/path_format.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/line_clamp.h"
#include "ui/threads/thread_details.h"
#include "ui/threads/thread_mark.h"
#include "ui/threads/thread_widgets.h"
#include "ui/transcript/status_pill.h"

namespace vesk {

namespace tw = thread_widgets;

namespace {
constexpr int kProjectLeastChars = 18;  // a longer project name is cut only when the row has no room
}  // namespace

ThreadHeader::ThreadHeader(ThreadContext context, Inputs inputs)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), inputs_(std::move(inputs)) {
    add_css_class("vesk-thread-header");
    title_.add_css_class("title");
    title_.add_css_class("ink");
    title_.set_xalign(0);
    clampLines(title_, 2, Pango::WrapMode::WORD_CHAR);
    title_.set_margin_top(8);
    // Tells assistive tools that the title is at level 2. The argument list is variadic and must
    // end with -1.
    gtk_accessible_update_property(GTK_ACCESSIBLE(title_.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, 2, -1);
    auto clicks = Gtk::GestureClick::create();
    clicks->signal_pressed().connect([this](int count, double, double) {
        if (count == 2) startRenaming();
    });
    title_.add_controller(clicks);

    titleField_.add_css_class("vesk-title-field");
    titleField_.set_has_frame(false);
    titleField_.set_placeholder_text("Thread title");
    titleField_.set_margin_top(8);
    titleField_.signal_activate().connect([this] { commitRename(); });
    vesk_controls::onEscape(titleField_, [this] { cancelRename(); });
    auto focus = Gtk::EventControllerFocus::create();
    // Leaving the field saves the draft. Enter and Escape clear renaming_ before they hide the
    // field, so the focus lost by hiding it doesn't save again, or save a draft just cancelled.
    focus->signal_leave().connect([this] {
        if (renaming_) commitRename();
    });
    titleField_.add_controller(focus);

    // Decides once which children are attached. A later update() with the other value would not
    // add or remove them.
    if (inputs_.compactDetailsOnly) {
        add_css_class("compact");
        append(details_);
    } else {
        add_css_class("hairline-bottom");
        top_.add_css_class("top");
        top_.add_css_class("ink2");
        top_.set_size_request(-1, 24);
        append(top_);
        append(title_);
        append(titleField_);
        details_.set_margin_top(4);
        append(details_);
    }
    if (context_.workspace) {
        // Redraws the details alone, so opening the fold leaves the top row and a rename in
        // progress as they are.
        observations_ += context_.workspace->threadsNavigator().detailsOpen.observe([this] { rebuildDetails(); });
    }
    rebuild();
}

void ThreadHeader::stopObserving() {
    // Ends the lifetime that guards the branch callback, so a late answer doesn't reach a header
    // being torn down.
    life_.end();
    observations_.cut();
    focusLater_.cut();
}

void ThreadHeader::update(Inputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void ThreadHeader::rebuild() {
    if (!inputs_.compactDetailsOnly) {
        // Hub updates for the same folder don't start another branch read; a thread with an empty
        // id reads at each rebuild. This comes before rebuildTop() because loadBranch() clears the
        // old branch, which would otherwise be drawn beside the new project's name.
        if (branchFor_ != inputs_.thread.projectPath || inputs_.thread.id.empty()) loadBranch();
        rebuildTop();
        title_.set_text(inputs_.thread.title);
        title_.set_tooltip_text(inputs_.thread.title);
        // The entry is only shown or hidden here. Its text is left alone, so an update from the
        // hub doesn't overwrite what is being typed.
        title_.set_visible(!renaming_);
        titleField_.set_visible(renaming_);
    } else {
        title_.set_visible(false);
        titleField_.set_visible(false);
    }
    details_.set_visible(inputs_.showsDetails);
    rebuildDetails();
}

void ThreadHeader::rebuildTop() {
    tw::clear(top_);
    const AgentThread& thread = inputs_.thread;
    // Without a workspace to name the destination, the thread's own title stands in.
    std::string name = context_.workspace ? context_.workspace->destinationName(thread) : thread.title;
    auto* identity = tw::box(Gtk::Orientation::HORIZONTAL, 5);
    thread_mark::Options mark;
    mark.name = name;
    // The fallback depends only on the chip key, so threads with the same key get the same
    // pigment.
    mark.pigment = inputs_.pigment.value_or(seal_pigment::hashed(ThreadChipsBar::key(thread)));
    mark.monogram = inputs_.monogram;
    mark.size = 16;
    mark.browser = context_.browser;
    identity->append(*thread_mark::make(thread, mark));
    // The project and the agent keep their room before the branch and the status cut theirs.
    const std::string provider = displayName(thread.provider);
    auto* project = tw::label(name, {"ink", "strong"});
    // Counts characters, not bytes, so accented names aren't cut early. A name of 18 characters is
    // shown whole; one of 19 may shrink, but asks for room for 18.
    if (g_utf8_strlen(name.c_str(), -1) <= kProjectLeastChars) project->set_ellipsize(Pango::EllipsizeMode::NONE);
    else project->set_width_chars(kProjectLeastChars);
    identity->append(*project);
    identity->append(*tw::label("·", {"ink3"}));
    auto* agent = tw::label(provider);
    agent->set_ellipsize(Pango::EllipsizeMode::NONE);
    identity->append(*agent);
    // Two forms of the same facts: commas for the screen reader, dots for the tooltip, which holds
    // the full text when the row has to cut the branch.
    std::string spoken = name + ", " + provider;
    std::string shown = name + " · " + provider;
    if (branch_) {
        identity->append(*tw::label("·", {"ink3"}));
        identity->append(*tw::symbol("arrow.triangle.branch", 11));
        auto* branch = tw::label(*branch_, {"mono", "branch"});
        branch->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        identity->append(*branch);
        spoken += ", branch " + *branch_;
        shown += " · " + *branch_;
    }
    identity->set_hexpand(false);
    identity->set_tooltip_text(shown);
    accessibility::label(*identity, spoken);
    // GTK can take a tooltip as the description; an explicit empty one keeps a reader from saying
    // the same words twice.
    gtk_accessible_update_property(GTK_ACCESSIBLE(identity->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "", -1);
    top_.append(*identity);
    top_.append(*tw::spacer(4));
    auto* pill = Gtk::make_managed<StatusPill>(ThreadStatus::of(thread, inputs_.busy, inputs_.trayState), 24);
    pill->set_valign(Gtk::Align::CENTER);
    pill->setShortens(true);
    top_.append(*pill);
    if (inputs_.busy) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 5);
        row->append(*tw::symbol("stop.fill", 8.5));
        row->append(*tw::label("Stop"));
        auto* stop = tw::plainButton(*row, "Stop this task");
        stop->add_css_class("vesk-stop-button");
        stop->set_valign(Gtk::Align::CENTER);
        KeyCombo keys('.', {KeyCombo::Modifier::option, KeyCombo::Modifier::command});
        stop->set_tooltip_text("Stop this task  " + keys.description());
        // Copied because `thread` refers into inputs_, which update() replaces while the button
        // may still be waiting for a click.
        std::string id = thread.id;
        // The run ends later; the header changes when the hub reports it.
        stop->signal_clicked().connect([workspace = context_.workspace, id] {
            if (workspace) workspace->hub().stop(id);
        });
        top_.append(*stop);
    }
}

void ThreadHeader::rebuildDetails() {
    tw::clear(details_);
    // Tested after the clear, so hidden details leave no old rows behind.
    if (!inputs_.showsDetails) return;
    const AgentThread& thread = inputs_.thread;
    // Without a workspace the fold stays closed, as there is nowhere to keep its state.
    bool open = context_.workspace && context_.workspace->threadsNavigator().detailsOpen.get();
    auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 6, {"details-row", "ink3"});
    auto* chevron = tw::symbol(open ? "chevron.down" : "chevron.right", 8.5);
    chevron->set_size_request(10, -1);
    row->append(*chevron);
    row->append(*tw::label("Details"));
    std::string value;
    // The closed row carries a short summary; once open, the facts below it show the folder and
    // tokens instead.
    if (!open) {
        if (thread.kind == AgentThread::Kind::project) {
            value = PathFormat::shortened(thread.projectPath, g_get_home_dir());
            row->append(*tw::label("·"));
            auto* path = tw::label(value, {"mono"});
            path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
            row->append(*path);
        }
        if (auto tokens = ThreadTimeline::tokens(thread); tokens >= 1) {
            row->append(*tw::label("·"));
            auto* count = tw::label(ThreadFormat::tokens(tokens), {"tnum"});
            count->set_ellipsize(Pango::EllipsizeMode::NONE);
            row->append(*count);
        }
    }
    auto* button = tw::plainButton(*row, "Details");
    // Only the folder path goes into the description. It is empty when the fold is open or the
    // thread isn't a project's.
    gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, value.c_str(), -1);
    button->set_halign(Gtk::Align::START);
    button->signal_clicked().connect([workspace = context_.workspace] {
        // Put off until the click is over, because setting detailsOpen runs rebuildDetails(),
        // which removes the button still handling the signal.
        tw::afterClick([workspace] {
            if (workspace)
                workspace->threadsNavigator().detailsOpen.set(!workspace->threadsNavigator().detailsOpen.get());
        });
    });
    details_.append(*button);
    if (open) {
        auto* facts = Gtk::make_managed<ThreadDetails>(thread, context_, true);
        facts->set_margin_top(8);
        details_.append(*facts);
    }
}

// Stops at the newest turn that has a change set and returns what that one recorded, even if it
// holds no branch; older change sets aren't consulted.
std::optional<std::string> ThreadHeader::changeSetBranch(const AgentThread& thread) {
    for (auto turn = thread.turns.rbegin(); turn != thread.turns.rend(); ++turn) {
        if (const ChangeSet* changes = changeSet(turn->items)) return changes->branch;
    }
    return std::nullopt;
}

void ThreadHeader::loadBranch() {
    branchFor_ = inputs_.thread.projectPath;
    // Taken before the early return, so a move to a page thread also outdates a read in progress.
    // If folder A is read as 1 and folder B then takes 2, A's late answer fails the check and is
    // dropped.
    std::uint64_t generation = branchGeneration_.next();
    branch_.reset();
    if (inputs_.thread.kind == AgentThread::Kind::page) return;
    GitBranchReader::shared().branch(inputs_.thread.projectPath,
                                     life_.guard([this, generation](std::optional<std::string> found) {
                                         if (!branchGeneration_.isCurrent(generation)) return;
                                         // The branch read from the folder wins; the one recorded
                                         // with the changes is used when the read finds none.
                                         // inputs_ is read at answer time, so it can be newer than
                                         // the request.
                                         branch_ = found ? found : changeSetBranch(inputs_.thread);
                                         rebuildTop();
                                     }));
}

void ThreadHeader::startRenaming() {
    if (inputs_.compactDetailsOnly || renaming_) return;
    renaming_ = true;
    titleField_.set_text(inputs_.thread.title);
    title_.set_visible(false);
    titleField_.set_visible(true);
    // Drops a focus request left from an earlier rename. The new one waits for the main loop,
    // after the entry has become visible, and checks renaming_ in case the rename has ended by
    // then.
    focusLater_.cut();
    focusLater_ += main_loop::soon([this] {
        if (renaming_) titleField_.grab_focus();
    });
}

void ThreadHeader::commitRename() {
    if (!renaming_) return;
    // Cleared before the field is hidden: hiding takes the focus away, and the leave handler would
    // otherwise come back here.
    renaming_ = false;
    std::string draft = titleField_.get_text();
    title_.set_visible(true);
    titleField_.set_visible(false);
    // The draft goes to the hub as typed, even when empty. The label isn't set here; it changes
    // when update() brings the thread back with its title.
    if (context_.workspace) context_.workspace->hub().rename(inputs_.thread.id, draft);
}

void ThreadHeader::cancelRename() {
    // The draft is simply left in the hidden entry; the next startRenaming() fills it again from
    // the thread.
    renaming_ = false;
    title_.set_visible(true);
    titleField_.set_visible(false);
}

}  // namespace vesk

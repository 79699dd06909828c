/*
 * Keeps the column in step with the hub. A change to the threads, the selection or the busy set
 * runs update(), which reads everything afresh, refreshes the chips, and then shows the empty
 * state, refreshes the current views or builds new ones. The record of what is on screen is
 * shownID_, emptyShown_ and the header and reply pointers, and it must change together with the
 * contents of top_ and body_. Thanks to it, the transcript and reply box are kept while the thread
 * stays the same.
 */
#include "ui/threads/threads_panel.h"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/shortcutcontroller.h>

#include "core/browser/browser_model.h"

#include "core/commands/vesk_command.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/threadsscreen/thread_chips.h"
#include "core/workspace/threads_workspace.h"
#include "ui/brand/vesk_mark.h"
#include "ui/comparison/comparison_header.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/threads/reply_box.h"
#include "ui/threads/thread_chips_bar.h"
#include "ui/threads/thread_header.h"
#include "ui/threads/thread_widgets.h"
#include "ui/threads/threads_styles.h"
#include "ui/transcript/thread_stream.h"

namespace vesk {

namespace tw = thread_widgets;

Gtk::Widget* emptyThreads() {
    auto* column = tw::box(Gtk::Orientation::VERTICAL, 0, {"vesk-empty-threads"});
    column->set_valign(Gtk::Align::CENTER);
    column->set_halign(Gtk::Align::FILL);
    column->set_vexpand(true);
    bool dark = DesignSystem::shared().appearance().dark;
    auto leaf = vesk_brand_palette::leaf(dark);
    auto* mark = Gtk::make_managed<VeskMark>(40, leaf, leaf);
    mark->set_halign(Gtk::Align::CENTER);
    column->append(*mark);
    auto* headline = tw::label("No threads yet", {"headline", "ink"});
    headline->set_xalign(0.5);
    headline->set_margin_top(8);
    column->append(*headline);
    // Taking the first shortcut requires the send-task command to have at least one.
    std::string keys = vesk_command::shortcuts(VeskCommand::sendTask).front().description();
    // The no-break space keeps the last two words on one line, and the 0 lets the sentence wrap
    // freely.
    auto* sentence = tw::label("Press " + keys + " on any page and describe a task. It runs here while you\u00A0read.",
                               {"sentence", "ink2"}, 0);
    // label() aligns to the left, so this centres the text block, while the justification below
    // centres the wrapped lines within it.
    sentence->set_xalign(0.5);
    sentence->set_justify(Gtk::Justification::CENTER);
    sentence->set_margin_top(4);
    column->append(*sentence);
    return column;
}

ThreadsPanel::ThreadsPanel(ThreadContext context, TrayRows tray)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), tray_(std::move(tray)) {
    threads_styles::install();
    add_css_class("vesk-threads");
    set_hexpand(true);
    set_vexpand(true);
    chips_ = Gtk::make_managed<ThreadChipsBarView>(context_);
    top_.append(*chips_);
    append(top_);
    body_.set_vexpand(true);
    append(body_);

    // Escape closes the panel; the hub's selection stays for the next time.
    auto actions = Gio::SimpleActionGroup::create();
    // The weak pointer means the action does not keep the browser alive by itself; once the
    // browser is gone, Escape does nothing.
    actions->add_action("close", [browser = std::weak_ptr<BrowserModel>(context_.browser)] {
        if (auto live = browser.lock()) live->threadsPanelVisible.set(false);
    });
    insert_action_group("panel", actions);
    // The controller has GTK's default local scope, so Escape counts only while the focus is
    // inside the panel, and a child that handles the key first keeps it.
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                  Gtk::NamedAction::create("panel.close")));
    add_controller(shortcuts);

    if (context_.workspace) {
        AgentHub& hub = context_.workspace->hub();
        // The tray's rows have no signal here; they are read again whenever one of these three
        // fires.
        for (auto* signal : {&hub.threads.changed(), &hub.selectedThreadID.changed(), &hub.busyThreadIDs.changed()}) {
            observations_ += signal->connect([this] { update(); });
        }
    }
    // Waits until the panel is really shown before it writes to the hub, so merely building a
    // panel selects nothing.
    signal_map().connect([this] { fillEmptySelection(); });
    update();
}

void ThreadsPanel::stopObserving() {
    observations_.cut();
}

std::optional<AgentThread> ThreadsPanel::thread() const {
    if (!context_.workspace) return std::nullopt;
    AgentHub& hub = context_.workspace->hub();
    const auto& threads = hub.threads.get();
    if (auto selected = hub.selectedThreadID.get()) {
        // Returned as a copy, so update() does not hold a pointer into the hub's list while it
        // works.
        if (const AgentThread* found = hub.thread(*selected)) return *found;
        return std::nullopt;
    }
    if (threads.empty()) return std::nullopt;
    return threads.front();
}

// Turns the fallback of thread() into a real selection. Otherwise a new thread arriving at the
// front of the list would replace the one being read.
void ThreadsPanel::fillEmptySelection() {
    if (!context_.workspace) return;
    AgentHub& hub = context_.workspace->hub();
    if (!hub.selectedThreadID.get() && !hub.threads.get().empty()) hub.selectedThreadID.set(hub.threads.get().front().id);
}

// Removal can destroy the managed headers, so both pointers are cleared at once; update() and the
// accessors rely on null meaning not shown.
void ThreadsPanel::removeHeader() {
    if (header_) top_.remove(*header_);
    if (comparisonHeader_) top_.remove(*comparisonHeader_);
    header_ = nullptr;
    comparisonHeader_ = nullptr;
}

void ThreadsPanel::update() {
    if (!context_.workspace) return;
    AgentHub& hub = context_.workspace->hub();
    auto shown = thread();
    std::vector<AtWorkRow> rows = tray_ ? tray_() : std::vector<AtWorkRow>{};
    ThreadChipsBar::Sources sources{hub.threads.get(), hub.busyThreadIDs.get(), rows,
                                    [this](const AgentThread& each) { return context_.workspace->destinationName(each); }};
    std::optional<std::string> shownID = shown ? std::optional(shown->id) : std::nullopt;
    auto chips = ThreadChipsBar::chips(sources, shownID, now());
    chips_->show(chips, shownID, shown);

    // Nothing to show, either because there are no threads or because the selection names none.
    // The reply box itself goes when body_ is cleared, and emptyShown_ stops later updates from
    // building the empty state again.
    if (!shown) {
        removeHeader();
        reply_ = nullptr;
        shownID_.reset();
        if (!emptyShown_) {
            tw::clear(body_);
            body_.append(*emptyThreads());
            emptyShown_ = true;
        }
        return;
    }

    ThreadHeader::Inputs inputs;
    inputs.thread = *shown;
    inputs.busy = hub.busyThreadIDs.get().contains(shown->id);
    // Without a row for this thread, the tray state keeps its default.
    for (const auto& row : rows) {
        if (row.id == shown->id) inputs.trayState = row.state;
    }
    // The header takes its pigment and monogram from the thread's chip, so the two marks agree. A
    // thread without a chip keeps the defaults.
    for (const auto& chip : chips) {
        if (chip.thread.id != shown->id) continue;
        inputs.pigment = chip.pigment;
        inputs.monogram = chip.monogram;
    }
    const bool compares = shown->comparison.has_value();
    // Refreshing in place needs the same thread and also the right kind of header. If thread A is
    // shown with a plain header and then gains a comparison, comparisonHeader_ is still null, so
    // the code goes on to swap the header.
    if (shownID_ == shown->id && (compares ? comparisonHeader_ != nullptr : header_ != nullptr)) {
        if (header_) header_->update(std::move(inputs));
        if (comparisonHeader_) comparisonHeader_->setThread(*shown);
        if (reply_) reply_->setThread(*shown);
        return;
    }
    // Must be worked out before shownID_ is overwritten, or it would always be true.
    const bool sameThread = shownID_ == shown->id;
    shownID_ = shown->id;
    emptyShown_ = false;
    removeHeader();
    if (compares) {
        comparisonHeader_ = Gtk::make_managed<ComparisonHeaderSlot>(context_, *shown, context_.workspace->comparisons());
        top_.append(*comparisonHeader_);
    } else {
        header_ = Gtk::make_managed<ThreadHeader>(context_, std::move(inputs));
        top_.append(*header_);
    }
    // Only the kind of header changed, so the transcript and reply box stay as they are.
    if (sameThread && reply_) {
        reply_->setThread(*shown);
        return;
    }

    // Destroys the previous thread's stream and reply box, or the empty state; reply_ is pointed
    // at a new box below.
    tw::clear(body_);
    // The expansion state lives on the navigator, not in the stream, so it outlasts the rebuild
    // when another thread is shown.
    auto* stream = Gtk::make_managed<ThreadStream>(context_, shown->id, 12,
                                                   &context_.workspace->threadsNavigator().groupExpansion);
    stream->set_vexpand(true);
    body_.append(*stream);
    reply_ = Gtk::make_managed<ReplyBox>(*shown, context_, "Send");
    reply_->set_margin_start(12);
    reply_->set_margin_end(12);
    reply_->set_margin_bottom(12);
    body_.append(*reply_);
}

}  // namespace vesk

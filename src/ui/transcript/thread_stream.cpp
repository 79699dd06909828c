#include "ui/transcript/thread_stream.h"

#include <gtkmm/adjustment.h>

#include "core/base/next_turn.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/threads/agent_hub.h"
#include "core/workspace/task_dispatch.h"
#include "core/workspace/threads_workspace.h"
#include "ui/comparison/comparison_section.h"
#include "ui/design/after_frame.h"
#include "ui/design/live_view.h"
#include "ui/design/text_scale.h"
#include "ui/transcript/transcript_parts.h"
#include "ui/transcript/transcript_rows.h"

namespace vesk {

namespace {

std::map<std::string, bool>& sharedExpansion() {
    static std::map<std::string, bool> expansion;
    return expansion;
}

}  // namespace

ThreadStream::ThreadStream(ThreadContext context, std::string threadID, double bottomInset,
                           std::map<std::string, bool>* groupExpansion)
    : context_(std::move(context)),
      threadID_(std::move(threadID)),
      groupExpansion_(groupExpansion ? *groupExpansion : sharedExpansion()) {
    transcript::installStyles();
    add_css_class("vesk-transcript");
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_hexpand(true);
    scroller_.set_child(column_);
    set_child(scroller_);

    double panelSize = vesk_text_scale::pt(13), panelLine = vesk_text_scale::pt(19);
    bool panel = context_.textSize.size == panelSize && context_.textSize.lineHeight == panelLine;
    column_.set_margin_start(panel ? 16 : 0);
    column_.set_margin_end(panel ? 14 : 0);

    loading_.set_margin_top(12);
    loading_.append(*Gtk::make_managed<Spinner>(12, false, true));
    loading_.append(*transcript::label("Reading earlier turns", "s115 ink3"));
    column_.append(loading_);
    earlier_ = transcript::label("", "s115 ink3");
    earlier_->set_margin_top(12);
    column_.append(*earlier_);
    column_.append(turns_);
    bottom_.set_size_request(-1, static_cast<int>(bottomInset));
    column_.append(bottom_);

    fade_.add_css_class("vesk-stream-fade");
    fade_.set_valign(Gtk::Align::START);
    fade_.set_size_request(-1, 22);
    fade_.set_can_target(false);
    fade_.set_visible(false);
    add_overlay(fade_);

    pill_ = transcript_rows::newActivityPill([this] {
        scrollToEnd();
        pill_->set_visible(false);
    });
    pill_->set_halign(Gtk::Align::CENTER);
    pill_->set_valign(Gtk::Align::END);
    pill_->set_margin_bottom(10);
    pill_->set_visible(false);
    add_overlay(*pill_);

    auto adjustment = scroller_.get_vadjustment();
    observations_ += adjustment->signal_value_changed().connect([this] { track(); });
    // The adjustment changes while the viewport is laid out, and a value set then is shown only at a
    // later layout: the end is followed once this frame is done.
    observations_ += adjustment->signal_changed().connect([this] {
        if (!following_ || followEnd_.connected()) return;
        followEnd_ = after_frame::once(*this, life_.guard([this] {
            if (following_) scrollToEnd();
        }));
    });

    if (context_.workspace) {
        AgentHub& hub = context_.workspace->hub();
        auto again = [this] { schedule(); };
        observations_ += hub.threads.observe(again);
        observations_ += hub.busyThreadIDs.observe(again);
        observations_ += hub.runs.observe(again);
        observations_ += hub.loadingHistory.observe(again);
    }
    refresh();
}

ThreadStream::~ThreadStream() { observations_.cut(); }

void ThreadStream::setThread(const std::string& threadID) {
    if (threadID == threadID_) return;
    threadID_ = threadID;
    for (auto& [id, body] : bodies_) turns_.remove(*body);
    bodies_.clear();
    turnCount_ = 0;
    watchRun(nullptr);
    pill_->set_visible(false);
    following_ = true;
    refresh();
    main_loop::soon(life_, [this] { scrollToEnd(); });
}

void ThreadStream::schedule() {
    if (idle_.connected()) return;
    idle_ = main_loop::soon(life_, [this] { refresh(); });
}

void ThreadStream::watchRun(const std::shared_ptr<AgentRun>& run) {
    runItems_.cut();
    // Items that arrived in the last 100 ms of a run still count as activity.
    if (coalesce_.isPending()) main_loop::soon(life_, [this] { activity(); });
    coalesce_.cancel();
    run_ = run;
    events_ = 0;
    liveItems_ = run ? run->items.get() : std::vector<TranscriptItem>{};
    if (!run) return;
    runItems_ += run->items.observe([this] {
        if (coalesce_.isPending()) return;
        coalesce_.once(std::chrono::milliseconds(100), [this] {
            if (run_) liveItems_ = run_->items.get();
            ++events_;
            refresh();
            main_loop::soon(life_, [this] { activity(); });
        });
    });
}

void ThreadStream::showComparison(bool shown) {
    if (comparison_ && (!shown || comparison_->threadID() != threadID_)) {
        column_.remove(*comparison_);
        comparison_ = nullptr;
    }
    if (!shown || comparison_) return;
    comparison_ = Gtk::make_managed<ComparisonSection>(context_, threadID_, context_.workspace->comparisons());
    column_.prepend(*comparison_);
}

void ThreadStream::refresh() {
    idle_.disconnect();
    // A copy: watching the run and asking the workspace can change the hub's thread list.
    const AgentThread* stored = context_.workspace ? context_.workspace->hub().thread(threadID_) : nullptr;
    std::optional<AgentThread> thread = stored ? std::optional(*stored) : std::nullopt;
    if (!thread) {
        for (auto& [id, body] : bodies_) turns_.remove(*body);
        bodies_.clear();
        loading_.set_visible(false);
        earlier_->set_visible(false);
        return;
    }
    AgentHub& hub = context_.workspace->hub();
    showComparison(thread->comparison.has_value());
    ThreadFacts facts{thread->id, thread->kind, thread->provider, thread->projectPath,
                      context_.workspace->destinationName(*thread)};
    bool busy = hub.busyThreadIDs.get().contains(thread->id);
    loading_.set_visible(hub.loadingHistory.get().contains(thread->id));
    bool omits = thread->history && thread->history->omitsEarlierTurns;
    earlier_->set_visible(omits);
    if (omits) earlier_->set_text("Earlier turns are in the " + displayName(thread->provider) + " session log.");

    std::shared_ptr<AgentRun> run;
    if (auto found = hub.runs.get().find(thread->id); found != hub.runs.get().end()) run = found->second;
    if (run != run_) watchRun(run);
    bool canChange = context_.workspace->taskDispatch().canChangeDestination(thread->id);

    std::map<std::string, TurnBody*> kept;
    Gtk::Widget* previous = nullptr;
    const std::string lastID = thread->turns.empty() ? "" : thread->turns.back().id;
    for (const auto& turn : thread->turns) {
        TurnState state;
        state.turn = turn;
        state.facts = facts;
        state.canChangeProject = canChange;
        if (turn.status == AgentTurn::Status::running && run_) {
            state.blocks = ThreadTimeline::blocks(liveItems_, true, {});
            state.isLast = true;
            state.busy = true;
            state.eventToken = events_;
        } else {
            state.blocks = ThreadTimeline::blocks(turn.items, false, ThreadTimeline::deniedCalls(turn));
            state.isLast = turn.id == lastID;
            state.busy = busy && state.isLast;
        }
        TurnBody* body = nullptr;
        if (auto found = bodies_.find(turn.id); found != bodies_.end()) {
            body = found->second;
            bodies_.erase(found);
        } else {
            body = Gtk::make_managed<TurnBody>(context_, groupExpansion_);
            turns_.append(*body);
        }
        body->update(state);
        if (previous) turns_.reorder_child_after(*body, *previous);
        else turns_.reorder_child_at_start(*body);
        previous = body;
        kept[turn.id] = body;
    }
    for (auto& [id, body] : bodies_) turns_.remove(*body);
    bodies_ = std::move(kept);
    if (thread->turns.size() != turnCount_) {
        turnCount_ = thread->turns.size();
        activity();
    }
}

void ThreadStream::activity() {
    if (atBottom_) {
        following_ = true;
        scrollToEnd();
    } else if (!pill_->get_visible()) {
        pill_->set_visible(true);
    }
}

void ThreadStream::scrollToEnd() {
    auto adjustment = scroller_.get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    following_ = true;
}

void ThreadStream::track() {
    auto adjustment = scroller_.get_vadjustment();
    double value = adjustment->get_value();
    atBottom_ = value + adjustment->get_page_size() >= adjustment->get_upper() - 6;
    following_ = atBottom_;
    if (atBottom_ && pill_->get_visible()) pill_->set_visible(false);
    bool fromTop = value > 1;
    if (fromTop != scrolledFromTop_) {
        scrolledFromTop_ = fromTop;
        fade_.set_visible(fromTop);
    }
}

TurnBody* ThreadStream::turnBody(const std::string& turnID) const {
    auto found = bodies_.find(turnID);
    return found == bodies_.end() ? nullptr : found->second;
}

}  // namespace vesk

/*
 * Turns agent threads and their live runs into an ordered list of rows and keeps it current.
 * Changes in the hub post a refresh or an observe to the main loop; observe subscribes to each
 * run's transcript, and runChanged gathers those changes into at most one refresh per throttle
 * window. A refresh takes a snapshot of the hub, has rowsFrom compute the rows from it, appends
 * the held rows, announces work that has just ended and publishes the list if it differs. Because
 * states also depend on elapsed time, a repeating tick and a one-shot timer refresh while there
 * are rows. The order matters beyond looks: the overflow label treats the first three rows as
 * shown and sums up the rest.
 */
#include "core/atwork/at_work.h"

#include <algorithm>
#include <cstdio>

#include "core/base/json.h"
#include "core/base/main_loop.h"
#include "core/search/typed_address.h"
#include "core/text/split.h"
#include "core/threads/agent_hub.h"

namespace vesk {

namespace {

// Strips the given characters from both ends and leaves those inside: "a.b.." without dots gives
// "a.b". Text made up entirely of dropped characters gives an empty string.
std::string trimmed(std::string_view text, std::string_view drop) {
    std::size_t start = text.find_first_not_of(drop);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(drop);
    return std::string(text.substr(start, end - start + 1));
}

constexpr std::string_view kBlanks = " \t";

// A pattern that matches any file: only wildcards, dots and slashes ("*", "**/*", "*.*").
bool matchesAnything(std::string_view pattern) {
    return pattern.find_first_not_of("*?./ ") == std::string_view::npos;
}

// A search call as a step: the pattern quoted, with the folder searched when one was named;
// "Searching files" for a pattern that matches anything.
std::string searchStep(const ToolCall& call) {
    // The call's summary stands in as the pattern when the input preview is not valid JSON or has
    // no text pattern. The folder then stays empty and is left out of the step.
    std::string pattern = call.summary, folder;
    if (auto input = json::parse(call.inputPreview); input && input->is_object()) {
        if (const Json* given = json::member(*input, "pattern"); given && given->is_string()) {
            pattern = given->get<std::string>();
            folder = json::string(*input, "path");
        }
    }
    std::string step = matchesAnything(pattern) ? "Searching files" : "Searching for \u201C" + pattern + "\u201D";
    if (!folder.empty()) step += " in " + AtWorkModel::shortPath(folder);
    return step;
}

// Threads with the same key belong together: project threads by path, page threads by the host of
// their address. A page address without a host gives an empty key, while a thread with no page
// gets a fixed one.
std::string projectKey(const AgentThread& thread) {
    if (thread.kind == AgentThread::Kind::project) return thread.projectPath;
    if (!thread.page) return "page";
    return Address::host(thread.page->url).value_or("");
}

// The callers compare the result with plain seconds, so this holds only while Date counts in
// seconds. It is negative when the first date is the earlier one.
double seconds(Date later, Date earlier) { return (later - earlier).count(); }

using State = AtWorkRow::State;

}  // namespace

AtWorkModel::AtWorkModel(AgentHub& hub, Name name, Now now, std::optional<Announcer> announcer)
    : hub_(hub), name_(std::move(name)), now_(std::move(now)), announcer_(std::move(announcer)) {
    // Posting lets the hub finish its own change before the rows are computed. Several changes in
    // a row may post several refreshes; those that find equal rows publish nothing. The guard ties
    // the posted call to this model's lifetime.
    auto refreshLater = [this] { main_loop::post(life_.guard([this] { refresh(); })); };
    observations_ += hub_.threads.observe(refreshLater);
    observations_ += hub_.busyThreadIDs.observe(refreshLater);
    observations_ += heldRows.observe(refreshLater);
    auto observeLater = [this] { main_loop::post(life_.guard([this] { observe(); })); };
    observations_ += hub_.runs.observe(observeLater);
    // The current values arrive at once, as they would from a subscription.
    refreshLater();
    refreshLater();
    observeLater();
}

// The hub subscriptions are cut first, so no further change is taken in while the run
// subscriptions are released. The latter must go as well: their handlers hold a bare pointer to
// this model, and the transcripts belong to the runs.
AtWorkModel::~AtWorkModel() {
    observations_.cut();
    for (auto& [key, observation] : runObservations_) observation.items.disconnect();
}

// Brings the subscriptions in line with the hub's runs: those that are gone are dropped, then new
// ones are added. Event counts are kept when a run goes, since the row of a finished thread still
// shows them.
void AtWorkModel::observe() {
    const auto& runs = hub_.runs.get();
    // The iterator advances here only for entries that stay; erase already returns the next one.
    for (auto it = runObservations_.begin(); it != runObservations_.end();) {
        if (runs.contains(it->first)) {
            ++it;
            continue;
        }
        it->second.items.disconnect();
        it = runObservations_.erase(it);
    }
    for (const auto& [key, run] : runs) {
        if (runObservations_.contains(key) || !run) continue;
        // A new run starts with a fresh event time, so it is not called quiet because of an older
        // run under the same key.
        lastEvent_[key] = now_();
        RunObservation& observation = runObservations_[key];
        // Made before the subscription, because runChanged uses the timer without checking that it
        // exists.
        observation.window = std::make_unique<OwnedTimer>();
        observation.items = run->items.observe([this, key] { runChanged(key); });
    }
    refresh();
}

// One delivery per throttle window in which the transcript changed.
void AtWorkModel::runChanged(const std::string& key) {
    auto found = runObservations_.find(key);
    // The run may have been dropped since the change was sent. While a window is open, further
    // changes need no action: the refresh at its end reads the transcript as it is by then.
    if (found == runObservations_.end() || found->second.window->isPending()) return;
    found->second.window->once(kRunThrottle, life_.guard([this, key] {
        lastEvent_[key] = now_();
        // Counts throttle windows with changes, not transcript items: ten items within one window
        // add one.
        ++eventCounts_[key];
        refresh();
    }));
}

void AtWorkModel::refresh() {
    std::map<std::string, std::vector<TranscriptItem>> liveItems;
    std::map<std::string, std::string> liveModels;
    for (const auto& [key, run] : hub_.runs.get()) {
        if (!run) continue;
        liveItems[key] = run->items.get();
        // The model the run reports wins over the one asked for. With neither known there is no
        // entry, and the row falls back to the model stored in the turn.
        if (auto model = run->model.get() ? run->model.get() : run->requestedModel) liveModels[key] = *model;
    }
    Sources sources{hub_.threads.get(), hub_.busyThreadIDs.get(), liveItems, lastEvent_, eventCounts_, liveModels};
    auto next = rowsFrom(sources, now_(), name_);
    // Held rows go in after the sorting, so they come last whatever their times, but they count
    // towards the total and the overflow.
    next.insert(next.end(), heldRows.get().begin(), heldRows.get().end());
    // A tick that changes nothing visible notifies nobody. Arrivals are announced before the new
    // list is set, while the old one is still there to compare with.
    if (next != rows.get()) {
        announceArrivals(rows.get(), next);
        rows.set(std::move(next));
    }
    count.rows.set(static_cast<int>(rows.get().size()));
    // Runs even when the rows are unchanged, since the timer for the end of the starting phase has
    // to be set anew once it has fired.
    updateTick();
}

std::optional<int> AtWorkModel::rowIndex(const std::string& threadID) const {
    const auto& list = rows.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const AtWorkRow& row) { return row.id == threadID; });
    if (found == list.end()) return std::nullopt;
    return static_cast<int>(found - list.begin());
}

// Announces a row that was at work in the old list and is not in the new one. A row that first
// appears already ended is passed over, so the first refresh, with an empty old list, announces
// nothing.
void AtWorkModel::announceArrivals(const std::vector<AtWorkRow>& old, const std::vector<AtWorkRow>& next) {
    if (!announcer_) return;
    std::map<std::string, const AtWorkRow*> before;
    // Should an id occur twice, the first row counts. The pointers reach into the old list and are
    // good only until it is replaced.
    for (const auto& row : old) before.try_emplace(row.id, &row);
    for (const auto& row : next) {
        if (row.state.isAtWork()) continue;
        auto found = before.find(row.id);
        if (found == before.end() || !found->second->state.isAtWork()) continue;
        const auto& threads = hub_.threads.get();
        auto thread = std::find_if(threads.begin(), threads.end(), [&](const AgentThread& t) { return t.id == row.id; });
        // A row without a thread in the hub, as a held row may be, has nothing to build the text
        // from.
        if (thread == threads.end()) continue;
        if (auto text = announcer_->text(*thread, name_(*thread))) announcer_->post(*text);
    }
}

// With no rows both timers stop; a change in the hub or the held rows brings them back through
// refresh. A tick already pending is left alone, because restarting it at each refresh could put
// it off again and again.
void AtWorkModel::updateTick() {
    if (rows.get().empty()) {
        tick_.cancel();
        startEnds_.cancel();
        return;
    }
    scheduleStartEnd();
    if (tick_.isPending()) return;
    tick_.repeat(kTick, life_.guard([this] { refresh(); }));
}

// A starting row turns running the moment its 5 s are over, not at the next tick: a command it
// already runs must not read "Starting".
void AtWorkModel::scheduleStartEnd() {
    std::optional<Date> soonest;
    for (const auto& row : rows.get()) {
        if (row.state.kind != State::Kind::starting) continue;
        Date ends =
            row.startedAt + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(kStartingSeconds));
        if (!soonest || ends < *soonest) soonest = ends;
    }
    // When the moment has already passed no timer is set, and the repeating tick picks up the
    // change of state.
    if (!soonest || *soonest <= now_()) {
        startEnds_.cancel();
        return;
    }
    // The cast cuts to whole milliseconds, so the 20 added below make the refresh land after the
    // boundary: 1200.7 ms left becomes a wait of 1220. Landing early would find the row still
    // starting. The clock is read again here, so the wait can fall below zero, hence the floor.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*soonest - now_());
    startEnds_.once(std::max(wait, std::chrono::milliseconds(0)) + std::chrono::milliseconds(20),
                    life_.guard([this] { refresh(); }));
}

// Works from its arguments alone, including the time. A thread gives at most one row, from its
// last turn; threads without turns and those whose last turn comes from a log give none.
std::vector<AtWorkRow> AtWorkModel::rowsFrom(const Sources& sources, Date now, const Name& name) {
    std::vector<AtWorkRow> running, waiting, finished;
    for (const auto& thread : sources.threads) {
        if (thread.turns.empty()) continue;
        const AgentTurn& turn = thread.turns.back();
        if (turn.origin == AgentTurn::Origin::log) continue;
        // Whether a thread is at work is decided by the hub's busy set, not by the status stored
        // in the turn.
        bool busy = sources.busy.contains(thread.id);
        AtWorkRow row;
        row.id = thread.id;
        row.projectName = name(thread);
        row.projectKey = projectKey(thread);
        row.title = thread.title;
        row.startedAt = turn.startedAt;
        row.finishedAt = turn.finishedAt;
        auto events = sources.eventCounts.find(thread.id);
        row.eventCount = events == sources.eventCounts.end() ? 0 : events->second;
        row.agent = thread.provider;
        auto liveModel = sources.liveModels.find(thread.id);
        row.model = busy && liveModel != sources.liveModels.end() ? std::optional(liveModel->second) : turn.model;

        if (busy) {
            auto lastEvent = sources.lastEvent.find(thread.id);
            Date last = lastEvent == sources.lastEvent.end() ? turn.startedAt : lastEvent->second;
            // The later of the two counts, because the last event may belong to an earlier turn:
            // with an event at 10:00 and a turn begun at 10:30, idle time runs from 10:30.
            Date active = std::max(turn.startedAt, last);
            // Tested before idleness and live steps, so a turn inside its starting phase shows as
            // such whatever its transcript holds.
            if (seconds(now, turn.startedAt) < kStartingSeconds) {
                row.state = {};
            } else if (double idle = seconds(now, active); idle >= 60) {
                // Whole minutes, rounded down: 119 s of silence gives 1 and 150 s gives 2.
                row.state = State::quietFor(std::max(1, static_cast<int>(idle / 60)));
            } else {
                auto live = sources.liveItems.find(thread.id);
                // The run's own transcript is preferred; the items stored in the turn serve when
                // no live run is known for the thread.
                row.state = State::runningWith(liveStep(live == sources.liveItems.end() ? turn.items : live->second));
            }
            running.push_back(std::move(row));
            continue;
        }
        if (!turn.finishedAt) continue;
        auto ended = endedState(turn);
        if (!ended) continue;
        double age = seconds(now, *turn.finishedAt);
        bool waits = ended->kind == State::Kind::needsYou;
        // A turn that waits for the user stays for a day after it finished, the others for ten
        // minutes. At exactly 600 s a done row is already gone.
        if (age >= (waits ? 86400 : 600)) continue;
        row.state = *ended;
        (waits ? waiting : finished).push_back(std::move(row));
    }
    auto byStart = [](const AtWorkRow& a, const AtWorkRow& b) { return a.startedAt > b.startedAt; };
    auto byFinish = [](const AtWorkRow& a, const AtWorkRow& b) {
        return a.finishedAt.value_or(a.startedAt) > b.finishedAt.value_or(b.startedAt);
    };
    // Newest first within each group. The sort is stable, so rows with equal times keep the order
    // of the threads and do not swap places between refreshes.
    std::stable_sort(running.begin(), running.end(), byStart);
    std::stable_sort(waiting.begin(), waiting.end(), byFinish);
    std::stable_sort(finished.begin(), finished.end(), byFinish);
    return ordered(std::move(running), std::move(waiting), std::move(finished));
}

// From four rows on, the first three places are shared out so that waiting rows are not hidden
// behind running ones. Waiting rows claim places first, then running, then finished, though
// running still stands first in the result. With 3 running, 1 waiting and 2 finished, the top is
// two running and the waiting one; the third running row follows, then the finished ones.
std::vector<AtWorkRow> AtWorkModel::ordered(std::vector<AtWorkRow> running, std::vector<AtWorkRow> waiting,
                                            std::vector<AtWorkRow> finished) {
    std::vector<AtWorkRow> result;
    auto append = [&result](std::vector<AtWorkRow>& from, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) result.push_back(std::move(from[i]));
    };
    std::size_t total = running.size() + waiting.size() + finished.size();
    if (total < 4) {
        append(running, 0, running.size());
        append(waiting, 0, waiting.size());
        append(finished, 0, finished.size());
        return result;
    }
    std::size_t w = std::min<std::size_t>(waiting.size(), 3);
    std::size_t r = std::min(3 - w, running.size());
    // Cannot exceed the number of finished rows: places are left over only when all waiting and
    // running rows are already in, and with four or more in total the finished ones then cover the
    // rest.
    std::size_t f = 3 - w - r;
    append(running, 0, r);
    append(waiting, 0, w);
    append(finished, 0, f);
    append(running, r, running.size());
    append(waiting, w, waiting.size());
    append(finished, f, finished.size());
    return result;
}

TaskTone AtWorkRow::State::tone() const {
    switch (kind) {
        case Kind::starting:
        case Kind::running:
            return TaskTone::atWork;
        case Kind::quiet:
            return TaskTone::quiet;
        case Kind::needsYou:
            return TaskTone::needsYou;
        case Kind::done:
            // A turn that completed but had failed steps takes the failed tone while its kind
            // stays done.
            return failedSteps > 0 ? TaskTone::failed : TaskTone::done;
        case Kind::failed:
            return TaskTone::failed;
        case Kind::stopped:
            return TaskTone::stopped;
        case Kind::waitingForNetwork:
            return TaskTone::held;
    }
    return TaskTone::stopped;
}

// Gives no state for a turn still marked as running, and rowsFrom then leaves the thread out
// unless it is busy.
std::optional<AtWorkRow::State> AtWorkModel::endedState(const AgentTurn& turn) {
    using State = AtWorkRow::State;
    switch (turn.status) {
        case AgentTurn::Status::failed:
            return State::failedWith(firstLine(turn.error()));
        case AgentTurn::Status::cancelled:
        case AgentTurn::Status::interrupted:
            return State::stopped(turn.finishedAt.value_or(turn.startedAt));
        case AgentTurn::Status::completed: {
            int asked = questions(turn.items);
            int denied = turn.usage ? static_cast<int>(turn.usage->permissionDenials) : 0;
            // Questions take precedence over denied permissions: with 2 asked and 3 denied the
            // state carries 2 and 0. Once the turn has been answered, neither holds it here and
            // the checks below decide.
            if ((asked > 0 || denied > 0) && !turn.answeredAt) return State::waiting(asked, asked > 0 ? 0 : denied);
            if (auto refused = turn.refusedEdits()) return State::failedWith(*refused);
            const ChangeSet* changes = changeSet(turn.items);
            // No change set gives an empty count, which differs from a change set with zero files.
            return State::doneWith(changes ? std::optional(static_cast<int>(changes->files.size())) : std::nullopt,
                                   turn.failedSteps());
        }
        case AgentTurn::Status::running:
            return std::nullopt;
    }
    return std::nullopt;
}

// Reads from the newest item back to the first that tells what the agent is doing. Errors and
// notices other than retries are looked past, so a tool call followed by an error still shows the
// tool's step.
std::string AtWorkModel::liveStep(const std::vector<TranscriptItem>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        switch (it->kind()) {
            case TranscriptItem::Kind::notice:
                if (it->notice()->isRetry()) return it->notice()->text;
                continue;
            case TranscriptItem::Kind::error: continue;
            case TranscriptItem::Kind::assistantText: return "Writing the answer";
            case TranscriptItem::Kind::toolCall: return step(*it->toolCall());
            case TranscriptItem::Kind::thinking: return "Thinking";
            case TranscriptItem::Kind::changeSet: return "Checking the changes";
        }
    }
    return "Reading the request";
}

std::string AtWorkModel::step(const ToolCall& call) {
    // The first file stands for all the files of a call. Shortening it again below is harmless,
    // since a path of two parts comes back unchanged; it matters when the target is the summary.
    std::string target = call.files.empty() ? call.summary : shortPath(call.files.front().path);
    switch (call.kind) {
        case ToolCall::Kind::shell: return "Running " + call.summary;
        case ToolCall::Kind::fileChange: return "Editing " + shortPath(target);
        case ToolCall::Kind::read: return "Reading " + shortPath(target);
        case ToolCall::Kind::search: return searchStep(call);
        case ToolCall::Kind::web: return "Reading " + Address::host(call.summary).value_or(call.summary);
        case ToolCall::Kind::todo: return "Planning \u00B7 " + call.summary;
        case ToolCall::Kind::agent: return "Working on " + call.summary;
        case ToolCall::Kind::mcp:
        case ToolCall::Kind::other: return call.summary;
    }
    return call.summary;
}

// Keeps the last two parts: "/a/b/c.h" gives "b/c.h". A path with fewer than three parts is
// returned as given, leading slash included. Doubled slashes produce empty pieces, which are not
// counted.
std::string AtWorkModel::shortPath(const std::string& path) {
    std::vector<std::string_view> pieces;
    std::string_view rest = path;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.size() < 3) return path;
    return std::string(pieces[pieces.size() - 2]) + "/" + std::string(pieces.back());
}

// Counts calls to the question tool, so one call that holds several questions counts once.
int AtWorkModel::questions(const std::vector<TranscriptItem>& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const TranscriptItem& item) {
        return item.toolCall() && item.toolCall()->name == kQuestionTool;
    }));
}

// Fractions are cut and negative times read as zero: 75.9 gives "1:15". From one hour on the
// seconds are dropped: 3725 gives "1 h 2 m".
std::string AtWorkModel::elapsed(double seconds) {
    long long whole = seconds < 0 ? 0 : static_cast<long long>(seconds);
    char text[64];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %lld m", whole / 3600, (whole % 3600) / 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    }
    return text;
}

std::string AtWorkModel::firstLine(const std::optional<std::string>& text) {
    if (!text) return "the agent exited";
    for (std::string_view line : text::lines(*text)) {
        // Only empty lines are skipped. The first line with any characters decides, so one made of
        // blanks or dots leads to the fallback text even when more lines follow.
        if (line.empty()) continue;
        std::string result = trimmed(trimmed(line, kBlanks), ".");
        return result.empty() ? "the agent exited" : result;
    }
    return "the agent exited";
}

std::optional<AtWorkModel::Overflow> AtWorkModel::overflowLabel(const std::vector<AtWorkRow>& rows) {
    if (rows.size() < 4) return std::nullopt;
    std::size_t hidden = rows.size() - 3;
    auto begin = rows.begin() + 3;
    auto waiting = std::count_if(begin, rows.end(), [](const AtWorkRow& r) { return r.state.kind == State::Kind::needsYou; });
    if (waiting > 0) {
        return Overflow{std::to_string(hidden) + " more \u00B7 " + std::to_string(waiting) + (waiting == 1 ? " needs" : " need") + " you",
                        true};
    }
    // At least one row is hidden by now, so this test cannot come out true merely because the
    // range is empty.
    bool allAtWork = std::all_of(begin, rows.end(), [](const AtWorkRow& r) { return r.state.isAtWork(); });
    return Overflow{std::to_string(hidden) + (allAtWork ? " more at work" : " more"), false};
}

}  // namespace vesk

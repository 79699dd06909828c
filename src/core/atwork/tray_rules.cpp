/*
 * Works out what the tray shows from the rows, threads and measured widths handed in, keeping no
 * state between calls. The row functions decide by the state's kind, while the thread functions
 * accept a null thread and answer it with false, none or, without a pending text, an empty string.
 * styledStatus words the same states as AtWorkRowView::statusLine but holds its own copies of the
 * phrases, so a change of wording has to be made in both. menu sees only the flags in MenuFacts,
 * never the thread itself.
 */
#include "core/atwork/tray_rules.h"

#include <algorithm>

#include "core/agents/agent_model_name.h"
#include "core/atwork/at_work_wording.h"
#include "core/transcripts/transcript_item.h"
#include "core/wording/vesk_time.h"

namespace vesk::tray_rules {
namespace {

using Kind = AtWorkRow::State::Kind;
using Tone = StatusSegment::Tone;

std::string counted(long long count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

double height(int rows, bool collapsed) {
    if (rows < 1) return 0;
    if (collapsed) return kCollapsedHeight;
    // Rows past the third add no height of their own, only the one overflow line: 2 rows give 88 +
    // 30 + 4 = 122, and 5 rows give 132 + 30 + 4 + 30 = 196.
    double shown = kRowHeight * std::min(rows, kShownRows) + kHeaderHeight + kBottomInset;
    return rows > kShownRows ? shown + kOverflowHeight : shown;
}

int atWork(const std::vector<AtWorkRow>& rows) {
    return static_cast<int>(std::ranges::count_if(rows, [](const AtWorkRow& row) {
        // isAtWork leaves out needsYou, so it is added here. Failed rows and rows waiting for the
        // network stay uncounted too.
        return row.state.isAtWork() || row.state.kind == AtWorkRow::State::Kind::needsYou;
    }));
}

std::string accessibleLabel(int rows) { return "At work, " + counted(rows, "task", "tasks"); }

// Takes its status from statusLine, so the tooltip lacks the number of questions or approvals that
// styledStatus shows.
std::string rowHelp(const AtWorkRow& row, const Calendar& calendar) {
    return row.projectName + " · " + row.title + "\n" + agent_model_name::help(row.agent, row.model) + " · " +
           AtWorkRowView::statusLine(row, calendar);
}

std::vector<StatusSegment> styledStatus(const AtWorkRow& row, bool undoable, const Calendar& calendar) {
    const auto& state = row.state;
    switch (state.kind) {
        case Kind::running:
            return {{state.step, Tone::plain}};
        case Kind::quiet:
            return {{"No activity for " + std::to_string(state.minutes) + " min", Tone::plain}};
        case Kind::needsYou:
            // Questions come first; with both kinds pending, the approvals are not mentioned.
            if (state.questions >= 1) {
                return {{"Needs your answer", Tone::needsYou},
                        {" · " + counted(state.questions, "question", "questions"), Tone::plain}};
            }
            return {{"Needs your approval", Tone::needsYou},
                    {" · " + counted(state.approvals, "action", "actions") + " to allow", Tone::plain}};
        case Kind::done: {
            // Failed steps turn the word "Done" itself bad, not just the segment that counts them.
            std::vector<StatusSegment> segments{{"Done", state.failedSteps ? Tone::bad : Tone::ok}};
            if (state.failedSteps)
                segments.push_back({" · " + counted(state.failedSteps, "step", "steps") + " failed", Tone::bad});
            if (state.files)
                segments.push_back({" · " + counted(*state.files, "file", "files") + " changed", Tone::plain});
            return segments;
        }
        case Kind::failed:
            return {{"Failed", Tone::bad}, {" · " + state.reason, Tone::plain}};
        case Kind::stopped:
            return {
                {"Stopped at " + (state.stoppedAt ? VeskTime::clock(*state.stoppedAt, calendar) : ""), Tone::plain}};
        case Kind::starting:
            // An undoable row's status ends in an open separator; the segments carry no text after
            // it.
            if (undoable) return {{"Starting", Tone::strong}, {" · ", Tone::plain}};
            return {{"Starting", Tone::strong}};
        case Kind::waitingForNetwork:
            return {{"Waiting for the network", Tone::plain}};
    }
    return {};
}

bool fresh(Date startedAt, std::optional<Date> landingSince) {
    if (!landingSince) return false;
    const double after = unixSeconds(startedAt) - unixSeconds(*landingSince);
    // The lower bound keeps out rows that were already there: one started a second before the
    // landing gives -1 and is not fresh.
    return after >= 0 && after <= kFreshSeconds;
}

bool held(const AtWorkRow& row, std::optional<Date> holdingSince) {
    // The order matters: `holdingSince` is dereferenced only after it is known to hold a value. A
    // row stops being held as soon as it leaves the starting state, whatever its start time.
    return holdingSince && row.state.kind == Kind::starting && unixSeconds(row.startedAt) >= unixSeconds(*holdingSince);
}

int leadingRows(const std::vector<AtWorkRow>& rows) {
    auto waiting =
        std::count_if(rows.begin(), rows.end(), [](const AtWorkRow& row) { return row.state.kind == Kind::needsYou; });
    return waiting > 2 ? kShownRows : 0;
}

int foldedSeals(int rows, const FoldedWidths& widths) {
    constexpr double inset = 10, gap = 10, sealGap = 8;
    // Tries the largest number first, so the first that fits is the answer. With atWork 50, count
    // 20, seal 20 and room 200, four seals need 224 and three need 196, so five rows show 3. Zero
    // or negative `rows` skips the loop and gives 0.
    for (int k = std::min(rows, kMostSeals); k > 0; --k) {
        // "At work", the seals, the flexible space and the count: three gaps.
        double line = 2 * inset + widths.atWork + gap + k * widths.seal + (k - 1) * sealGap + gap + gap + widths.count;
        if (line <= widths.room) return k;
    }
    return 0;
}

std::vector<MenuItem> menu(const MenuFacts& facts) {
    // Opening the thread is offered whatever the facts say. The rest are tested independently, and
    // the order of these lines is the order of the menu.
    std::vector<MenuItem> items{MenuItem::openThread};
    if (facts.fullThread) items.push_back(MenuItem::openFullThread);
    if (facts.undoable) items.push_back(MenuItem::undoSend);
    if (facts.canChangeDestination) items.push_back(MenuItem::sendElsewhere);
    if (facts.atWork) items.push_back(MenuItem::stop);
    if (facts.retryable) items.push_back(MenuItem::tryAgain);
    if (facts.summary) items.push_back(MenuItem::copySummary);
    if (facts.folder) items.push_back(MenuItem::showInFiles);
    return items;
}

std::string title(MenuItem item) {
    switch (item) {
        case MenuItem::openThread:
            return "Open Thread";
        case MenuItem::openFullThread:
            return "Open Full Thread";
        case MenuItem::undoSend:
            return "Undo Send";
        case MenuItem::sendElsewhere:
            return "Send to Another Project…";
        case MenuItem::stop:
            return "Stop";
        case MenuItem::tryAgain:
            return "Try Again";
        case MenuItem::copySummary:
            return "Copy Summary";
        case MenuItem::showInFiles:
            return "Show in Files";
    }
    return {};
}

bool retryable(const AgentThread* thread, bool busy) {
    // The checks for null and for empty turns must stay ahead of back(), which is undefined on an
    // empty vector.
    return thread && !busy && !thread->turns.empty() && thread->turns.back().status == AgentTurn::Status::interrupted;
}

std::optional<std::string> summary(const AgentThread* thread) {
    if (!thread || thread->turns.empty()) return std::nullopt;
    auto messages = assistantMessages(thread->turns.back().items);
    // Only the last message counts: when it is empty the result is none, even if an earlier
    // message of that turn has text.
    if (messages.empty() || messages.back().text.empty()) return std::nullopt;
    return messages.back().text;
}

std::optional<std::string> folder(const AgentThread* thread) {
    if (!thread || thread->projectPath.empty()) return std::nullopt;
    return thread->projectPath;
}

std::string resendText(const std::optional<std::string>& pending, const AgentThread* thread) {
    // A pending text wins even when it is empty, because only its presence is tested.
    if (pending) return *pending;
    // Uses the first turn, unlike summary and retryable, which read the last, so later prompts in
    // the thread are not what is sent again.
    if (thread && !thread->turns.empty()) return thread->turns.front().prompt;
    return {};
}

}  // namespace vesk::tray_rules

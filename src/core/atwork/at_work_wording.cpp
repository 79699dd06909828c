/*
 * Turns an at-work row into plain text, once for reading and once for speech. The written path
 * runs through statusLine, which help puts after the project, title and agent; the spoken path
 * runs through spokenStatus, which spokenLabel wraps the same way. Both take the details of a done
 * task from doneDetails and differ only in the separator they pass. Nothing is stored here: the
 * current time and the calendar come from the caller.
 */
#include "core/atwork/at_work_wording.h"

#include <cmath>

#include "core/agents/agent_model_name.h"
#include "core/wording/vesk_time.h"

namespace vesk {
namespace {

using Kind = AtWorkRow::State::Kind;

// Only exactly 1 takes the singular, so 0 reads "0 files".
std::string counted(long long count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What follows "Done": the steps that failed, then the files changed.
std::string doneDetails(const AtWorkRow::State& state, const std::string& separator) {
    std::string details;
    if (state.failedSteps) details += separator + counted(state.failedSteps, "step", "steps") + " failed";
    // Tests whether a count is present, not whether it is above zero: a known count of 0 gives "0
    // files changed", an absent one adds nothing.
    if (state.files) details += separator + counted(*state.files, "file", "files") + " changed";
    return details;
}

}  // namespace

std::string AtWorkRowView::statusLine(const AtWorkRow& row, const Calendar& calendar) {
    const auto& state = row.state;
    switch (state.kind) {
        case Kind::running: return state.step;
        case Kind::quiet: return "No activity for " + std::to_string(state.minutes) + " min";
        // A question outranks approvals: one question and two approvals still read "Needs your
        // answer".
        case Kind::needsYou: return state.questions >= 1 ? "Needs your answer" : "Needs your approval";
        case Kind::done:
        case Kind::failed:
            // The parentheses are needed because + binds tighter than ?:, and without them the
            // details would join only the "Failed" branch.
            return (state.kind == Kind::done ? "Done" : "Failed") + endedDetails(state);
        case Kind::stopped: return "Stopped at " + (state.stoppedAt ? VeskTime::clock(*state.stoppedAt, calendar) : "");
        case Kind::starting: return "Starting";
        case Kind::waitingForNetwork:
            return "Waiting for the network";
    }
    return {};
}

std::string AtWorkRowView::endedDetails(const AtWorkRow::State& state) {
    if (state.kind == Kind::done) return doneDetails(state, " · ");
    if (state.kind == Kind::failed) return " · " + state.reason;
    return {};
}

std::string AtWorkRowView::help(const AtWorkRow& row, const Calendar& calendar) {
    return row.projectName + " · " + row.title + " · " + agent_model_name::help(row.agent, row.model) + " · " +
           statusLine(row, calendar);
}

std::string AtWorkRowView::spokenStatus(const AtWorkRow& row, Date now) {
    const auto& state = row.state;
    switch (state.kind) {
        case Kind::running: {
            const double seconds = unixSeconds(now) - unixSeconds(row.startedAt);
            // Whole minutes are cut, not rounded: 119 seconds count as 1. A NaN or infinite
            // difference becomes 0 first, since casting it to an integer is undefined.
            const long long minutes = std::isfinite(seconds) ? static_cast<long long>(std::trunc(seconds / 60)) : 0;
            // Also catches a start later than `now`, whose difference is negative, so no negative
            // duration is spoken.
            if (minutes < 1) return "running, " + state.step;
            return "running for " + counted(minutes, "minute", "minutes") + ", " + state.step;
        }
        case Kind::quiet: return "no activity for " + counted(state.minutes, "minute", "minutes");
        case Kind::needsYou: return state.questions >= 1 ? "needs your answer" : "needs your approval";
        case Kind::done: return "done" + doneDetails(state, ", ");
        case Kind::failed: return "failed, " + state.reason;
        case Kind::stopped: return "stopped by you";
        case Kind::starting: return "starting";
        case Kind::waitingForNetwork:
            return "waiting for the network";
    }
    return {};
}

std::string AtWorkRowView::spokenLabel(const AtWorkRow& row, Date now) {
    return row.projectName + ", " + row.title + ", " + agent_model_name::label(row.agent, row.model) + ", " +
           spokenStatus(row, now);
}

std::string tasksQuitQuestion(int tasks) {
    return tasks == 1 ? "1 task is at work. Quit anyway?" : std::to_string(tasks) + " tasks are at work. Quit anyway?";
}

std::string quitStopsDetail(int tasks, int downloads) {
    // "it" or "them" refers to the tasks when there are any, else to the downloads: 0 tasks and 3
    // downloads give "Quitting stops them."
    int asked = tasks > 0 ? tasks : downloads;
    std::string detail = asked == 1 ? "Quitting stops it" : "Quitting stops them";
    // Downloads are named only beside tasks; alone they are already the "it" or "them" above.
    if (tasks > 0 && downloads > 0)
        detail += " and " + std::to_string(downloads) + (downloads == 1 ? " download" : " downloads");
    return detail + ".";
}

}  // namespace vesk

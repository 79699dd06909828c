#pragma once
// How an at-work row is worded outside its styled row: the plain status, the one-line tooltip of
// a task seal, and the spoken status and label screen readers get.

#include <string>

#include "core/atwork/at_work.h"
#include "core/wording/calendar.h"

namespace vesk {

struct AtWorkRowView {
    // "Running ls", "No activity for 3 min", "Needs your answer", "Done · 1 file changed",
    // "Failed · reason", "Stopped at 14:05", "Starting".
    static std::string statusLine(const AtWorkRow& row, const Calendar& calendar = Calendar::current());
    // What follows "Done" or "Failed" wherever an ended task is worded: " · 1 step failed · 2 files
    // changed", " · reason"; "" for any other state.
    static std::string endedDetails(const AtWorkRow::State& state);
    // Project · title · agent and model · status.
    static std::string help(const AtWorkRow& row, const Calendar& calendar = Calendar::current());
    // "running for 2 minutes, ls", "needs your answer", "done, 1 file changed", "stopped by you".
    static std::string spokenStatus(const AtWorkRow& row, Date now);
    // Project, title, agent and model, spoken status.
    static std::string spokenLabel(const AtWorkRow& row, Date now);
};

// "1 task is at work. Quit anyway?", "2 tasks are at work. Quit anyway?"
std::string tasksQuitQuestion(int tasks);
// What quitting ends, below that question or the downloads' own: "Quitting stops it.", "Quitting
// stops them.", "Quitting stops it and 2 downloads." (the downloads follow the tasks).
std::string quitStopsDetail(int tasks, int downloads);

}  // namespace vesk

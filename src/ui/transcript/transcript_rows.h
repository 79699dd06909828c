#pragma once
// The small rows a turn is assembled from: the user's note with its context chip, the agent's
// name, the routing note, notices, the end-of-run row and the new-activity pill.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"

namespace vesk::transcript_rows {

Gtk::Widget* userNote(const AgentTurn& turn);
Gtk::Widget* contextChip(const std::string& label);
Gtk::Widget* agentNameLine(AgentProvider provider);
Gtk::Widget* routingNote(const std::string& note, bool canChange, std::function<void()> change);
Gtk::Widget* notice(const std::string& text, bool problem);
// Nothing for a running turn, or a completed one without an in-app duration.
Gtk::Widget* endOfRun(const AgentTurn& turn, bool canRetry, std::function<void()> retry);
Gtk::Button* newActivityPill(std::function<void()> action);

// The turn's ended state as the tray words it, with the run's time: "Done in 42 s · 1 step failed ·
// 3 files changed", "Failed · No file changed: …".
std::string doneText(double seconds, const AgentTurn& turn);
// The failure line of a failed turn: "Failed: " and the error's first line.
std::string failureLine(const AgentTurn& turn);
// Whether the failure box offers "Details": an error with a line break or over 120 characters.
bool hasDetails(const AgentTurn& turn);

}  // namespace vesk::transcript_rows

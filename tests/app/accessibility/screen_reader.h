#pragma once
// What this process's windows tell screen readers: their accessibles as the AT-SPI registry hands
// them out over the accessibility bus, not GTK's widget tree. Blocking D-Bus calls: use it off the
// main loop while the windows keep running.

#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

struct ScreenReaderNode {
    std::string role;  // AT-SPI's role name: "push button", "heading"...
    std::string name;
    std::string path;  // the roles and names from the window down to it
    bool focusable = false;
    int level = 0;     // a heading's level, 0 when none is given
};

// Every accessible of each window this process shows, windows first; none, with `error` saying
// why, when the bus or the process's own application cannot be reached.
std::optional<std::vector<ScreenReaderNode>> ownAccessibles(std::string& error);

// Reads the tree on a thread of its own while the main loop answers; none after `timeoutMs`.
std::optional<std::vector<ScreenReaderNode>> readOwnAccessibles(std::string& error, int timeoutMs = 60000);

// The controls a screen reader cannot name: anything whose name holds a gtkmm class (GTK's
// fallback, alone or taken into a name made of its content), roles a user acts on with no name at
// all or GTK's class name, or a name that says one text twice ("Share Share", "Share, Share");
// each as "role at path".
std::vector<std::string> unnamedControls(const std::vector<ScreenReaderNode>& nodes);
// Whether a name is one text, a separator (a space, a comma, a dot...) and the same text again,
// alone or followed by more parts: "Options, Codex Options, Codex, Running".
bool readsTwice(const std::string& name);

}  // namespace vesk::testing

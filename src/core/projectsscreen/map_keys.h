#pragma once
// What a key press on the focused map asks for, and how find matches are chosen and stepped.
// Pure: the projects view carries out the answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::map_keys {

enum class Key { left, right, up, down, tab, escape, enter, space, other };

struct Press {
    Key key = Key::other;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    std::string characters;  // what the key types, for letters
};

// The view state a decision reads.
struct State {
    bool renaming = false;     // an area's name is being edited
    bool queryActive = false;  // the trimmed query is not empty (it may match nothing)
    std::optional<std::string> focusedID;
    std::optional<std::string> focusedArea;
    std::optional<std::string> currentMatch;
};

enum class Action {
    ignore,
    stepMatch,     // by `delta`
    focusArea,     // neighbouring area in `key`'s direction
    focusProject,  // neighbouring project in `key`'s direction
    escape,        // close the hover card, else clear an active query
    renameArea,    // the focused area
    open,          // `target`
    sendTyped,     // `target`
    toggleCard,    // of the focused project
    newTask,       // in the focused project
    moveMenu,      // for the focused project
};

struct Decision {
    Action action = Action::ignore;
    int delta = 0;
    Key key = Key::other;
    std::optional<std::string> target;
    bool operator==(const Decision&) const = default;
};

Decision decide(const Press& press, const State& state);

// The first match in map-project order, none when nothing matches.
std::optional<std::string> firstMatch(const std::vector<std::string>& mapProjects, const std::vector<std::string>& matched);
// The match `delta` steps from `current` in reading order, wrapping; none when nothing matches.
std::optional<std::string> steppedMatch(const std::vector<std::string>& readingOrder,
                                        const std::vector<std::string>& matched,
                                        const std::optional<std::string>& current, int delta);

}  // namespace vesk::map_keys

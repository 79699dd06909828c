/*
 * Turns a key press and a snapshot of the view's state into one decision, without changing either.
 * Checks run from general to specific: renaming blocks everything, then come arrows, named keys
 * and finally letters, and the first that applies answers. A step decision carries only a
 * direction; steppedMatch() turns such a delta into a project id, and firstMatch() picks one
 * without a current match.
 */
#include "core/projectsscreen/map_keys.h"

#include <algorithm>

#include "core/text/unicode.h"

namespace vesk::map_keys {

namespace {

bool isArrow(Key key) { return key == Key::left || key == Key::right || key == Key::up || key == Key::down; }

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

Decision decide(const Press& press, const State& state) {
    if (state.renaming) return {};
    if (isArrow(press.key)) {
        // During a query only up and down step through matches, with or without alt; left and
        // right still move the focus.
        if (state.queryActive && (press.key == Key::up || press.key == Key::down)) {
            return {Action::stepMatch, press.key == Key::down ? 1 : -1, press.key, std::nullopt};
        }
        return {press.alt ? Action::focusArea : Action::focusProject, 0, press.key, std::nullopt};
    }
    switch (press.key) {
    case Key::tab:
        if (!state.queryActive) return {};
        return {Action::stepMatch, press.shift ? -1 : 1, press.key, std::nullopt};
    case Key::escape:
        return {Action::escape, 0, press.key, std::nullopt};
    case Key::enter: {
        // A focused area wins over a focused project, and a focused project over the current
        // match. Ctrl makes no difference for an area.
        if (state.focusedArea) return {Action::renameArea, 0, press.key, state.focusedArea};
        auto target = state.focusedID ? state.focusedID : state.currentMatch;
        if (!target) return {};
        return {press.ctrl ? Action::sendTyped : Action::open, 0, press.key, target};
    }
    case Key::space:
        if (!state.focusedID) return {};
        return {Action::toggleCard, 0, press.key, state.focusedID};
    default:
        break;
    }
    if (!state.focusedID) return {};
    // Lowercased so that shift or caps lock does not matter; the whole text must equal the letter.
    std::string typed = unicode::lowercased(press.characters);
    if (typed == "n") return {Action::newTask, 0, press.key, state.focusedID};
    if (typed == "m") return {Action::moveMenu, 0, press.key, state.focusedID};
    return {};
}

std::optional<std::string> firstMatch(const std::vector<std::string>& mapProjects, const std::vector<std::string>& matched) {
    for (const auto& id : mapProjects) {
        if (contains(matched, id)) return id;
    }
    return std::nullopt;
}

std::optional<std::string> steppedMatch(const std::vector<std::string>& readingOrder,
                                        const std::vector<std::string>& matched,
                                        const std::optional<std::string>& current, int delta) {
    std::vector<std::string> list;
    for (const auto& id : readingOrder) {
        if (contains(matched, id)) list.push_back(id);
    }
    if (list.empty()) return std::nullopt;
    int count = static_cast<int>(list.size());
    // Starting before the list makes a step of +1 land on the first match when there is no current
    // one or it no longer matches.
    int position = -1;
    if (current) {
        auto found = std::find(list.begin(), list.end(), *current);
        if (found != list.end()) position = static_cast<int>(found - list.begin());
    }
    // The remainder of a negative number is not positive in C++, so count is added before the
    // second remainder. From position 0 of 3 with delta -1: -1 + 3 = 2, the last match.
    int next = ((position + delta) % count + count) % count;
    return list[static_cast<std::size_t>(next)];
}

}  // namespace vesk::map_keys

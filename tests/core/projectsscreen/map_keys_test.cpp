/*
 * Checks how a key press and the screen's state together become one decision, and how the current
 * match is chosen and stepped. A decision carries an action, a step, the pressed key and the id it
 * applies to; an empty one means the key is left alone. The table compares whole decisions, so a
 * wrong step or target id fails as surely as a wrong action.
 */
#include <gtest/gtest.h>

#include "core/projectsscreen/map_keys.h"

namespace vesk::map_keys {
namespace {

// The three flags are Alt, Shift and Ctrl in that order, as the Shift+Tab and Ctrl+Return rows
// below show. The characters matter for letter keys, which all arrive as Key::other.
Press key(Key k, std::string characters = "") { return {k, false, false, false, std::move(characters)}; }
Press alt(Key k) { return {k, true, false, false, ""}; }

TEST(MapKeys, KeyMap) {
    // Each state sets a single field, so a row shows what that field alone allows. Focus and
    // current match stay separate because Return accepts either, while Space, N and M need a real
    // focus.
    State none{};
    State query{.queryActive = true};
    State focused{.focusedID = "/p"};
    State area{.focusedArea = "a1"};
    State match{.currentMatch = "/m"};
    using A = Action;
    struct Case { const char* what; Press press; State state; Decision decision; };
    // Up and Down change meaning with the query: they step through matches while it is active and
    // move focus otherwise. Left and Right keep moving focus in both cases. Renaming comes before
    // everything, so even Escape yields the empty decision.
    Case cases[] = {
        {"renaming ignores even Escape", key(Key::escape), {.renaming = true, .focusedID = "/p"}, {}},
        {"renaming ignores Return", key(Key::enter), {.renaming = true, .focusedArea = "a1"}, {}},
        {"Down steps with a query", key(Key::down), query, {A::stepMatch, 1, Key::down, {}}},
        {"Up steps back", key(Key::up), query, {A::stepMatch, -1, Key::up, {}}},
        {"Left moves focus with a query", key(Key::left), query, {A::focusProject, 0, Key::left, {}}},
        {"arrows move focus", key(Key::up), none, {A::focusProject, 0, Key::up, {}}},
        {"Alt+arrow moves between areas", alt(Key::right), focused, {A::focusArea, 0, Key::right, {}}},
        {"Tab steps with a query", key(Key::tab), query, {A::stepMatch, 1, Key::tab, {}}},
        {"Shift+Tab steps back", {Key::tab, false, true, false, ""}, query, {A::stepMatch, -1, Key::tab, {}}},
        {"Tab without a query", key(Key::tab), none, {}},
        {"Escape", key(Key::escape), none, {A::escape, 0, Key::escape, {}}},
        {"Return renames an area", key(Key::enter), area, {A::renameArea, 0, Key::enter, "a1"}},
        {"Return opens the focus", key(Key::enter), focused, {A::open, 0, Key::enter, "/p"}},
        {"Return opens the current match", key(Key::enter), match, {A::open, 0, Key::enter, "/m"}},
        {"Ctrl+Return sends", {Key::enter, false, false, true, ""}, focused, {A::sendTyped, 0, Key::enter, "/p"}},
        {"Return with nothing", key(Key::enter), none, {}},
        {"Space toggles the card", key(Key::space, " "), focused, {A::toggleCard, 0, Key::space, "/p"}},
        {"Space without focus", key(Key::space, " "), match, {}},
        {"N", key(Key::other, "n"), focused, {A::newTask, 0, Key::other, "/p"}},
        {"Shift+N", {Key::other, false, true, false, "N"}, focused, {A::newTask, 0, Key::other, "/p"}},
        {"M", key(Key::other, "m"), focused, {A::moveMenu, 0, Key::other, "/p"}},
        {"N without focus", key(Key::other, "n"), match, {}},
        {"other letters", key(Key::other, "x"), focused, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(decide(c.press, c.state), c.decision) << c.what;
}

TEST(MapKeys, ChoosingAndSteppingMatches) {
    std::vector<std::string> mapOrder{"/c", "/a", "/b", "/d"};
    std::vector<std::string> reading{"/a", "/b", "/c", "/d"};
    std::vector<std::string> matched{"/a", "/c"};
    // Both "/a" and "/c" match, and "/c" comes first in mapOrder, so the order of the matched list
    // has no say.
    EXPECT_EQ(firstMatch(mapOrder, matched), "/c") << "map-project order, not reading order";
    EXPECT_EQ(firstMatch(mapOrder, {}), std::nullopt);
    // Matches in reading order are "/a", "/c". From "/c" at index 1, a step forward gives 2, which
    // wraps to 0; a step back gives 0 directly, so both land on "/a".
    EXPECT_EQ(steppedMatch(reading, matched, "/c", 1), "/a") << "wraps";
    EXPECT_EQ(steppedMatch(reading, matched, "/c", -1), "/a");
    EXPECT_EQ(steppedMatch(reading, matched, std::nullopt, 1), "/a");
    // A current id outside the list counts as index -1: stepping back gives -2, and adding the
    // count of 3 gives index 1, "/b". Stepping forward from no current match gives index 0 by the
    // same rule.
    EXPECT_EQ(steppedMatch(reading, {"/a", "/b", "/c"}, "/d", -1), "/b") << "count − 2 from outside the list";
    EXPECT_EQ(steppedMatch(reading, {"/b"}, "/b", 1), "/b");
    EXPECT_EQ(steppedMatch(reading, {"/b"}, "/b", -1), "/b");
    EXPECT_EQ(steppedMatch(reading, {}, "/b", 1), std::nullopt);
}

}  // namespace
}  // namespace vesk::map_keys

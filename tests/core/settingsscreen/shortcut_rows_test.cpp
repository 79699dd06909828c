/*
 * Checks the table of actions and keys shown in the shortcut settings. Each row pairs an action
 * with its key text; one test covers the number, order and uniqueness of the rows, the other looks
 * rows up by action. Some expected texts are built from the command table, so they follow it when
 * a shortcut changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/commands/vesk_command.h"
#include "core/settingsscreen/shortcut_rows.h"

namespace vesk {
namespace {

TEST(ShortcutRows, ListEachActionOnceInOrder) {
    auto rows = shortcut_rows::rows();
    // Stops the test on a wrong count, since front(), rows[13] and back() below need those rows to
    // exist.
    ASSERT_EQ(rows.size(), 43u);
    std::set<std::string> actions;
    for (const auto& [action, keys] : rows) {
        // insert() reports false for an action seen before. Actions must be unique because the
        // next test keys a map by them, where a repeated one would overwrite the first.
        EXPECT_TRUE(actions.insert(action).second) << action;
        EXPECT_FALSE(keys.empty()) << action;
    }
    EXPECT_EQ(rows.front().first, "Send a task or ask");
    EXPECT_EQ(rows[13].first, "Open from the address field in a new tab");
    EXPECT_EQ(rows.back().first, "Start in another profile");
}

TEST(ShortcutRows, KeysComeFromTheFirstShortcutOrTheRowsOwnCombinations) {
    // Use this only for commands that have a shortcut: front() of an empty list is undefined.
    auto first = [](VeskCommand command) { return vesk_command::shortcuts(command).front().description(); };
    std::map<std::string, std::string> shown;
    for (const auto& [action, keys] : shortcut_rows::rows()) shown[action] = keys;
    const std::map<std::string, std::string> expected = {
        {"Send a task or ask", "Ctrl+E"},
        {"Threads", "Shift+Ctrl+E"},
        {"New private window", "Shift+Ctrl+N"},
        {"Open from the address field in a new tab", "Ctrl+Return"},
        {"Remove a highlighted history suggestion", "Shift+Delete"},
        // Both combinations: Ctrl+Alt+R is the reader view's.
        {"Reload without the cache", "Shift+Ctrl+R  Ctrl+F5"},
        {"Reader view", "Ctrl+Alt+R"},
        {"Tab 1 to 8", "Ctrl+1\u2013Ctrl+8"},
        // Only the first shortcut of each command, not the Alt+arrow alternatives.
        {"Previous or next tab", first(VeskCommand::previousTab) + "  " + first(VeskCommand::nextTab)},
        {"Back or forward", first(VeskCommand::back) + "  " + first(VeskCommand::forward)},
        {"Zoom in, out, actual size", "Ctrl++  Ctrl+\u2212  Ctrl+0"},
        {"Next or previous new part", first(VeskCommand::nextNewPart) + "  " + first(VeskCommand::previousNewPart)},
        {"Full screen", "F11"},
        {"Caret browsing", "F7"},
        {"Mute or unmute the tab", "Ctrl+M"},
        {"Start in another profile", "vesk --profile NAME"},
        {"View source", "Ctrl+U"},
        // What has no key says where it is.
        {"Print preview", "File \u203a Print Preview\u2026"},
        {"Two pages side by side", "View \u203a Split View"},
        {"Make the site an app", "File \u203a Install as App\u2026"},
        {"Open an installed app", "vesk --web-app ID"},
        {"Fill a strong password", "Fill list \u203a Use a strong password"},
        {"New profile", "Vesk \u203a Profiles \u203a New Profile\u2026"},
    };
    // A row that is absent reads as an empty string through operator[], so it fails here as a
    // mismatch under its action's name.
    for (const auto& [action, keys] : expected) EXPECT_EQ(shown[action], keys) << action;
    // The expected text above comes from the same command table as the row, so this literal pins
    // the actual keys. Two spaces part the combinations.
    EXPECT_EQ(shown["Previous or next tab"], "Shift+Ctrl+[  Shift+Ctrl+]");
    // Only the last combination is fixed; what stands before it is left open.
    EXPECT_TRUE(shown["Stop loading"].ends_with("  Escape")) << shown["Stop loading"];
}

}  // namespace
}  // namespace vesk

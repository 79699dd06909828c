/*
 * Puts together the rows of the shortcut reference in the order they are written here. A row's
 * second text comes from one of three sources: the command table, key combinations built on the
 * spot, or a fixed text. Only the first kind follows a change to the command table; the other two
 * have to be edited by hand when the keys, menus or command line options they describe change.
 */
#include "core/settingsscreen/shortcut_rows.h"

#include <initializer_list>

#include "core/commands/vesk_command.h"
#include "core/text/join.h"

namespace vesk::shortcut_rows {
namespace {

using C = VeskCommand;
using M = KeyCombo::Modifier;

// The first shortcut of each command.
std::string keys(std::initializer_list<VeskCommand> commands) {
    std::vector<std::string> parts;
    // A command passed here must have at least one shortcut, because front() on an empty list is
    // undefined. Actions without a key get a fixed text in their row instead.
    for (VeskCommand each : commands) parts.push_back(vesk_command::shortcuts(each).front().description());
    // The keys appear in the order the commands were passed, so that order has to agree with the
    // row's title: "Previous or next tab" passes previousTab first, "Next or previous match"
    // passes findNext first.
    return text::join(parts, "  ");
}

// Shows every combination it is given, where keys() shows one for each command. That is how the
// row for reloading without the cache lists both of its combinations.
std::string combos(std::initializer_list<KeyCombo> list) {
    std::vector<std::string> parts;
    for (const KeyCombo& each : list) parts.push_back(each.description());
    return text::join(parts, "  ");
}

}  // namespace

// The second text is not always a key: the last rows hold menu paths and command lines, so callers
// should treat it as text to show and not parse it.
std::vector<Row> rows() {
    return {
        {"Send a task or ask", keys({C::sendTask})},
        {"Threads", keys({C::threads})},
        {"New thread", keys({C::newThread})},
        {"Stop the task", keys({C::stopTask})},
        {"Projects", keys({C::projects})},
        {"History", keys({C::history})},
        {"New window", keys({C::newWindow})},
        {"New private window", keys({C::newPrivateWindow})},
        {"New tab", keys({C::newTab})},
        {"Close tab", keys({C::closeTab})},
        {"Close window", keys({C::closeWindow})},
        {"Reopen closed tab or window", keys({C::reopenClosed})},
        {"Address field", keys({C::openLocation})},
        {"Open from the address field in a new tab", "Ctrl+Return"},
        {"Remove a highlighted history suggestion", "Shift+Delete"},
        {"Reload", keys({C::reload})},
        {"Reload without the cache",
         combos({KeyCombo(U'r', {M::shift, M::command}), KeyCombo(KeyCombo::Special::f5, {M::command})})},
        {"Stop loading", combos({KeyCombo(U'.', {M::command}), KeyCombo(KeyCombo::Special::escape, {})})},
        {"Tab 1 to 8", "Ctrl+1\u2013Ctrl+8"},
        {"Last tab", keys({C::lastTab})},
        {"Previous or next tab", keys({C::previousTab, C::nextTab})},
        {"Back or forward", keys({C::back, C::forward})},
        {"Show or hide the wall", keys({C::toggleWall})},
        {"New tab group", keys({C::newTabGroup})},
        {"Find in page", keys({C::find})},
        {"Next or previous match", keys({C::findNext, C::findPrevious})},
        {"Zoom in, out, actual size", "Ctrl++  Ctrl+\u2212  Ctrl+0"},
        {"Save page as", keys({C::savePage})},
        {"Print", keys({C::print})},
        {"View source", keys({C::viewSource})},
        {"Reader view", keys({C::readerView})},
        {"Keep the selected passage", keys({C::keepPassage})},
        {"Next or previous new part", keys({C::nextNewPart, C::previousNewPart})},
        {"Full screen", keys({C::fullScreen})},
        {"Caret browsing", keys({C::caretBrowsing})},
        {"Mute or unmute the tab", keys({C::muteTab})},
        // Reached from the menus and the fill list, with no key of their own.
        {"Print preview", "File \u203a Print Preview\u2026"},
        {"Two pages side by side", "View \u203a Split View"},
        {"Make the site an app", "File \u203a Install as App\u2026"},
        {"Open an installed app", "vesk --web-app ID"},
        {"Fill a strong password", "Fill list \u203a Use a strong password"},
        {"New profile", "Vesk \u203a Profiles \u203a New Profile\u2026"},
        {"Start in another profile", "vesk --profile NAME"},
    };
}

}  // namespace vesk::shortcut_rows

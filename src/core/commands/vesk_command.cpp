/*
 * Ties every command to its stored name and key combinations, then splits the combinations by who
 * handles them. The enum's declared order is what the parts share: the name table, the full list
 * and the menu-first range all depend on it, so a new enumerator has to be placed with all three
 * in mind. One switch holds the command combinations, and both derived lists read from it. They
 * divide the commands by isMenuFirst, so no command appears in both.
 */
#include "core/commands/vesk_command.h"

#include "core/base/enum_names.h"

namespace vesk::vesk_command {
namespace {

using M = KeyCombo::Modifier;
using K = KeyCombo::Special;

// The strings stand in the enum's declared order. The template argument muteTab is the last
// enumerator, value 50, one less than kCount.
constexpr auto kNames = enum_names::inOrder<VeskCommand::muteTab>({
    "newWindow",
    "newPrivateWindow",
    "newTab",
    "reopenClosed",
    "closeTab",
    "closeWindow",
    "openLocation",
    "reload",
    "reloadIgnoringCache",
    "stopLoading",
    "find",
    "findNext",
    "findPrevious",
    "back",
    "forward",
    "nextTab",
    "previousTab",
    "showNextTab",
    "showPreviousTab",
    "goToTab",
    "lastTab",
    "zoomIn",
    "zoomOut",
    "actualSize",
    "print",
    "savePage",
    "bookmarkPage",
    "showAllBookmarks",
    "bookmarksBar",
    "history",
    "viewSource",
    "webInspector",
    "settings",
    "help",
    "sendTask",
    "threads",
    "newThread",
    "stopTask",
    "projects",
    "keepPassage",
    "nextNewPart",
    "previousNewPart",
    "toggleWall",
    "projectsMap",
    "projectsList",
    "newTabGroup",
    "compactMode",
    "readerView",
    "fullScreen",
    "caretBrowsing",
    "muteTab",
});
// Holds the name count to kCount. The same constant bounds the casts in allCases, so adding a name
// means raising it too.
static_assert(kNames.size() == kCount);

KeyCombo cmd(char32_t c) { return KeyCombo(c, {M::command}); }
KeyCombo shiftCmd(char32_t c) { return KeyCombo(c, {M::shift, M::command}); }
KeyCombo altCmd(char32_t c) { return KeyCombo(c, {M::option, M::command}); }
KeyCombo altCmd(K key) { return KeyCombo(key, {M::option, M::command}); }

}  // namespace

// From sendTask to compactMode; the commands after them keep the window's order.
bool isMenuFirst(VeskCommand command) {
    // These two lie outside the range tested below. The range can't be stretched to reach them,
    // because fullScreen and caretBrowsing sit between them and belong to the window's order.
    if (command == VeskCommand::readerView || command == VeskCommand::muteTab) return true;
    int at = static_cast<int>(command);
    // Inclusive at both ends. An enumerator inserted between sendTask and compactMode becomes
    // menu-first without any change here.
    return at >= static_cast<int>(VeskCommand::sendTask) && at <= static_cast<int>(VeskCommand::compactMode);
}

const std::array<VeskCommand, kCount>& allCases() {
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto cases = [] {
        std::array<VeskCommand, kCount> all{};
        // The cast works because no enumerator sets its own value: they run from 0 to kCount - 1
        // without gaps.
        for (std::size_t i = 0; i < kCount; ++i) all[i] = static_cast<VeskCommand>(i);
        return all;
    }();
    return cases;
}

std::string_view rawValue(VeskCommand command) { return enum_names::nameOf(kNames, command, ""); }

std::optional<VeskCommand> fromRawValue(std::string_view raw) { return enum_names::valueOf(kNames, raw); }

// Back, forward, reload and tab switching also take the keys every Linux browser answers, after
// the combination their menu item shows.
std::vector<KeyCombo> shortcuts(VeskCommand command) {
    using C = VeskCommand;
    // Order inside each list matters. The first entry is the menu item's, and windowShortcuts
    // starts at the second, so swapping two entries changes who handles which key.
    switch (command) {
        case C::newWindow: return {cmd('n')};
        case C::newPrivateWindow: return {shiftCmd('n')};
        case C::newTab: return {cmd('t')};
        case C::reopenClosed: return {shiftCmd('t')};
        case C::closeTab: return {cmd('w')};
        case C::closeWindow: return {shiftCmd('w')};
        case C::openLocation: return {cmd('l')};
        case C::reload: return {cmd('r'), KeyCombo(K::f5, {})};
        case C::reloadIgnoringCache:
            return {shiftCmd('r'), KeyCombo(K::f5, {M::command})};
        case C::stopLoading: return {cmd('.'), KeyCombo(K::escape, {})};
        case C::find: return {cmd('f')};
        case C::findNext: return {cmd('g')};
        case C::findPrevious: return {shiftCmd('g')};
        case C::back: return {cmd('['), KeyCombo(K::leftArrow, {M::option})};
        case C::forward: return {cmd(']'), KeyCombo(K::rightArrow, {M::option})};
        // Yields one menu combination and two for the window: Option+Command+Right and
        // Command+Page Down.
        case C::nextTab: return {shiftCmd(']'), altCmd(K::rightArrow), KeyCombo(K::pageDown, {M::command})};
        case C::previousTab: return {shiftCmd('['), altCmd(K::leftArrow), KeyCombo(K::pageUp, {M::command})};
        case C::showNextTab: return {KeyCombo(K::tab, {M::control})};
        case C::showPreviousTab: return {KeyCombo(K::tab, {M::control, M::shift})};
        case C::goToTab: {
            std::vector<KeyCombo> combos;
            // Stops at 8 because 9 belongs to lastTab and 0 to actualSize.
            for (char32_t digit = U'1'; digit <= U'8'; ++digit) combos.push_back(cmd(digit));
            return combos;
        }
        case C::lastTab: return {cmd('9')};
        case C::zoomIn: return {cmd('+'), cmd('=')};
        case C::zoomOut: return {cmd('-')};
        case C::actualSize: return {cmd('0')};
        case C::print: return {cmd('p')};
        case C::savePage: return {cmd('s')};
        case C::bookmarkPage: return {cmd('d')};
        case C::showAllBookmarks: return {altCmd('b')};
        case C::bookmarksBar: return {shiftCmd('b')};
        case C::history: return {cmd('y')};
        // Ctrl+U as GNOME Web, Firefox and Chromium have it.
        case C::viewSource:
            return {cmd('u'), altCmd('u')};
        case C::webInspector: return {altCmd('i'), altCmd('j')};
        case C::settings: return {cmd(',')};
        case C::help: return {cmd('?')};
        case C::sendTask: return {cmd('e')};
        case C::threads: return {shiftCmd('e')};
        case C::newThread: return {altCmd('e')};
        case C::stopTask: return {altCmd('.')};
        case C::projects: return {shiftCmd('p')};
        case C::keepPassage: return {shiftCmd('h')};
        case C::nextNewPart: return {altCmd(K::downArrow)};
        case C::previousNewPart: return {altCmd(K::upArrow)};
        case C::toggleWall: return {cmd('\\')};
        // Control and command are both Ctrl here, so these take Alt instead of Control
        // to stay apart from the tab numbers.
        case C::projectsMap: return {altCmd('1')};
        case C::projectsList: return {altCmd('2')};
        case C::newTabGroup: return {altCmd('g')};
        case C::compactMode: return {shiftCmd('m')};
        // Ctrl+Alt+R, which reload without the cache gave up (it keeps Shift+Ctrl+R and Ctrl+F5).
        case C::readerView:
            return {altCmd('r')};
        case C::fullScreen:
            return {KeyCombo(K::f11, {})};
        case C::caretBrowsing:
            return {KeyCombo(K::f7, {})};
        case C::muteTab:
            return {cmd('m')};
    }
    // Reached only by a value that is no enumerator. The switch has no default, so a compiler can
    // warn about a command left out.
    return {};
}

std::vector<std::pair<KeyCombo, VeskCommand>> windowShortcuts() {
    std::vector<std::pair<KeyCombo, VeskCommand>> result;
    for (VeskCommand command : allCases()) {
        // goToTab's eight combinations mean eight different tabs, which a pair holding just the
        // command could not tell apart. Menu-first commands are left to menuFirstShortcuts, which
        // lists all their combinations.
        if (command == VeskCommand::goToTab || isMenuFirst(command)) continue;
        auto combos = shortcuts(command);
        // Index 0 is the menu item's, so a command with one combination adds nothing; reload adds
        // only F5. The Escape test drops stopLoading's second key, so that command adds nothing
        // either.
        for (std::size_t i = 1; i < combos.size(); ++i)
            if (combos[i].key() != KeyCombo::Special::escape) result.emplace_back(combos[i], command);
    }
    return result;
}

std::vector<std::pair<KeyCombo, VeskCommand>> menuFirstShortcuts() {
    std::vector<std::pair<KeyCombo, VeskCommand>> result;
    // Unlike windowShortcuts, this takes the first combination as well, since these keys have to
    // be caught before the window's contents see them.
    for (VeskCommand command : allCases())
        if (isMenuFirst(command))
            for (auto& combo : shortcuts(command)) result.emplace_back(combo, command);
    return result;
}

// Shares its arrow with previousNewPart and differs only in lacking Option, so adding that
// modifier here would make the two collide. The same holds for nextFileKey and nextNewPart.
KeyCombo previousFileKey() { return KeyCombo(KeyCombo::Special::upArrow, {KeyCombo::Modifier::command}); }
KeyCombo nextFileKey() { return KeyCombo(KeyCombo::Special::downArrow, {KeyCombo::Modifier::command}); }

}  // namespace vesk::vesk_command

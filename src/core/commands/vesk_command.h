#pragma once
// The closed list of menu and window commands and the one table of their shortcuts.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/commands/key_combo.h"

namespace vesk {

enum class VeskCommand {
    newWindow,
    newPrivateWindow,
    newTab,
    reopenClosed,
    closeTab,
    closeWindow,
    openLocation,
    reload,
    reloadIgnoringCache,
    stopLoading,
    find,
    findNext,
    findPrevious,
    back,
    forward,
    nextTab,
    previousTab,
    showNextTab,
    showPreviousTab,
    goToTab,
    lastTab,
    zoomIn,
    zoomOut,
    actualSize,
    print,
    savePage,
    bookmarkPage,
    showAllBookmarks,
    bookmarksBar,
    history,
    viewSource,
    webInspector,
    settings,
    help,
    sendTask,
    threads,
    newThread,
    stopTask,
    projects,
    keepPassage,
    nextNewPart,
    previousNewPart,
    toggleWall,
    projectsMap,
    projectsList,
    newTabGroup,
    compactMode,
    readerView,
    fullScreen,
    caretBrowsing,
    muteTab,
};

namespace vesk_command {

inline constexpr std::size_t kCount = 51;

// Every command in declared order.
const std::array<VeskCommand, kCount>& allCases();

std::string_view rawValue(VeskCommand command);
std::optional<VeskCommand> fromRawValue(std::string_view raw);

// The command's combinations; the first is the one its menu item shows.
std::vector<KeyCombo> shortcuts(VeskCommand command);

// Second and later combinations the window handles itself (a menu item shows only one).
std::vector<std::pair<KeyCombo, VeskCommand>> windowShortcuts();

// Whether the command's combinations are offered to the menus before anything in the window.
bool isMenuFirst(VeskCommand command);

// Combinations offered to the menus before anything in the window sees them.
std::vector<std::pair<KeyCombo, VeskCommand>> menuFirstShortcuts();

// The change review's keys for the previous and next file (Ctrl+Up, Ctrl+Down); no command
// above takes them.
KeyCombo previousFileKey();
KeyCombo nextFileKey();

}  // namespace vesk_command
}  // namespace vesk

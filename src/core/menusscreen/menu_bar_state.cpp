/*
 * Words the two published counts as they stand at the call, leaving out those below 1, and
 * shortens a count for a badge.
 */
#include "core/menusscreen/menu_bar_state.h"

namespace vesk {

std::string MenuBarState::accessibilityText() const {
    std::string text = "Vesk";
    if (tasksAtWork.get() > 0) text += ", " + std::to_string(tasksAtWork.get()) + " at work";
    if (needsYou.get() > 0) {
        text += ", " + std::to_string(needsYou.get()) + (needsYou.get() == 1 ? " needs" : " need") + " you";
    }
    return text;
}

std::optional<std::string> MenuBarState::badgeLabel(int count) {
    // Negative counts end here too, as nullopt and not as an empty text.
    if (count < 1) return std::nullopt;
    if (count >= 100) return "99+";
    return std::to_string(count);
}

}  // namespace vesk

/*
 * Counts the tray's rows into two published numbers and words them for the menu and for
 * accessibility. The texts read the numbers when called, so they show what follow last set, and a
 * count of zero drops out together with its separator.
 */
#include "core/menus/menu_bar_state.h"

#include <algorithm>

#include "core/atwork/at_work_wording.h"

namespace vesk {

std::string MenuBarState::accessibilityText() const {
    std::string text = "Vesk";
    if (tasksAtWork.get() > 0) text += ", " + std::to_string(tasksAtWork.get()) + " at work";
    if (needsYou.get() > 0) {
        // Only the verb follows the count: "1 needs you", "2 need you".
        text += ", " + std::to_string(needsYou.get()) + (needsYou.get() == 1 ? " needs" : " need") + " you";
    }
    return text;
}

std::optional<std::string> MenuBarState::badgeLabel(int count) {
    if (count < 1) return std::nullopt;
    if (count >= 100) return "99+";
    return std::to_string(count);
}

// Counts the whole list again on each call and adds nothing to the earlier numbers, so an empty
// list sets both to 0.
void MenuBarState::follow(const std::vector<AtWorkRow>& rows) {
    auto atWork = std::count_if(rows.begin(), rows.end(), [](const AtWorkRow& row) { return row.state.isAtWork(); });
    auto waiting = std::count_if(rows.begin(), rows.end(),
                                 [](const AtWorkRow& row) { return row.state.kind == AtWorkRow::State::Kind::needsYou; });
    tasksAtWork.set(static_cast<int>(atWork));
    needsYou.set(static_cast<int>(waiting));
}

std::string MenuBarState::menuTitle() const {
    std::string text = "Tasks";
    if (tasksAtWork.get() > 0) text += " \u00B7 " + std::to_string(tasksAtWork.get()) + " at work";
    if (needsYou.get() > 0) {
        text += " \u00B7 " + std::to_string(needsYou.get()) + (needsYou.get() == 1 ? " needs" : " need") + " you";
    }
    return text;
}

std::string MenuBarState::itemTitle(const AtWorkRow& row, const Calendar& calendar) {
    std::string text = row.title;
    // A row without a project drops this part and its dot, leaving the title followed by the
    // status line.
    if (!row.projectName.empty()) text += " \u00B7 " + row.projectName;
    return text + " \u00B7 " + AtWorkRowView::statusLine(row, calendar);
}

}  // namespace vesk

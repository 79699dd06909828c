#pragma once
// Counts of agent tasks at work and waiting for the user, and the wording of the menu bar's task
// menu that shows them (and the tasks) whether or not the wall is shown.

#include <optional>
#include <string>

#include "core/atwork/at_work.h"
#include "core/base/published.h"
#include "core/wording/calendar.h"

namespace vesk {

class MenuBarState {
public:
    Published<int> tasksAtWork{0};
    Published<int> needsYou{0};

    // "Vesk, 2 at work, 1 needs you".
    std::string accessibilityText() const;
    // No badge below 1, "99+" from 100 on.
    static std::optional<std::string> badgeLabel(int count);

    // Counts of the tray's rows: at work (starting, running, quiet) and waiting for the user.
    void follow(const std::vector<AtWorkRow>& rows);
    // The task menu's title: "Tasks", "Tasks · 2 at work", "Tasks · 1 at work · 1 needs you".
    std::string menuTitle() const;
    // One task of the menu: the title, " · ", the destination, " · ", its status line.
    static std::string itemTitle(const AtWorkRow& row, const Calendar& calendar = Calendar::current());
};

}  // namespace vesk

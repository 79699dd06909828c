#pragma once
// Counts of agent tasks at work and waiting for the user, as a status indicator would show them.
// The desktop here has no menu-bar extra or dock badge; the counts and their wording stay for
// whatever shows them.

#include <optional>
#include <string>

#include "core/base/published.h"

namespace vesk {

class MenuBarState {
public:
    Published<int> tasksAtWork{0};
    Published<int> needsYou{0};

    // "Vesk, 2 at work, 1 needs you".
    std::string accessibilityText() const;
    // No badge below 1, "99+" from 100 on.
    static std::optional<std::string> badgeLabel(int count);
};

}  // namespace vesk

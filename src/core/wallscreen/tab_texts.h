#pragma once
// What a tab says wherever it is shown: its display title, its help text and the short sentence
// of its state that screen readers read after the title.

#include <optional>
#include <string>

#include "core/browser/browser_tab.h"

namespace vesk::tab_texts {

// "New tab" for a blank start tab, else the cleaned page title.
std::string title(const BrowserTab& tab);
// The raw title; an agent's tab adds a line naming who opened it.
std::string tooltip(const BrowserTab& tab);
// "Page stopped" or "Loading", the sound, "Asleep", "Changed since you looked" and who opened
// it, joined with ", "; empty when there is nothing to say.
std::string accessibilityState(const BrowserTab& tab, bool selected);
// The state sentence after an optional prefix ("Picked for a new group", "Pinned").
std::string accessibilityValue(const BrowserTab& tab, const std::optional<std::string>& prefix);

}  // namespace vesk::tab_texts

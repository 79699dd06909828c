/*
 * Holds the chosen tab layout as a published value and carries a new choice first to the open
 * windows and then to the preferences.
 */
#include "core/settingsscreen/tab_layout_setting.h"

#include "core/files/preferences.h"

namespace vesk {

TabLayoutSetting::TabLayoutSetting(Windows windows, Preferences* preferences)
    : windows_(std::move(windows)), preferences_(preferences) {
    if (storedLayout(preferences_) == TabLayout::horizontal) layout_.set(TabLayout::horizontal);
}

std::optional<TabLayout> TabLayoutSetting::storedLayout(const Preferences* preferences) {
    if (!preferences) return std::nullopt;
    auto raw = preferences->get<std::string>(kKey, "");
    if (raw == "vertical") return TabLayout::vertical;
    if (raw == "horizontal") return TabLayout::horizontal;
    return std::nullopt;
}

void TabLayoutSetting::setLayout(TabLayout layout) {
    // Choosing the current layout again touches neither windows nor preferences.
    if (layout == layout_.get()) return;
    layout_.set(layout);
    if (windows_) {
        for (const auto& window : windows_()) {
            // Windows already in this layout are not set again.
            if (window && window->tabLayout.get() != layout) window->setTabLayout(layout);
        }
    }
    if (preferences_) preferences_->set(kKey, rawValue(layout));
}

void TabLayoutSetting::reload() {
    auto stored = storedLayout(preferences_);
    // With no valid stored value the present layout stays; it does not return to vertical.
    if (stored) layout_.set(*stored);
}

}  // namespace vesk

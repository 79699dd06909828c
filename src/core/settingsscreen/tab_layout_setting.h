#pragma once
// The app-wide choice between vertical and horizontal tabs: choosing one applies it to every open
// normal window and stores it under "VeskTabLayout"; `reload` picks up a value a window wrote.

#include <functional>
#include <memory>
#include <vector>

#include "core/base/published.h"
#include "core/browser/browser_model.h"

namespace vesk {

class Preferences;

class TabLayoutSetting {
public:
    static constexpr const char* kKey = "VeskTabLayout";
    using Windows = std::function<std::vector<std::shared_ptr<BrowserModel>>()>;

    // Starts horizontal only when the preferences hold exactly "horizontal".
    TabLayoutSetting(Windows windows, Preferences* preferences);

    const Published<TabLayout>& layout() const { return layout_; }
    Published<TabLayout>& layout() { return layout_; }
    // Chooses a layout: every window that differs switches, and the choice is stored.
    void setLayout(TabLayout layout);
    // Shows the stored layout without touching the windows or the preference.
    void reload();

private:
    static std::optional<TabLayout> storedLayout(const Preferences* preferences);

    Windows windows_;
    Preferences* preferences_;
    Published<TabLayout> layout_{TabLayout::vertical};
};

}  // namespace vesk

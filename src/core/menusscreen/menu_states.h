#pragma once
// Values the menus draw from the key window: whether it is private, its compact flag, tab
// layout and split, and whether the reopen command would reopen a window or a tab. The application layer
// emits `keyWindowChanged` whenever a window becomes or stops being the key window.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sigc++/signal.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"

namespace vesk {

using KeyBrowser = std::function<std::shared_ptr<BrowserModel>()>;

struct KeyWindowEvents {
    sigc::signal<void()> keyWindowChanged;
};

class MemoryMenuState {
public:
    Published<bool> privateWindowIsKey{false};
    Published<bool> hasNewParts{false};

    void bind(KeyWindowEvents& events, std::function<bool()> isPrivateKey);

private:
    Subscriptions observations_;
};

// Follows one published value of the key window's model.
template <class T>
class KeyWindowFollower {
public:
    using Read = std::function<Published<T>&(BrowserModel&)>;

    explicit KeyWindowFollower(T initial, Read read) : value(std::move(initial)), read_(std::move(read)) {}

    Published<T> value;

    void bind(KeyWindowEvents& events, KeyBrowser keyBrowser) {
        keyBrowser_ = std::move(keyBrowser);
        windowObservation_.cut();
        windowObservation_ += events.keyWindowChanged.connect([this] { follow(); });
        follow();
    }

    void follow() {
        auto model = keyBrowser_ ? keyBrowser_() : nullptr;
        browserObservation_.cut();
        if (!model) return;
        Published<T>& source = read_(*model);
        std::weak_ptr<BrowserModel> weak = model;
        browserObservation_ += source.observe([this, weak, &source] {
            if (!weak.expired()) value.set(source.get());
        });
        value.set(source.get());
    }

private:
    Read read_;
    KeyBrowser keyBrowser_;
    Subscriptions windowObservation_;
    Subscriptions browserObservation_;
};

class CompactMenuState : public KeyWindowFollower<bool> {
public:
    CompactMenuState()
        : KeyWindowFollower(false, [](BrowserModel& model) -> Published<bool>& { return model.compact; }) {}
    Published<bool>& compact() { return value; }
};

class LayoutMenuState : public KeyWindowFollower<TabLayout> {
public:
    LayoutMenuState()
        : KeyWindowFollower(TabLayout::vertical,
                            [](BrowserModel& model) -> Published<TabLayout>& { return model.tabLayout; }) {}
    Published<TabLayout>& layout() { return value; }
};

// Whether the key window's selected tab is a side of a split: View > Split View's check.
class SplitMenuState : public KeyWindowFollower<bool> {
public:
    SplitMenuState()
        : KeyWindowFollower(false, [](BrowserModel& model) -> Published<bool>& { return model.showsSplit; }) {}
    Published<bool>& showsSplit() { return value; }
};

class ReopenMenuState {
public:
    Published<bool> reopensWindow{false};

    // The one rule for the menu title and the reopen command: a window only when it closed
    // strictly after the key window's newest closed tab.
    static bool reopensWindowRule(std::optional<Date> lastTab, std::optional<Date> lastWindow);

    // `lastClosedWindow` answers the newest closed window's time; `closedWindowsChanged` fires
    // when the registry's closed-window list changes.
    void bind(KeyWindowEvents& events, sigc::signal<void()>& closedWindowsChanged,
              std::function<std::optional<Date>()> lastClosedWindow, std::function<bool()> isPrivateKey,
              KeyBrowser keyBrowser);
    void follow();

private:
    void update();

    std::function<std::optional<Date>()> lastClosedWindow_;
    std::function<bool()> isPrivateKey_ = [] { return false; };
    KeyBrowser keyBrowser_;
    Subscriptions observations_;
    Subscriptions browserObservation_;
};

}  // namespace vesk

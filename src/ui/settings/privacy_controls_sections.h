#pragma once
// The Privacy pane's sections for HTTPS-Only Mode and for clearing data when Vesk quits, each
// bound to its preferences.

#include <utility>
#include <vector>

#include <gtkmm.h>

#include "core/base/lifetime.h"

namespace vesk {

class Preferences;

class PrivacyControlsSections : public Gtk::Box {
public:
    explicit PrivacyControlsSections(Preferences& preferences);

    Gtk::Switch& httpsOnly() { return *httpsOnly_; }
    Gtk::Switch& clearOnQuit() { return *clearOnQuit_; }
    // The kinds' switches, by kind.
    const std::vector<std::pair<int, Gtk::Switch*>>& kindSwitches() const { return kinds_; }
    Gtk::Switch& reopensTabs() { return *reopensTabs_; }

private:
    void follow();

    Preferences& preferences_;
    Gtk::Switch* httpsOnly_ = nullptr;
    Gtk::Switch* clearOnQuit_ = nullptr;
    std::vector<std::pair<int, Gtk::Switch*>> kinds_;
    Gtk::Switch* reopensTabs_ = nullptr;
    Subscriptions changes_;
    bool syncing_ = false;
};

}  // namespace vesk

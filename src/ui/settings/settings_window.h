#pragma once
// The settings window: a sidebar of panes beside a stack showing the chosen one. The chosen pane
// lives in "VeskSettingsPane": picking a pane writes it, and writing it from anywhere switches the
// window. The panes are made by their factories each time the window root builds its content.

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/listbox.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/settingsscreen/settings_pane.h"

namespace vesk {

class Preferences;
class VeskWindowRoot;

struct SettingsPaneEntry {
    SettingsPane pane;
    std::function<Gtk::Widget*()> make;  // a managed widget
};

class SettingsWindow : public Gtk::Window {
public:
    static constexpr int kPaneWidth = 640;

    SettingsWindow(std::vector<SettingsPaneEntry> panes, Preferences& preferences);
    ~SettingsWindow() override;

    // The pane shown: the stored one when the window has it, else General.
    SettingsPane shown() const { return shown_; }
    const std::vector<SettingsPaneEntry>& panes() const { return panes_; }
    Gtk::Widget* paneWidget(SettingsPane pane) const;
    Gtk::ListBox* sidebar() const { return sidebar_; }

private:
    Gtk::Widget* build();
    void follow();
    void tabsIntoPane();
    bool has(SettingsPane pane) const;

    std::vector<SettingsPaneEntry> panes_;
    Preferences& preferences_;
    VeskWindowRoot* root_ = nullptr;
    Gtk::ListBox* sidebar_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    SettingsPane shown_ = SettingsPane::general;
    bool selecting_ = false;
    Subscriptions stored_;
    Lifetime life_;
};

}  // namespace vesk

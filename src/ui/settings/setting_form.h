#pragma once
// The grouped form every settings pane is made of: titled sections of rows on paper cards, a
// `SettingNote` under a setting, and controls bound to a model value. Bindings let go when their
// widget is destroyed; a model change only moves the control, a user change only calls the setter.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <sigc++/signal.h>

namespace vesk {

// A small note under a setting: 12.5 pt (scaled) in ink3, wrapping as far as it needs.
Gtk::Label* settingNote(const std::string& text);

namespace setting_form {

// The form's styles, once: "vesk-settings-group", "-header", "-row", "-rule", "-footer" and the
// text classes; for panes that lay out their own groups.
void installStyles();
// A label of fixed text: no markup, no mnemonics.
Gtk::Label* text(const std::string& text, std::initializer_list<const char*> classes = {});
// A secondary line under a row's title, wrapping to the width it is given.
Gtk::Label* secondary(const std::string& text);
// Connects `slot` to `signal` until `owner` is destroyed; it runs only while `owner` is in a window.
void follow(Gtk::Widget& owner, sigc::signal<void()>& signal, std::function<void()> slot);
// `work`, which does nothing once `owner` is destroyed or deleted, or while it is out of a window.
std::function<void()> whileAlive(Gtk::Widget& owner, std::function<void()> work);
// Runs `work` from an idle while `owner` lives: for changes that rebuild the control's window.
void afterSignal(Gtk::Widget& owner, std::function<void()> work);

}  // namespace setting_form

class SettingsForm : public Gtk::ScrolledWindow {
public:
    SettingsForm();

    // A new section; empty texts leave out the header or the footer note.
    Gtk::Box& section(const std::string& header = "", const std::string& footer = "");
    Gtk::Box& content() { return column_; }

    // A row of its own (hairlines between rows of a section).
    static void add(Gtk::Box& section, Gtk::Widget& row);
    // Title with an optional note beneath on the leading side, `control` on the trailing side.
    static Gtk::Box& row(Gtk::Box& section, const std::string& title, const std::string& note, Gtk::Widget* control);
    static Gtk::Switch& toggle(Gtk::Box& section, const std::string& title, const std::string& note, bool on,
                               std::function<void(bool)> changed);
    // A picker; `changed` gets the chosen position.
    static Gtk::DropDown& picker(Gtk::Box& section, const std::string& title, const std::vector<std::string>& entries,
                                 int selected, std::function<void(int)> changed);
    // A group of radio buttons under its title; `changed` gets the chosen position.
    static std::vector<Gtk::CheckButton*> radios(Gtk::Box& section, const std::string& title,
                                                 const std::vector<std::string>& entries, int selected,
                                                 std::function<void(int)> changed);

private:
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 6};
};

// A section part rebuilt from scratch whenever one of its models changes (after the change's
// signal has returned), for lists whose rows come and go.
class LiveBox : public Gtk::Box {
public:
    using Build = std::function<void(Gtk::Box&)>;
    explicit LiveBox(Build build, Gtk::Orientation orientation = Gtk::Orientation::VERTICAL, int spacing = 0);
    void watch(sigc::signal<void()>& signal);
    void rebuild();

private:
    Build build_;
    bool pending_ = false;
};

namespace setting_form {

// The terminal commands whose Copy button reads "Copied" now.
using CopiedCommands = std::shared_ptr<std::set<std::string>>;
// A quiet "Copy" button: puts the whole command on the clipboard and reads "Copied" until 1.2 s
// after that press (an earlier press's reset still fires); `owner` rebuilds each way.
Gtk::Button* copyButton(const std::string& command, const CopiedCommands& copied, LiveBox& owner);

}  // namespace setting_form

}  // namespace vesk

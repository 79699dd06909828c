#pragma once
// Settings › General › Profiles: every profile with Open in Window, its desktop entry and Remove…
// (which asks first), New Profile…, and the note that agents, projects and threads are shared.
// The New Profile sheet, also reached from Vesk › Profiles, keeps the typed name and shows why a
// name was refused.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/profiles/profiles.h"

namespace vesk {

class SettingsForm;

class NewProfileSheet : public Gtk::Window {
public:
    NewProfileSheet(Profiles& profiles, std::function<void()> done);

    Gtk::Entry& name() { return name_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // Makes the profile and opens it in a window, or shows why not.
    void create();
    void cancel();

private:
    Profiles& profiles_;
    std::function<void()> done_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 14};
    Gtk::Entry name_;
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button cancel_;
    Gtk::Button create_;
    std::optional<std::string> problem_;
};

namespace profiles_section {

// The one New Profile sheet, over `parent` when given.
void askNewProfile(Profiles& profiles, Gtk::Window* parent);
NewProfileSheet* openSheet();

// "Remove the profile Work?"; `answer` gets true for Remove.
void confirmRemoval(const std::string& name, Gtk::Window* parent, std::function<void(bool)> answer);

void add(SettingsForm& form, Profiles& profiles);

}  // namespace profiles_section
}  // namespace vesk

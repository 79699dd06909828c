#pragma once
// The sheet that adds a search engine of the user's own or edits one: name, address with "%s"
// and keyword. Save keeps it open with the problem shown until the engine can be stored.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/search/user_engines.h"

namespace vesk {

class Preferences;

class SearchEngineSheet : public Gtk::Window {
public:
    // `engine` without an id adds a new engine.
    SearchEngineSheet(UserSearchEngine engine, Preferences& preferences, std::function<void()> done);

    Gtk::Entry& name() { return name_; }
    Gtk::Entry& address() { return address_; }
    Gtk::Entry& keyword() { return keyword_; }
    const std::optional<std::string>& problem() const { return problem_; }

    void save();
    void cancel();

private:
    void setProblem(std::optional<std::string> problem);

    UserSearchEngine engine_;
    Preferences& preferences_;
    std::function<void()> done_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 14};
    Gtk::Entry name_;
    Gtk::Entry address_;
    Gtk::Entry keyword_;
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button cancel_;
    Gtk::Button save_;
    std::optional<std::string> problem_;
};

}  // namespace vesk

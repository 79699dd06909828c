#pragma once
// The sheet that changes one saved login's account name and password. It loads the password
// through the manager (which may ask the device owner first) and closes itself through `done`.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/passwords/password_manager.h"

namespace vesk {

class PasswordEditSheet : public Gtk::Window {
public:
    PasswordEditSheet(const SavedLogin& login, PasswordManager& manager, std::function<void()> done);
    ~PasswordEditSheet() override;

    Gtk::Entry& username() { return username_; }
    Gtk::PasswordEntry& password() { return password_; }
    Gtk::Button& saveButton() { return save_; }
    bool loaded() const { return loaded_; }
    const std::optional<std::string>& problem() const { return problem_; }

    void save();
    void cancel();

private:
    void load();
    void refresh();
    void setProblem(std::optional<std::string> problem);

    SavedLogin login_;
    PasswordManager& manager_;
    std::function<void()> done_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 14};
    Gtk::Box form_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Entry username_;
    Gtk::PasswordEntry password_;
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button cancel_;
    Gtk::Button save_;
    bool loaded_ = false;
    bool asked_ = false;
    std::optional<std::string> problem_;
    Lifetime life_;
};

}  // namespace vesk

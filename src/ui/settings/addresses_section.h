#pragma once
// The Addresses section of the Passwords pane: the saved addresses with edit and delete, Add
// Address…, and the sheet that writes one. Every change goes through the address book.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/passwords/address_book.h"

namespace vesk {

class AddressEditSheet : public Gtk::Window {
public:
    // A new address when `address` has no id.
    AddressEditSheet(const SavedAddress& address, AddressBook& book, std::function<void()> done);
    ~AddressEditSheet() override;

    Gtk::Entry& entry(AddressPart part) { return entries_[static_cast<std::size_t>(part)]; }
    Gtk::Button& saveButton() { return save_; }
    const std::optional<std::string>& problem() const { return problem_; }
    void save();

private:
    void refresh();
    SavedAddress typed() const;

    SavedAddress address_;
    AddressBook& book_;
    std::function<void()> done_;
    std::array<Gtk::Entry, addressParts.size()> entries_;
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button cancel_;
    Gtk::Button save_;
    std::optional<std::string> problem_;
    Lifetime life_;
};

class AddressesSection : public Gtk::Box {
public:
    explicit AddressesSection(AddressBook& book);
    ~AddressesSection() override;

    AddressEditSheet* sheet() const { return sheet_; }
    // Opens the sheet for `address`, a new one when it has no id.
    void edit(const SavedAddress& address);
    void remove(const SavedAddress& address);

private:
    void rebuild();
    Gtk::Widget* row(const SavedAddress& address);

    AddressBook& book_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    AddressEditSheet* sheet_ = nullptr;
    Subscriptions observed_;
    Lifetime life_;
};

}  // namespace vesk

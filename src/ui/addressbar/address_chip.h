#pragma once
// The chip beside the address: the first visible fact as a glyph and a label; a click opens a
// popover with one section per fact. Escape in the window closes the popover (and goes no
// further); a click elsewhere closes it and still reaches what was clicked.

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "core/addressbar/address_chip_facts.h"

namespace vesk {

class AddressChip : public Gtk::Box {
public:
    AddressChip();
    ~AddressChip() override;

    // Shows the facts (none hides the chip) with at most `maxWidth` for the chip.
    void show(const std::vector<AddressChipFact>& facts, double maxWidth);
    void setOpen(bool open);
    bool isOpen() const { return popover_.get_visible(); }
    // Runs the press action of the first fact that has one.
    void pressAction();

    Gtk::Button& button() { return button_; }
    Gtk::Popover& popover() { return popover_; }

private:
    void watchWindow();
    Gtk::Widget* section(const AddressChipFact& fact);

    Gtk::Button button_;
    Gtk::Popover popover_;
    Gtk::Box sections_{Gtk::Orientation::VERTICAL, 0};
    std::vector<AddressChipFact> facts_;
    Gtk::Window* watched_ = nullptr;
    std::vector<Glib::RefPtr<Gtk::EventController>> windowControllers_;
};

}  // namespace vesk

#pragma once
// The chip beside the address: the first visible fact as a glyph and a label; a click opens a
// popover with one section per fact. Escape in the window closes the popover (and goes no
// further); a click elsewhere closes it and still reaches what was clicked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "core/addressbar/address_chip_facts.h"
#include "ui/design/fade.h"

namespace vesk {

class AddressChip : public Gtk::Box {
public:
    // A section an area draws for its kind of fact; `close` closes the popover. Nothing: the
    // plain sentence.
    using SectionMaker = std::function<Gtk::Widget*(const AddressChipFact& fact, std::function<void()> close)>;
    static void setSection(AddressChipFact::Kind kind, SectionMaker maker);

    AddressChip();
    ~AddressChip() override;

    // Shows the facts (none hides the chip) with at most `maxWidth` for the chip. Animated, a new
    // first fact fades in from 4 pt to the right and a chip going away fades out towards it.
    void show(const std::vector<AddressChipFact>& facts, double maxWidth, bool animated = true);
    // The chip's fade now, 0 to 1.
    double shownLevel() const { return shown_.level(VeskFade::now()); }
    void setOpen(bool open);
    bool isOpen() const { return popover_.get_visible(); }
    // Runs the press action of the first fact that has one.
    void pressAction();

    Gtk::Button& button() { return button_; }
    Gtk::Popover& popover() { return popover_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void watchWindow();
    void fadeTo(double level, bool animated);
    void build(const AddressChipFact& first, double maxWidth);
    Gtk::Widget* section(const AddressChipFact& fact);

    Gtk::Button button_;
    Gtk::Popover popover_;
    Gtk::Box sections_{Gtk::Orientation::VERTICAL, 0};
    std::vector<AddressChipFact> facts_;
    std::optional<std::string> key_;  // the first fact's kind and label; none while hidden
    VeskFade shown_;
    guint fadeTick_ = 0;
    Gtk::Window* watched_ = nullptr;
    std::vector<Glib::RefPtr<Gtk::EventController>> windowControllers_;
};

}  // namespace vesk

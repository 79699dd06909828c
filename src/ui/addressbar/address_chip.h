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
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include "core/addressbar/address_chip_facts.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "ui/design/counting_label.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

// The agent's section of the popover: its seal and the sentence of the card's agent banner,
// following the tab's mirrored agent tab and whether the task ended.
class AgentChipSection : public Gtk::Box {
public:
    AgentChipSection(TabPointer tab, SealPigment pigment);
    ~AgentChipSection() override;
    Gtk::Label& sentence() { return sentence_; }

private:
    void update();

    TabPointer tab_;
    Gtk::Label sentence_;
    Subscriptions connections_;
};

class AddressChip : public Gtk::Box {
public:
    // The popover's width, and how far below the chip's top it starts (with 2 more points).
    static constexpr int popoverWidth = 360, popoverOffset = 33;

    // A section an area draws for its kind of fact about the chip's `tab`; `close` closes the
    // popover. Nothing: the plain sentence.
    using SectionMaker =
        std::function<Gtk::Widget*(const AddressChipFact& fact, const TabPointer& tab, std::function<void()> close)>;
    static void setSection(AddressChipFact::Kind kind, SectionMaker maker);

    AddressChip();
    ~AddressChip() override;

    // The tab the chip speaks of: its sections are about this tab.
    void setTab(TabPointer tab) { tab_ = std::move(tab); }

    // Shows the facts (none hides the chip) with at most `maxWidth` for the chip. Animated, a chip
    // that comes fades in from 4 pt to the right, one going away fades out towards it, and the
    // label of a chip that stays counts to its new text.
    void show(const std::vector<AddressChipFact>& facts, double maxWidth, bool animated = true);
    // The chip's fade now, 0 to 1.
    double shownLevel() const { return shown_.level(VeskFade::now()); }
    // Opens with the summoning motion, closes with the dismissing one: a fade of the popover's content.
    void setOpen(bool open);
    bool isOpen() const { return motion_.open(); }
    const PopoverMotion& motion() const { return motion_; }
    // Runs the press action of the first fact that has one.
    void pressAction();

    Gtk::Button& button() { return button_; }
    Gtk::Popover& popover() { return popover_; }
    CountingLabel& label() { return label_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void watchWindow();
    void fadeTo(double level, bool animated);
    void build(const AddressChipFact& first, double maxWidth, bool animated);
    Gtk::Widget* section(const AddressChipFact& fact);

    Gtk::Button button_;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Widget* glyph_ = nullptr;
    std::optional<AddressChipFact::Glyph> glyphShown_;
    CountingLabel label_;
    Gtk::Box trailingEnd_;  // where the popover hangs from
    Gtk::Popover popover_;
    PopoverMotion motion_{popover_, {VeskMotion::summon, VeskMotion::dismiss}};
    Gtk::Box sections_{Gtk::Orientation::VERTICAL, 0};
    std::vector<AddressChipFact> facts_;
    TabPointer tab_;
    VeskFade shown_;
    FrameTick fadeTick_;
    Gtk::Window* watched_ = nullptr;
    std::vector<Glib::RefPtr<Gtk::EventController>> windowControllers_;
};

}  // namespace vesk

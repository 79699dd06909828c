/*
 * Draws the address chip and fills its popover from one list of facts. `show` keeps the list,
 * builds the glyph and label from the first fact, starts the fade and rebuilds a section for each
 * fact. The fade level lives in `shown_`: `fadeTo` sets it, a frame tick redraws while it moves,
 * and `snapshot_vfunc` turns it into opacity and offset. Controllers on the window, added once the
 * chip is realized, close the popover, so the destructor has to take them off again.
 */
#include "ui/addressbar/address_chip.h"

#include <algorithm>
#include <map>
#include <cmath>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "core/cardscreen/card_rules.h"
#include "core/seals/seal_assignment.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"

namespace vesk {
namespace {

// Makes a new managed widget at each call, so the chip and the popover's sections can show the
// same fact at different sizes. A seal's monogram comes from the glyph's name.
Gtk::Widget* glyph(const AddressChipFact::Glyph& glyph, double size) {
    if (glyph.type == AddressChipFact::Glyph::Type::symbol) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(symbols::iconName(glyph.name));
        image->set_pixel_size(static_cast<int>(size));
        accessibility::hide(*image);
        return image;
    }
    seal_view::Options options;
    options.monogram = seal_assignment::monogram(glyph.name, {});
    options.size = size;
    auto* seal = Gtk::make_managed<Seal>(glyph.pigment, options);
    seal->set_valign(Gtk::Align::CENTER);
    return seal;
}

}  // namespace

AddressChip::AddressChip() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
    add_css_class("vesk-address-chip");
    set_valign(Gtk::Align::CENTER);
    set_margin_end(6);
    button_.add_css_class("vesk-chip-button");
    button_.add_css_class("vesk-focusable");  // the design system's ring while it has the keyboard focus
    button_.set_focus_on_click(false);
    content_.set_margin_start(6);
    label_.add_css_class("vesk-chip-label");
    content_.append(label_);
    button_.set_child(content_);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button_.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Shows details", -1);
    button_.signal_clicked().connect([this] { setOpen(!isOpen()); });
    // The first fact's press action runs at press-down, before the click opens the popover.
    auto press = Gtk::GestureClick::create();
    press->set_button(GDK_BUTTON_PRIMARY);
    press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    press->signal_pressed().connect([this](int, double, double) {
        // With the popover open, the click that follows will close it, so the action is skipped.
        if (!isOpen()) pressAction();
    });
    button_.add_controller(press);
    append(button_);
    // The popover hangs from the chip's trailing end, which stays put as the label counts to a
    // new width: GTK centres it under that point, so half its width to the left and 35 points
    // below the chip's top.
    trailingEnd_.set_size_request(0, -1);
    // Zero width and no targeting: the box serves as an anchor and takes neither room nor clicks.
    trailingEnd_.set_can_target(false);
    append(trailingEnd_);
    popover_.add_css_class("vesk-chip-popover");
    popover_.set_parent(trailingEnd_);
    popover_.set_pointing_to(Gdk::Rectangle(0, 0, 1, 1));
    // The pointing rectangle is 1 high, so its lower edge is at 1; adding 33 + 2 - 1 = 34 gives
    // the 35 points. The horizontal offset is -360 / 2 = -180.
    popover_.set_offset(-popoverWidth / 2, popoverOffset + 2 - 1);
    // GTK's autohide would grab the input; the window's controllers close the popover instead, so
    // a click elsewhere still reaches its target.
    popover_.set_autohide(false);
    popover_.set_has_arrow(false);
    popover_.set_position(Gtk::PositionType::BOTTOM);
    // Its content is as wide as the popover leaves, however long a section's words.
    auto* fixedWidth = Gtk::make_managed<Fenced>(sections_);
    fixedWidth->set_layout_manager(WidthCap::create(popoverWidth - 28, true));
    fixedWidth->set_overflow(Gtk::Overflow::HIDDEN);
    popover_.set_child(*fixedWidth);
    sections_.set_size_request(popoverWidth - 28, -1);
    set_visible(false);
    signal_realize().connect([this] { watchWindow(); });
}

AddressChip::~AddressChip() {
    fadeTick_.stop();
    // The controllers' handlers hold `this`, and the window can outlive the chip.
    if (watched_) {
        for (auto& controller : windowControllers_) watched_->remove_controller(controller);
    }
    // A popover attached with set_parent is not removed by its parent's container code, so it has
    // to be detached by hand.
    popover_.unparent();
}

// Escape and clicks anywhere in the window, seen before their targets while the popover is open.
void AddressChip::watchWindow() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    // Realizing can happen more than once; for a window already watched, a second set of
    // controllers would handle each event twice.
    if (!window || window == watched_) return;
    watched_ = window;
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            // Returning false lets the key go on to its target; true below keeps Escape from the
            // address field and the page.
            if (keyval != GDK_KEY_Escape || !isOpen()) return false;
            setOpen(false);
            return true;
        },
        false);
    auto clicks = Gtk::GestureClick::create();
    // Button 0 means any mouse button, so a right click elsewhere closes the popover too.
    clicks->set_button(0);
    clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    clicks->signal_pressed().connect([this, window](int, double x, double y) {
        if (!isOpen()) return;
        double bx = 0, by = 0;
        // A press on the chip's own button is left to its click handler. Closing here would make
        // that handler find the popover closed and open it again.
        if (window->translate_coordinates(button_, x, y, bx, by) && button_.contains(bx, by)) return;
        setOpen(false);
    });
    window->add_controller(keys);
    window->add_controller(clicks);
    windowControllers_ = {keys, clicks};
}

void AddressChip::pressAction() {
    for (const AddressChipFact& fact : facts_) {
        if (!fact.onPress) continue;
        fact.onPress();
        return;
    }
}

void AddressChip::setOpen(bool open) { motion_.setOpen(open); }

// The glyph changes with the first fact; the label counts to its new text while the chip shows.
void AddressChip::build(const AddressChipFact& first, double maxWidth, bool animated) {
    // Removing the managed widget destroys it, so the pointer is cleared and the next block makes
    // a new one. An unchanged glyph keeps its widget.
    if (glyph_ && glyphShown_ != first.glyph) {
        content_.remove(*glyph_);
        glyph_ = nullptr;
    }
    if (!glyph_) {
        bool seal = first.glyph.type == AddressChipFact::Glyph::Type::seal;
        // A seal has a fixed size of 14, while a symbol follows the text scale.
        glyph_ = glyph(first.glyph, seal ? 14 : vesk_text_scale::pt(11));
        glyph_->set_size_request(seal ? 14 : 12, -1);
        content_.prepend(*glyph_);
        glyphShown_ = first.glyph;
    }
    auto room = AddressChipLabel::room(maxWidth, first.glyph.type);
    // Must be read before the visibility changes below: a label that was hidden has no shown text
    // to count from.
    bool counting = animated && label_.get_visible();
    label_.set_visible(room.has_value());
    if (room) label_.set(first.label, *room, counting);
    // Without room for a label the chip shrinks to its glyph with equal margins of 6; the tooltip
    // and accessible label still carry the words.
    content_.set_margin_end(room ? 8 : 6);
    button_.set_tooltip_text(first.label);
    accessibility::label(button_, first.label);
}

// Fades with `fadeIn` (the reduced motion, without the offset, under Reduce Motion); a chip that
// faded out is hidden.
void AddressChip::fadeTo(double level, bool animated) {
    std::optional<VeskAnimation> motion;
    if (animated) motion = VeskMotion::chosen(VeskMotion::fadeIn, DesignSystem::shared().reduceMotion());
    shown_.set(level, motion, VeskFade::now());
    queue_draw();
    // If nothing moves after the set, no tick is needed and the end state is applied at once.
    if (!shown_.moving(VeskFade::now())) {
        if (shown_.target() == 0) set_visible(false);
        return;
    }
    // A running tick reads `shown_` at each frame, so it follows the new target without being
    // restarted.
    if (fadeTick_.running()) return;
    fadeTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        if (shown_.moving(VeskFade::now())) return true;
        fadeTick_.stop();
        // The target is read at the end, not captured at the start: a chip called back while
        // fading out must stay visible.
        if (shown_.target() == 0) set_visible(false);
        return false;
    });
}

void AddressChip::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double level = shownLevel();
    if (level >= 1) return Gtk::Box::snapshot_vfunc(snapshot);
    if (level <= 0) return;
    GtkSnapshot* raw = snapshot->gobj();
    gtk_snapshot_save(raw);
    if (!DesignSystem::shared().reduceMotion()) {
        // At level 0.25 the chip is drawn 4 * 0.75 = 3 to the right with an opacity of 0.25.
        // Allocation is untouched, so neighbours don't move.
        graphene_point_t offset = GRAPHENE_POINT_INIT(static_cast<float>(4 * (1 - level)), 0.f);
        gtk_snapshot_translate(raw, &offset);
    }
    gtk_snapshot_push_opacity(raw, level);
    Gtk::Box::snapshot_vfunc(snapshot);
    // Pop and restore undo the push and save in reverse order; GTK needs them balanced.
    gtk_snapshot_pop(raw);
    gtk_snapshot_restore(raw);
}

void AddressChip::show(const std::vector<AddressChipFact>& facts, double maxWidth, bool animated) {
    // Kept for `pressAction`, which runs long after this call; an empty list leaves it nothing to
    // run.
    facts_ = facts;
    if (facts.empty()) {
        setOpen(false);
        // The old glyph, label and sections stay in place, so the chip still has something to draw
        // while it fades out.
        fadeTo(0, animated);
        return;
    }
    // Comes before set_visible and fadeTo, which change both things asked here. The label counts
    // just for a chip that is visible and not on its way out.
    build(facts.front(), maxWidth, animated && get_visible() && shown_.target() == 1);
    set_visible(true);
    fadeTo(1, animated);

    while (auto* child = sections_.get_first_child()) sections_.remove(*child);
    // Separators go between sections, so three facts give three sections and two lines.
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (i > 0) {
            auto* line = Gtk::make_managed<Gtk::Separator>();
            line->set_margin_top(10);
            line->set_margin_bottom(10);
            sections_.append(*line);
        }
        sections_.append(*section(facts[i]));
    }
}

static std::map<AddressChipFact::Kind, AddressChip::SectionMaker>& sectionMakers() {
    // Made on first use, so a maker can be registered before any chip exists. All chips share the
    // map.
    static std::map<AddressChipFact::Kind, AddressChip::SectionMaker> makers;
    return makers;
}

// A second maker for the same kind replaces the first.
void AddressChip::setSection(AddressChipFact::Kind kind, SectionMaker maker) { sectionMakers()[kind] = std::move(maker); }

// The section of a fact: the maker of its kind's area, else the chip's own.
Gtk::Widget* AddressChip::section(const AddressChipFact& fact) {
    if (auto maker = sectionMakers().find(fact.kind); maker != sectionMakers().end() && maker->second) {
        // A maker may return null to decline; the chip's own section is used then.
        if (auto* made = maker->second(fact, tab_, [this] { setOpen(false); })) return made;
    }
    // The agent's section dereferences its tab, so without one the fact falls through to the plain
    // sentence.
    if (fact.kind == AddressChipFact::Kind::agentOwner && tab_) return Gtk::make_managed<AgentChipSection>(tab_, fact.glyph.pigment);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*glyph(fact.glyph, 16));
    auto* text = Gtk::make_managed<Gtk::Label>(fact.label);
    text->set_wrap(true);
    text->set_xalign(0);
    text->add_css_class("vesk-chip-sentence");
    row->append(*text);
    return row;
}

// `tab` must not be null. The parameter has been moved from when the body runs, so the body reads
// `tab_`.
AgentChipSection::AgentChipSection(TabPointer tab, SealPigment pigment)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), tab_(std::move(tab)) {
    AddressChipFact::Glyph seal{AddressChipFact::Glyph::Type::seal, tab_->agentOwner.value_or(""), pigment};
    auto* mark = glyph(seal, 16);
    mark->set_valign(Gtk::Align::START);
    sentence_.add_css_class("vesk-chip-sentence");
    sentence_.set_wrap(true);
    sentence_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    sentence_.set_xalign(0);
    sentence_.set_hexpand(true);
    // The seal's bottom sits 3 pt below the sentence's first baseline.
    auto probe = sentence_.create_pango_layout("A");
    probe->set_font_description(vesk_font::system(12.5));
    int offset = probe->get_baseline() / PANGO_SCALE + 3 - 16;
    // A baseline at 15 gives 15 + 3 - 16 = 2 and moves the seal down by 2. A baseline at 12 gives
    // -1; margins can't be negative, so the sentence moves down by 1 instead.
    offset >= 0 ? mark->set_margin_top(offset) : sentence_.set_margin_top(-offset);
    append(*mark);
    append(sentence_);
    connections_ += tab_->agentTab.observe([this] { update(); });
    connections_ += tab_->agentTaskEnded.observe([this] { update(); });
    update();
}

AgentChipSection::~AgentChipSection() {
    // The observers call `update` on this widget, so they are cut before its members go.
    connections_.cut();
}

void AgentChipSection::update() {
    // The drawn markup and the spoken text come from the same runs, so they can't drift apart. The
    // ink is looked up at each update.
    auto runs = card_rules::agentBannerSentence(*tab_);
    std::string ink = css::colour(vesk_color::value(VeskColor::Token::ink, DesignSystem::shared().appearance()));
    sentence_.set_markup(card_rules::markup(runs, ink));
    accessibility::label(sentence_, card_rules::plainText(runs));
}

}  // namespace vesk

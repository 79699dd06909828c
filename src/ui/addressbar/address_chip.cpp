#include "ui/addressbar/address_chip.h"

#include <map>

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "core/seals/seal_assignment.h"
#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"

namespace vesk {
namespace {

Gtk::Widget* glyph(const AddressChipFact::Glyph& glyph, double size) {
    if (glyph.type == AddressChipFact::Glyph::Type::symbol) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(symbols::iconName(glyph.name));
        image->set_pixel_size(static_cast<int>(size));
        return image;
    }
    auto* seal = Gtk::make_managed<Gtk::DrawingArea>();
    seal->set_content_width(static_cast<int>(size));
    seal->set_content_height(static_cast<int>(size));
    seal->set_valign(Gtk::Align::CENTER);
    seal->set_draw_func([glyph, size](const Cairo::RefPtr<Cairo::Context>& cairo, int, int) {
        seal_view::Options options;
        options.monogram = seal_assignment::monogram(glyph.name, {});
        options.size = size;
        seal_view::draw(cairo->cobj(), glyph.pigment, options, DesignSystem::shared().appearance());
    });
    return seal;
}

}  // namespace

AddressChip::AddressChip() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
    add_css_class("vesk-address-chip");
    set_valign(Gtk::Align::CENTER);
    set_margin_end(6);
    button_.add_css_class("vesk-chip-button");
    button_.set_focus_on_click(false);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button_.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Shows details", -1);
    button_.signal_clicked().connect([this] { setOpen(!isOpen()); });
    append(button_);
    popover_.add_css_class("vesk-chip-popover");
    popover_.set_parent(button_);
    popover_.set_autohide(false);
    popover_.set_has_arrow(false);
    popover_.set_position(Gtk::PositionType::BOTTOM);
    popover_.set_child(sections_);
    sections_.set_size_request(360 - 28, -1);
    set_visible(false);
    signal_realize().connect([this] { watchWindow(); });
}

AddressChip::~AddressChip() {
    if (watched_) {
        for (auto& controller : windowControllers_) watched_->remove_controller(controller);
    }
    popover_.unparent();
}

// Escape and clicks anywhere in the window, seen before their targets while the popover is open.
void AddressChip::watchWindow() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window || window == watched_) return;
    watched_ = window;
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape || !isOpen()) return false;
            setOpen(false);
            return true;
        },
        false);
    auto clicks = Gtk::GestureClick::create();
    clicks->set_button(0);
    clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    clicks->signal_pressed().connect([this, window](int, double x, double y) {
        if (!isOpen()) return;
        double bx = 0, by = 0;
        if (window->translate_coordinates(button_, x, y, bx, by) && button_.contains(bx, by)) return;
        setOpen(false);
    });
    window->add_controller(keys);
    window->add_controller(clicks);
    windowControllers_ = {keys, clicks};
}

void AddressChip::setOpen(bool open) {
    if (open == isOpen()) return;
    if (open) popover_.popup(); else popover_.popdown();
}

void AddressChip::show(const std::vector<AddressChipFact>& facts, double maxWidth) {
    facts_ = facts;
    set_visible(!facts.empty());
    if (facts.empty()) {
        setOpen(false);
        return;
    }
    const AddressChipFact& first = facts.front();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    content->set_margin_start(6);
    bool seal = first.glyph.type == AddressChipFact::Glyph::Type::seal;
    content->append(*glyph(first.glyph, seal ? 14 : 11));
    auto room = AddressChipLabel::room(maxWidth, first.glyph.type);
    if (room) {
        auto* label = Gtk::make_managed<Gtk::Label>(first.label);
        label->add_css_class("vesk-chip-label");
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_max_width_chars(static_cast<int>(*room / 6.5));
        content->append(*label);
    }
    content->set_margin_end(room ? 8 : 6);
    button_.set_child(*content);
    button_.set_tooltip_text(first.label);
    accessibility::label(button_, first.label);

    while (auto* child = sections_.get_first_child()) sections_.remove(*child);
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
    static std::map<AddressChipFact::Kind, AddressChip::SectionMaker> makers;
    return makers;
}

void AddressChip::setSection(AddressChipFact::Kind kind, SectionMaker maker) { sectionMakers()[kind] = std::move(maker); }

// The section of a fact; each area's own section view joins here as it lands.
Gtk::Widget* AddressChip::section(const AddressChipFact& fact) {
    if (auto maker = sectionMakers().find(fact.kind); maker != sectionMakers().end() && maker->second) {
        if (auto* made = maker->second(fact, [this] { setOpen(false); })) return made;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*glyph(fact.glyph, 16));
    std::string sentence = fact.kind == AddressChipFact::Kind::agentOwner
                               ? fact.label + " is using this tab to answer your question"
                               : fact.label;
    auto* text = Gtk::make_managed<Gtk::Label>(sentence);
    text->set_wrap(true);
    text->set_xalign(0);
    text->add_css_class("vesk-ink2");
    row->append(*text);
    return row;
}

}  // namespace vesk

#include "ui/changes/change_parts.h"

#include <cmath>

#include <gtkmm/label.h>

#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk::change_parts {

Gtk::Image* symbol(const std::string& name, double size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    setSymbol(*image, name, size);
    return image;
}

void setSymbol(Gtk::Image& image, const std::string& name, double size) {
    image.set_from_icon_name(symbols::iconName(name));
    image.set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(size))));
}

Gtk::Box* counts(std::int64_t additions, std::int64_t deletions, bool struck, int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    box->add_css_class("vesk-change-counts");
    box->set_valign(Gtk::Align::CENTER);
    Pango::AttrList attributes;
    if (struck) {
        const VeskRGBA ink3 = VeskColor{VeskColor::Token::ink3}.resolved(DesignSystem::shared().appearance());
        auto strike = Pango::Attribute::create_attr_strikethrough(true);
        attributes.insert(strike);
        auto colour = Pango::Attribute::create_attr_strikethrough_color(
            static_cast<guint16>(ink3.red * 65535), static_cast<guint16>(ink3.green * 65535),
            static_cast<guint16>(ink3.blue * 65535));
        attributes.insert(colour);
    }
    for (auto [text, style] : {std::pair{"+" + std::to_string(additions), "vesk-add-ink"},
                               std::pair{"\u2212" + std::to_string(deletions), "vesk-del-ink"}}) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->add_css_class(style);
        label->set_attributes(attributes);
        box->append(*label);
    }
    return box;
}

}  // namespace vesk::change_parts

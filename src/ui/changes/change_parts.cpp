/*
 * Builds small managed widgets for showing changes, which the container they are added to comes to
 * own; symbol() goes through setSymbol(), so an icon swapped later is sized by the same rule.
 */
#include "ui/changes/change_parts.h"

#include <cmath>

#include <gtkmm/label.h>

#include "ui/design/css_text.h"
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
    // lround rounds a half away from zero, so a scaled size of 12.5 gives 13 pixels where the cast
    // alone would cut it to 12.
    image.set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(size))));
}

Gtk::Box* counts(std::int64_t additions, std::int64_t deletions, bool struck, int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    box->add_css_class("vesk-change-counts");
    box->set_valign(Gtk::Align::CENTER);
    for (auto [text, style] : {std::pair{"+" + std::to_string(additions), "vesk-add-ink"},
                               std::pair{"\u2212" + std::to_string(deletions), "vesk-del-ink"}}) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->add_css_class(style);
        if (struck) {
            const VeskRGBA ink3 = VeskColor{VeskColor::Token::ink3}.resolved(DesignSystem::shared().appearance());
            // set_markup parses its input, so the text is escaped here; the plain branch shows it
            // as it is.
            label->set_markup("<span strikethrough=\"true\" strikethrough_color=\"" + css::colour(ink3) + "\">" +
                              Glib::Markup::escape_text(text) + "</span>");
        } else {
            label->set_text(text);
        }
        box->append(*label);
    }
    return box;
}

}  // namespace vesk::change_parts

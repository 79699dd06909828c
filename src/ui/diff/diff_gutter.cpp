/*
 * Paints one diff row straight into a GTK snapshot, in two passes that callers run in order:
 * paintTint lays the background and change bar, then paintGutter puts line numbers and sign on
 * top. Both take everything from the Row and the appearance passed in and keep no state between
 * calls, so one row can be repainted at any position. Colours are resolved from tokens on each
 * call, which lets a changed appearance show at the next paint.
 */
#include "ui/diff/diff_gutter.h"

#include <gdkmm/rgba.h>
#include <pangomm/layout.h>

#include "ui/design/text_scale.h"

namespace vesk::diff_gutter {
namespace {

using Token = VeskColor::Token;
using Kind = DiffLine::Kind;

Gdk::RGBA rgba(Token token, const VeskAppearance& appearance) {
    VeskRGBA colour = VeskColor{token}.resolved(appearance);
    return Gdk::RGBA(colour.red, colour.green, colour.blue, colour.alpha);
}

void fill(GtkSnapshot* snapshot, Token token, const VeskAppearance& appearance, double x, double y, double width,
          double height) {
    const Gdk::RGBA colour = rgba(token, appearance);
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                                static_cast<float>(height));
    gtk_snapshot_append_color(snapshot, colour.gobj(), &bounds);
}

Glib::RefPtr<Pango::Layout> layout(Gtk::Widget& widget, const std::string& text, const Pango::FontDescription& font,
                                   bool tabularDigits) {
    auto made = widget.create_pango_layout(text);
    made->set_font_description(font);
    if (tabularDigits) {
        Pango::AttrList attributes;
        // The "tnum" font feature gives the digits one shared width, so numbers in neighbouring
        // rows line up digit under digit.
        auto features = Pango::Attribute::create_attr_font_features("tnum");
        attributes.insert(features);
        made->set_attributes(attributes);
    }
    return made;
}

// Draws a layout from `x`, centred vertically in the row.
void text(GtkSnapshot* snapshot, const Glib::RefPtr<Pango::Layout>& layout, double x, double y,
          double height, const Gdk::RGBA& colour) {
    int width = 0, textHeight = 0;
    layout->get_pixel_size(width, textHeight);
    // The translation moves the origin for whatever is drawn next, so it is undone by the restore
    // below. Text 12 high in a row of 18 starts 3 below y.
    gtk_snapshot_save(snapshot);
    graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y + (height - textHeight) / 2));
    gtk_snapshot_translate(snapshot, &at);
    gtk_snapshot_append_layout(snapshot, layout->gobj(), colour.gobj());
    gtk_snapshot_restore(snapshot);
}

}  // namespace

void paintTint(GtkSnapshot* snapshot, const Row& row, double y, double height, double width,
               const VeskAppearance& appearance) {
    // A row without a kind is a hunk header. Context and note rows match no branch and keep the
    // background already behind them.
    if (!row.kind) {
        fill(snapshot, Token::paperSunk, appearance, 0, y, width, height);
    } else if (*row.kind == Kind::added) {
        fill(snapshot, Token::addBg, appearance, 0, y, width, height);
        fill(snapshot, Token::addBar, appearance, 0, y, 2, height);
    } else if (*row.kind == Kind::removed) {
        fill(snapshot, Token::delBg, appearance, 0, y, width, height);
        fill(snapshot, Token::delBar, appearance, 0, y, 2, height);
    }
}

void paintGutter(GtkSnapshot* snapshot, Gtk::Widget& widget, const Row& row, double y,
                 double height, const VeskAppearance& appearance) {
    if (!row.kind) return;
    const bool changed = *row.kind == Kind::added || *row.kind == Kind::removed;
    const Gdk::RGBA numberInk = rgba(changed ? Token::ink2 : Token::ink3, appearance);
    const Pango::FontDescription numbers = vesk_font::system(10);
    // Right-aligns a number by subtracting its measured width: one 18 wide that ends at 21 is
    // drawn from x = 3. An absent number leaves its column blank, as for the old side of an added
    // line.
    auto number = [&](std::optional<std::int64_t> value, double right) {
        if (!value) return;
        auto shown = layout(widget, std::to_string(*value), numbers, true);
        int width = 0, ignored = 0;
        shown->get_pixel_size(width, ignored);
        text(snapshot, shown, right - width, y, height, numberInk);
    };
    number(row.oldNumber, 21);
    number(row.newNumber, 47);
    if (!changed) return;
    Pango::FontDescription mono("monospace");
    // Pango takes absolute sizes in its own units, PANGO_SCALE to one device unit.
    mono.set_absolute_size(vesk_text_scale::pt(11) * PANGO_SCALE);
    auto sign = layout(widget, *row.kind == Kind::added ? "+" : "\u2212", mono, false);
    int width = 0, ignored = 0;
    sign->get_pixel_size(width, ignored);
    // A sign 6 wide starts at 52 + (14 - 6) / 2 = 56.
    text(snapshot, sign, 52 + (14 - width) / 2.0, y, height,
         rgba(*row.kind == Kind::added ? Token::addInk : Token::delInk, appearance));
}

}  // namespace vesk::diff_gutter

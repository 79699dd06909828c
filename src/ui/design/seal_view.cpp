#include "ui/design/seal_view.h"

#include <cmath>

#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include "core/text/graphemes.h"
#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace seal_view {
namespace {

struct SizeRow {
    double side, radius, one, two;
};
constexpr SizeRow kSizes[] = {{14, 4, 8.5, 7.5},     {16, 4.5, 9.5, 8.5}, {18, 5, 10.5, 9.5},
                              {22, 6, 12.5, 11.5},   {28, 7.5, 15.5, 14}, {36, 9.5, 19, 17}};

const SizeRow* row(double size) {
    for (const auto& each : kSizes) {
        if (each.side == size) return &each;
    }
    return nullptr;
}

void setSource(cairo_t* cairo, const VeskRGBA& c) { cairo_set_source_rgba(cairo, c.red, c.green, c.blue, c.alpha); }

void roundedRect(cairo_t* cairo, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cairo, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cairo, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cairo, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

void circle(cairo_t* cairo, double cx, double cy, double r) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, cx, cy, r, 0, 2 * M_PI);
}

void monogram(cairo_t* cairo, const std::string& text, double size) {
    if (text.empty()) return;
    const int characters = static_cast<int>(graphemes::count(text));
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    pango_font_description_set_absolute_size(font, monogramSize(size, characters) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (characters >= 2) {
        PangoAttrList* attributes = pango_attr_list_new();
        double tracking = -0.04 * monogramSize(size, 2);
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(tracking * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cairo_move_to(cairo, (size - logical.width) / 2.0, (size - logical.height) / 2.0);
    setSource(cairo, seal_pigment::monogramInk());
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

void badge(cairo_t* cairo, double cx, double cy, bool failed, const VeskRGBA& surface) {
    setSource(cairo, surface);
    circle(cairo, cx, cy, 8);
    cairo_fill(cairo);
    setSource(cairo, VeskRGBA::hex(failed ? 0xB83A4B : 0x2F8A60));
    circle(cairo, cx, cy, 6);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    if (!failed) {
        cairo_set_line_width(cairo, 1.6);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cairo, cx - 6 + 3.2, cy - 6 + 6.2);
        cairo_line_to(cairo, cx - 6 + 5, cy - 6 + 8);
        cairo_line_to(cairo, cx - 6 + 8.8, cy - 6 + 4);
        cairo_stroke(cairo);
        return;
    }
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif bold");
    pango_font_description_set_absolute_size(font, 9 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "!", -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_move_to(cairo, cx - logical.width / 2.0, cy - logical.height / 2.0);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

}  // namespace

double cornerRadius(double size) {
    const SizeRow* found = row(size);
    return found ? found->radius : 0.27 * size;
}

double monogramSize(double size, int characters) {
    const SizeRow* found = row(size);
    if (characters >= 2) return found ? found->two : 0.48 * size;
    return found ? found->one : 0.55 * size;
}

void draw(cairo_t* cairo, SealPigment pigment, const Options& options, const VeskAppearance& appearance) {
    const double s = options.size, r = cornerRadius(s);
    cairo_save(cairo);
    if (options.onWall) {
        setSource(cairo, vesk_color::value(VeskColor::Token::sealRing, appearance));
        roundedRect(cairo, -1, -1, s + 2, s + 2, r + 1);
        cairo_fill(cairo);
    }
    roundedRect(cairo, 0, 0, s, s, r);
    setSource(cairo, seal_pigment::rgba(pigment));
    cairo_fill_preserve(cairo);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.14);
    cairo_pattern_add_color_stop_rgba(sheen, 0.55, 1, 1, 1, 0);
    cairo_set_source(cairo, sheen);
    cairo_fill(cairo);
    cairo_pattern_destroy(sheen);
    monogram(cairo, options.monogram, s);
    // Edge inside the shape, then the one-point highlight along the top.
    roundedRect(cairo, 0.25, 0.25, s - 0.5, s - 0.5, std::max(r - 0.25, 0.0));
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.18);
    cairo_set_line_width(cairo, 0.5);
    cairo_stroke(cairo);
    cairo_save(cairo);
    cairo_rectangle(cairo, 0, 0, s, 1);
    cairo_clip(cairo);
    roundedRect(cairo, 0, 0, s, s, r);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.14);
    cairo_fill(cairo);
    cairo_restore(cairo);

    const VeskRGBA surface = options.surface.resolved(appearance);
    if (options.state == SealState::needsYou) {
        const double cx = s - 1.5, cy = 1.5;
        setSource(cairo, surface);
        circle(cairo, cx, cy, 6.5);
        cairo_fill(cairo);
        setSource(cairo, options.onWall ? VeskRGBA::hex(0xE0664A) : vesk_color::value(VeskColor::Token::needsYou, appearance));
        circle(cairo, cx, cy, 4.5);
        cairo_fill(cairo);
    }
    if (options.state == SealState::done || options.state == SealState::failed) {
        badge(cairo, s - 2, s - 2, options.state == SealState::failed, surface);
    }
    cairo_restore(cairo);
}

}  // namespace seal_view

Seal::Seal(SealPigment pigment, seal_view::Options options) : pigment_(pigment), options_(std::move(options)) {
    accessibility::hide(*this);
    set_overflow(Gtk::Overflow::VISIBLE);
}

void Seal::setState(SealState state) {
    options_.state = state;
    queue_draw();
}

void Seal::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                         int& naturalBaseline) const {
    minimum = natural = static_cast<int>(std::ceil(options_.size));
    minimumBaseline = naturalBaseline = -1;
}

void Seal::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int margin = 8;
    auto cairo = snapshot->append_cairo(
        Gdk::Rectangle(-margin, -margin, get_width() + 2 * margin, get_height() + 2 * margin));
    seal_view::draw(cairo->cobj(), pigment_, options_, VeskWindowRoot::appearanceOf(*this));
}

}  // namespace vesk

/*
 * Draws the brand mark with Cairo in two forms: a coloured widget, and a one-colour mask for the
 * menu bar that can also carry a task count and a badge. Both take the glyph outline and the dot's
 * place from logo_geometry, fill the glyph first and the dot second, and differ in the cut they
 * ask for. The widget's snapshot only centres the static draw, which needs no widget and so works
 * on a bare Cairo context. The menu-bar renderer measures its text before it creates the surface,
 * because the image's width depends on it, and the returned image owns that surface.
 */
#include "ui/brand/vesk_mark.h"

#include <cmath>

#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include "ui/brand/logo_geometry.h"
#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace {

using logo_geometry::Cut;
using logo_geometry::Rect;

// Width over height, about 1.414: a mark 100 points high is about 141.4 wide. Both cuts drawn by
// VeskMark use it for their frame.
constexpr double kDisplayAspect = 175 / 123.7437;

void setSource(cairo_t* cairo, const VeskRGBA& c) { cairo_set_source_rgba(cairo, c.red, c.green, c.blue, c.alpha); }

// The circle's diameter is the rectangle's width; the height only helps to centre it. The new
// sub-path keeps Cairo from joining the arc to whatever point came before.
void appendDot(cairo_t* cairo, const Rect& dot) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, dot.x + dot.width / 2, dot.y + dot.height / 2, dot.width / 2, 0, 2 * M_PI);
    cairo_close_path(cairo);
}

}  // namespace

namespace vesk_brand_palette {
VeskRGBA leaf(bool dark) { return VeskRGBA::hex(dark ? 0x6AAFAB : 0x4A9190); }
VeskRGBA dot(bool dark) { return VeskRGBA::hex(dark ? 0x7FBCD0 : 0x5C9FB0); }
std::array<VeskRGBA, 3> leafStops(bool dark) {
    return {VeskRGBA::hex(dark ? 0xA9D6CD : 0x8DC0B7), leaf(dark), VeskRGBA::hex(dark ? 0x45898B : 0x2F6F73)};
}
}  // namespace vesk_brand_palette

VeskMark::VeskMark(double size, std::optional<VeskRGBA> ink, std::optional<VeskRGBA> dot)
    : size_(size), ink_(ink), dot_(dot) {
    accessibility::label(*this, "Vesk");
}

double VeskMark::widthFor(double size) { return size * kDisplayAspect; }

void VeskMark::draw(cairo_t* cairo, double size, bool dark, std::optional<VeskRGBA> ink, std::optional<VeskRGBA> dot) {
    // A size of exactly 48 already gets the display cut; 47 gets the small one.
    const Cut cut = size >= 48 ? Cut::display : Cut::small;
    const Rect frame{0, 0, widthFor(size), size};
    cairo_save(cairo);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(cairo);
    logo_geometry::appendGlyph(cairo, frame, cut);
    if (ink) {
        setSource(cairo, *ink);
    } else {
        // Leaf glass: the stops run diagonally across the glyph's own bounds.
        Rect leaf = logo_geometry::glyphBounds(frame, cut);
        cairo_pattern_t* glass = cairo_pattern_create_linear(leaf.x, leaf.y, leaf.x + leaf.width, leaf.y + leaf.height);
        auto stops = vesk_brand_palette::leafStops(dark);
        for (int i = 0; i < 3; ++i) {
            // Dividing by 2.0 gives offsets 0, 0.5 and 1; integer division would put the first two
            // stops both at 0.
            cairo_pattern_add_color_stop_rgb(glass, i / 2.0, stops[i].red, stops[i].green, stops[i].blue);
        }
        cairo_set_source(cairo, glass);
        // The context holds its own reference to the pattern by now, so this one can go before the
        // fill.
        cairo_pattern_destroy(glass);
    }
    cairo_fill(cairo);
    // The fill above cleared the path, so the dot is filled alone and in its own colour. An `ink`
    // does not reach it: without `dot` it keeps the palette colour.
    appendDot(cairo, logo_geometry::dotRect(frame, cut));
    setSource(cairo, dot.value_or(vesk_brand_palette::dot(dark)));
    cairo_fill(cairo);
    cairo_restore(cairo);
}

// Rounds up so that the mark is not cut off: at size 20 the width 28.28 asks for 29.
int VeskMark::length(Gtk::Orientation orientation) const {
    double extent = orientation == Gtk::Orientation::HORIZONTAL ? widthFor(size_) : size_;
    return static_cast<int>(std::ceil(extent));
}

void VeskMark::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double width = get_width(), height = get_height();
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, static_cast<int>(width), static_cast<int>(height)));
    cairo->translate((width - widthFor(size_)) / 2, (height - size_) / 2);
    draw(cairo->cobj(), size_, VeskWindowRoot::appearanceOf(*this).dark, ink_, dot_);
}

namespace vesk_brand {
namespace {

// The layout stays null for empty text; otherwise whoever receives the struct must unref it.
struct Text {
    PangoLayout* layout = nullptr;
    double width = 0, height = 0;
};

Text measured(cairo_t* cairo, const std::string& text, double points) {
    Text out;
    if (text.empty()) return out;
    out.layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    // An absolute size is in device units, so the font resolution setting does not scale the text
    // away from the fixed 18-point image.
    pango_font_description_set_absolute_size(font, points * PANGO_SCALE);
    pango_layout_set_font_description(out.layout, font);
    pango_font_description_free(font);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
    pango_layout_set_attributes(out.layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(out.layout, text.c_str(), -1);
    PangoRectangle logical;
    pango_layout_get_extents(out.layout, nullptr, &logical);
    out.width = logical.width / double(PANGO_SCALE);
    out.height = logical.height / double(PANGO_SCALE);
    return out;
}

// Two half circles, the right one from top to bottom and the left one back up; Cairo adds the
// straight edges between them. The width must be at least the height, or the halves overlap.
void capsule(cairo_t* cairo, double x, double y, double width, double height) {
    double r = height / 2;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + width - r, y + r, r, -M_PI / 2, M_PI / 2);
    cairo_arc(cairo, x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

// Speaks the true count even where the image shows "99+"; a count of 1 with a need gives "Vesk, 1
// task at work, something needs you".
std::string description(int count, bool needsYou) {
    std::string out = "Vesk";
    if (count > 0) out += ", " + std::to_string(count) + (count == 1 ? " task" : " tasks") + " at work";
    if (needsYou) out += ", something needs you";
    return out;
}

}  // namespace

// Clearing the source's pointer leaves one owner, so the surface is destroyed once.
MenuBarImage::MenuBarImage(MenuBarImage&& other) noexcept
    : surface(other.surface), width(other.width), height(other.height), description(std::move(other.description)) {
    other.surface = nullptr;
}

MenuBarImage::~MenuBarImage() {
    if (surface) cairo_surface_destroy(surface);
}

MenuBarImage menuBarImage(int count, bool needsYou, int scale) {
    const std::string text = count < 1 ? "" : count <= 99 ? std::to_string(count) : "99+";
    // Text is measured on a scratch surface before the image's width is known.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    Text t = measured(measure, text, needsYou ? 11 : 12);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    const double glyphWidth = logo_geometry::box(Cut::menu).width;
    // A text 9.3 wide gives 10 + 7 = 17. The floor of 12 equals the capsule's height, so one
    // narrow digit still gets a full round shape; 8 is the diameter of the badge without a number.
    const double badge = text.empty() ? 8 : std::max(std::ceil(t.width) + 7, 12.0);
    MenuBarImage image;
    // The badge starts 2.5 past the glyph box (x0 + 3.5 below, with x0 one less than the glyph's
    // width), so the sum leaves one point free at its right end.
    if (needsYou) image.width = static_cast<int>(std::ceil(badge + 2.5 + 1 + glyphWidth));
    else image.width = static_cast<int>(text.empty() ? std::ceil(glyphWidth) : std::ceil(std::ceil(t.width) + 3 + 1 + glyphWidth));
    image.description = description(count, needsYou);
    // The surface is in pixels while image.width and image.height stay in points: at scale 2 the
    // 18 points become 36 rows.
    image.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, image.width * scale, image.height * scale);
    cairo_t* cairo = cairo_create(image.surface);
    cairo_scale(cairo, scale, scale);
    cairo_set_source_rgba(cairo, 0, 0, 0, 1);

    logo_geometry::appendGlyph(cairo, logo_geometry::box(Cut::menu), Cut::menu);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cairo);
    Rect dot = logo_geometry::dotRect(logo_geometry::box(Cut::menu), Cut::menu);
    appendDot(cairo, dot);
    if (count < 1) {
        // A second circle, inset by 1.25 on each side, turns the dot into a ring 1.25 thick: under
        // the even-odd rule the area inside both circles stays empty.
        appendDot(cairo, {dot.x + 1.25, dot.y + 1.25, dot.width - 2.5, dot.height - 2.5});
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_fill(cairo);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);

    const double x0 = glyphWidth - 1;
    if (needsYou && text.empty()) {
        appendDot(cairo, {x0 + 3.5, 9 - 4, 8, 8});
        cairo_fill(cairo);
    } else if (needsYou) {
        capsule(cairo, x0 + 3.5, 9 - 6, badge, 12);
        cairo_fill(cairo);
        cairo_save(cairo);
        // The digits are erased from the capsule, since a mask has no second colour to write them
        // in. The restore below brings the normal operator back.
        cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_OUT);
        cairo_move_to(cairo, x0 + 3.5 + badge / 2 - t.width / 2, 9 - t.height / 2);
        // The layout was made for the unscaled scratch context and has to be fitted to this one's
        // scale before it is shown.
        pango_cairo_update_layout(cairo, t.layout);
        pango_cairo_show_layout(cairo, t.layout);
        cairo_restore(cairo);
    } else if (!text.empty()) {
        cairo_move_to(cairo, x0 + 4, 9 - t.height / 2);
        pango_cairo_update_layout(cairo, t.layout);
        pango_cairo_show_layout(cairo, t.layout);
    }
    cairo_destroy(cairo);
    if (t.layout) g_object_unref(t.layout);
    // Completes pending drawing so that the pixels can be read directly.
    cairo_surface_flush(image.surface);
    return image;
}

}  // namespace vesk_brand
}  // namespace vesk

#include "ui/wall/tab_title.h"

#include <algorithm>
#include <cmath>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "ui/design/wall_drawing.h"

namespace vesk {

TabTitle::TabTitle() : Glib::ObjectBase("VeskTabTitle") {
    add_css_class("vesk-tab-title");
    set_can_target(false);
}

void TabTitle::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    font_.clear();
    queue_resize();
}

void TabTitle::setLooks(const Look& wall, const Look& label) {
    if (looks_[0] == wall && looks_[1] == label) return;
    bool reweigh = looks_[0].weight != wall.weight || looks_[1].weight != label.weight;
    looks_[0] = wall;
    looks_[1] = label;
    if (reweigh) {
        font_.clear();
        queue_resize();
    }
    queue_draw();
}

void TabTitle::setLevel(double level) {
    level = std::clamp(level, 0.0, 1.0);
    if (level == level_) return;
    level_ = level;
    queue_draw();
}

void TabTitle::prepare() const {
    auto context = const_cast<TabTitle*>(this)->get_pango_context();
    std::string font = context->get_font_description().to_string();
    if (font == font_ && layouts_[0]) return;
    font_ = font;
    for (int look = 0; look < 2; ++look) {
        auto layout = Pango::Layout::create(context);
        layout->set_text(text_);
        auto description = context->get_font_description();
        description.set_weight(looks_[look].weight);
        layout->set_font_description(description);
        layouts_[look] = layout;
    }
}

bool TabTitle::fades() const {
    prepare();
    int widest = 0;
    for (const auto& layout : layouts_) widest = std::max(widest, layout->get_logical_extents().get_width());
    return widest / double(PANGO_SCALE) > get_width() + 0.5;
}

void TabTitle::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                             int& naturalBaseline) const {
    prepare();
    minimumBaseline = naturalBaseline = -1;
    int size = 0;
    for (const auto& layout : layouts_) {
        int width = 0, height = 0;
        layout->get_pixel_size(width, height);
        size = std::max(size, orientation == Gtk::Orientation::HORIZONTAL ? width : height);
    }
    // Any room will do: what does not fit fades.
    minimum = orientation == Gtk::Orientation::HORIZONTAL ? 0 : size;
    natural = size;
}

void TabTitle::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    prepare();
    double width = get_width(), height = get_height();
    if (width <= 0 || height <= 0) return;
    struct Ink {
        PangoLayout* layout;
        VeskRGBA colour;
        double y;
    };
    std::vector<Ink> inks;
    for (int look = 0; look < 2; ++look) {
        double share = (look == 0 ? 1 - level_ : level_) * looks_[look].opacity;
        if (share <= 0.001) continue;
        VeskRGBA colour = wall_drawing::colour(*this, looks_[look].color);
        colour.alpha *= share;
        int w = 0, h = 0;
        layouts_[look]->get_pixel_size(w, h);
        inks.push_back({layouts_[look]->gobj(), colour, std::round((height - h) / 2)});
    }
    if (!fades()) {
        for (const auto& ink : inks) {
            GdkRGBA paint{float(ink.colour.red), float(ink.colour.green), float(ink.colour.blue), float(ink.colour.alpha)};
            graphene_point_t at = GRAPHENE_POINT_INIT(0.f, float(ink.y));
            gtk_snapshot_save(snapshot->gobj());
            gtk_snapshot_translate(snapshot->gobj(), &at);
            gtk_snapshot_append_layout(snapshot->gobj(), ink.layout, &paint);
            gtk_snapshot_restore(snapshot->gobj());
        }
        return;
    }
    // Both looks drawn together, then masked: full up to the last 16 points, clear at the end.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.f, 0.f, float(width), float(height));
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
    cairo_push_group(cr);
    for (const auto& ink : inks) {
        cairo_set_source_rgba(cr, ink.colour.red, ink.colour.green, ink.colour.blue, ink.colour.alpha);
        cairo_move_to(cr, 0, ink.y);
        pango_cairo_show_layout(cr, ink.layout);
    }
    cairo_pop_group_to_source(cr);
    cairo_pattern_t* fade = cairo_pattern_create_linear(std::max(0.0, width - fadeWidth), 0, width, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    cairo_destroy(cr);
}

}  // namespace vesk

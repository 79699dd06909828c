/*
 * Turns colour tokens and plain double geometry into render nodes on the caller's GTK snapshot. A
 * caller resolves a token for its widget first, then passes the finished colour to the fill, line
 * or shadow functions; the elevation function takes the widget itself and looks up its own
 * colours. The shapes share one helper, so a fill, its line and its shadow line up when given the
 * same box and radius. Boxes without width or height add nothing, and no state is kept between
 * calls.
 */
#include "ui/design/wall_drawing.h"

#include "ui/design/window_root.h"

namespace vesk::wall_drawing {

namespace {

GdkRGBA gdk(VeskRGBA c) {
    return GdkRGBA{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), static_cast<float>(c.alpha)};
}

GskRoundedRect rounded(double x, double y, double w, double h, double radius) {
    GskRoundedRect out;
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                                static_cast<float>(h));
    // Capped at half the shorter side, so the corners cannot overlap: a 100 by 20 box asked for
    // radius 16 gets 10.
    float r = static_cast<float>(std::min(radius, std::min(w, h) / 2));
    gsk_rounded_rect_init_from_rect(&out, &bounds, r);
    return out;
}

}  // namespace

VeskRGBA colour(const Gtk::Widget& widget, VeskColor color) { return color.resolved(VeskWindowRoot::appearanceOf(widget)); }

void fill(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius, VeskRGBA c) {
    if (w <= 0 || h <= 0 || c.alpha <= 0) return;
    auto shape = rounded(x, y, w, h, radius);
    // A colour node is a plain rectangle; the clip gives it round corners, and the pop below must
    // match this push.
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &shape);
    GdkRGBA paint = gdk(c);
    gtk_snapshot_append_color(snapshot->gobj(), &paint, &shape.bounds);
    gtk_snapshot_pop(snapshot->gobj());
}

void innerLine(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius,
               double width, VeskRGBA c) {
    if (w <= 0 || h <= 0 || c.alpha <= 0) return;
    auto shape = rounded(x, y, w, h, radius);
    float widths[4];
    GdkRGBA colours[4];
    for (int i = 0; i < 4; ++i) {
        widths[i] = static_cast<float>(width);
        colours[i] = gdk(c);
    }
    gtk_snapshot_append_border(snapshot->gobj(), &shape, widths, colours);
}

void shadow(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius, double dy,
            double blur, VeskRGBA c) {
    if (w <= 0 || h <= 0) return;
    auto shape = rounded(x, y, w, h, radius);
    GdkRGBA paint = gdk(c);
    // An outset shadow is painted outside the shape only, so the box itself still needs its own
    // fill.
    gtk_snapshot_append_outset_shadow(snapshot->gobj(), &shape, &paint, 0, static_cast<float>(dy), 0, static_cast<float>(blur));
}

void elevation(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gtk::Widget& widget, double x, double y, double w, double h,
               double radius, VeskElevation level) {
    if (w <= 0 || h <= 0) return;
    auto shape = rounded(x, y, w, h, radius);
    // Layers are appended in the order given, so a later one paints over an earlier one.
    for (const VeskShadow& layer : vesk_elevation::shadows(level, VeskWindowRoot::appearanceOf(widget))) {
        GdkRGBA paint = gdk(layer.color);
        auto dx = static_cast<float>(layer.x), dy = static_cast<float>(layer.y);
        auto spread = static_cast<float>(layer.spread), blur = static_cast<float>(layer.blur);
        if (layer.inset) {
            gtk_snapshot_append_inset_shadow(snapshot->gobj(), &shape, &paint, dx, dy, spread, blur);
        } else {
            gtk_snapshot_append_outset_shadow(snapshot->gobj(), &shape, &paint, dx, dy, spread, blur);
        }
    }
}

}  // namespace vesk::wall_drawing

#include "ui/design/activity_glyph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace activity_glyph {

Geometry geometry(double size) {
    const double u = size / 16;
    return {6.2 * u, 1.3 * u, 3.1 * u};
}

void draw(cairo_t* cairo, double w, double h, const VeskRGBA& colour) {
    const Geometry g = geometry(std::min(w, h));
    const double cx = w / 2, cy = h / 2;
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha * 0.38);
    cairo_set_line_width(cairo, g.ringWidth);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, cx, cy, g.ringRadius, 0, 2 * M_PI);
    cairo_stroke(cairo);
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, cx, cy, g.dotRadius, 0, 2 * M_PI);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

}  // namespace activity_glyph

ActivityGlyph::ActivityGlyph(double size, bool onWall, std::optional<std::string> accessibilityText)
    : size_(size), onWall_(onWall) {
    if (accessibilityText) {
        g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
        accessibility::label(*this, *accessibilityText);
    } else {
        accessibility::hide(*this);
    }
}

int ActivityGlyph::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(size_)); }

void ActivityGlyph::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    const auto token = onWall_ ? VeskColor::Token::brassOnWall : VeskColor::Token::brass;
    activity_glyph::draw(cairo->cobj(), get_width(), get_height(),
                         vesk_color::value(token, VeskWindowRoot::appearanceOf(*this)));
}

LiveActivityGlyph::LiveActivityGlyph(double size, int eventToken) : size_(size), token_(eventToken) {
    accessibility::hide(*this);
}

void LiveActivityGlyph::setSize(double size) {
    if (std::exchange(size_, size) == size) return;
    queue_resize();
}

void LiveActivityGlyph::setEventToken(int token) {
    if (std::exchange(token_, token) == token) return;
    if (isLive() && !reduceMotion() && flicker_.trigger()) queue_draw();
}

int LiveActivityGlyph::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(size_)); }

void LiveActivityGlyph::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double opacity = flicker_.opacity();
    VeskRGBA brass = vesk_color::value(VeskColor::Token::brass, VeskWindowRoot::appearanceOf(*this));
    brass.alpha *= opacity;
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    const double side = std::min<double>(size_, std::min(get_width(), get_height()));
    cairo_translate(cairo->cobj(), (get_width() - side) / 2, (get_height() - side) / 2);
    activity_glyph::draw(cairo->cobj(), side, side, brass);
}

}  // namespace vesk

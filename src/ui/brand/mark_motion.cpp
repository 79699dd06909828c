/*
 * The brand mark's entrance is a pure function of time: frameAt() turns elapsed seconds into a
 * pose, and draw() paints that pose with Cairo. The widget supplies the clock: its first map with
 * motion allowed stores the start and begins a tick that requests redraws, and a timer later stops
 * the tick and leaves the mark at rest. Widgets that don't play, or run with reduced motion, draw
 * the rest pose.
 */
#include "ui/brand/mark_motion.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/snapshot.h>

#include "ui/brand/logo_geometry.h"
#include "ui/brand/vesk_mark.h"
#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace vesk_mark_motion {
namespace {

// These equal the display cut's box in logo_geometry. The stem and rest points in draw() are
// fractions of it, so they would slip off the glyph if the two differed.
constexpr double kHeight = 123.7437, kWidth = 175;

double lerp(double a, double b, double e) { return a + (b - a) * e; }

}  // namespace

// The curve gives x and y by a parameter t, so t is first found for the wanted x by bisection and
// then put into y. Forty halvings narrow t to about 1e-12. The search relies on x rising with t,
// which holds while x1 and x2 lie in 0 to 1.
double Bezier::value(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto cubic = [](double t, double a, double b) { return 3 * t * (1 - t) * (1 - t) * a + 3 * t * t * (1 - t) * b + t * t * t; };
    double low = 0, high = 1, t = 0.5;
    for (int step = 0; step < 40; ++step) {
        t = (low + high) / 2;
        if (cubic(t, x1, x2) < x) low = t;
        else high = t;
    }
    return cubic(t, y1, y2);
}

Frame frameAt(double seconds) {
    const double m = std::max(seconds, 0.0) * 1000;
    Frame f;
    const double p = std::clamp(m / 640, 0.0, 1.0), grown = E1.value(p);
    f.leafScale = lerp(0.08, 1, grown);
    f.leafRotation = lerp(-14, 0, grown);
    // The fade ends at 18% of the leaf's 640 ms, about 115 ms, well before it is fully grown.
    f.leafOpacity = E1.value(std::min(p / 0.18, 1.0));

    // The dot sets off at 420 ms, while the leaf is still growing, and takes 680 ms, ending at
    // 1100 ms. At 760 ms h is 0.5, the moment of landing.
    double h = (m - 420) / 680;
    h = h <= 0 ? 0 : h > 1 ? 1 : h;
    f.dotOpacity = E2.value(std::min(h / 0.12, 1.0));
    // Each of the three stages starts from the values the previous one ended with, such as offset
    // 0 and scales 1.12 and 0.86 at landing, so the dot never jumps. Changing an end value means
    // changing the next start.
    if (h < 0.5) {
        const double a = E2.value(2 * h);
        f.dotOffset = lerp(-34, 0, a);
        f.dotScaleX = lerp(0.92, 1.12, a);
        f.dotScaleY = lerp(1.08, 0.86, a);
    } else if (h < 0.74) {
        // A small rebound: negative offsets are upwards, so the dot lifts by 1.2 units while its
        // stretch overshoots the other way.
        const double b = E3.value((h - 0.5) / 0.24);
        f.dotOffset = lerp(0, -1.2, b);
        f.dotScaleX = lerp(1.12, 0.97, b);
        f.dotScaleY = lerp(0.86, 1.03, b);
    } else {
        const double o = (h - 0.74) / 0.26;
        f.dotOffset = lerp(-1.2, 0, o);
        f.dotScaleX = lerp(0.97, 1, o);
        f.dotScaleY = lerp(1.03, 1, o);
    }
    return f;
}

void draw(cairo_t* cairo, double w, double h, double size, const Frame& frame, const VeskRGBA& leaf,
          const VeskRGBA& dot) {
    using logo_geometry::Cut;
    // The size is the height, and the width follows from the cut's proportions: 64 gives about
    // 90.5.
    const double width = size * kWidth / kHeight;
    const logo_geometry::Rect into{0, 0, width, size};
    cairo_save(cairo);
    cairo_translate(cairo, (w - width) / 2, (h - size) / 2);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);

    // The leaf grows and turns about its stem.
    const double stemX = width * 3.12 / kWidth, stemY = size * 118.94 / kHeight;
    cairo_save(cairo);
    // Cairo applies these to the path in reverse: the stem is moved to the origin, scaled, turned
    // and moved back, so it stays in place.
    cairo_translate(cairo, stemX, stemY);
    cairo_rotate(cairo, frame.leafRotation * M_PI / 180);
    // A scale of zero can't be inverted and would put the Cairo context into an error state that
    // stops later drawing, hence the tiny floor.
    cairo_scale(cairo, std::max(frame.leafScale, 1e-6), std::max(frame.leafScale, 1e-6));
    cairo_translate(cairo, -stemX, -stemY);
    cairo_new_path(cairo);
    logo_geometry::appendGlyph(cairo, into, Cut::display);
    cairo_set_source_rgba(cairo, leaf.red, leaf.green, leaf.blue, leaf.alpha * frame.leafOpacity);
    cairo_fill(cairo);
    cairo_restore(cairo);

    // The dot squashes about its lowest point and falls onto it.
    const double restX = width * 147.5 / kWidth, restY = size * 55 / kHeight;
    const logo_geometry::Rect d = logo_geometry::dotRect(into, Cut::display);
    cairo_save(cairo);
    // Offsets are in units of the cut, so -34 at size 64 is about 17.6 pixels up. Standing outside
    // the squash, the fall isn't distorted by it.
    cairo_translate(cairo, 0, frame.dotOffset * size / kHeight);
    cairo_translate(cairo, restX, restY);
    cairo_scale(cairo, std::max(frame.dotScaleX, 1e-6), std::max(frame.dotScaleY, 1e-6));
    cairo_translate(cairo, -restX, -restY);
    cairo_new_path(cairo);
    cairo_arc(cairo, d.x + d.width / 2, d.y + d.height / 2, d.width / 2, 0, 2 * M_PI);
    cairo_set_source_rgba(cairo, dot.red, dot.green, dot.blue, dot.alpha * frame.dotOpacity);
    cairo_fill(cairo);
    cairo_restore(cairo);
    cairo_restore(cairo);
}

}  // namespace vesk_mark_motion

namespace vesk_mark_on_wall {

// Linen has a single colour for light and dark; the other walls choose by appearance.
VeskRGBA color(VeskWall wall, bool dark) {
    if (wall == VeskWall::linen) return linenSage;
    return dark ? icy : slate;
}

}  // namespace vesk_mark_on_wall

namespace {

// Slightly longer than the 1.1 seconds of motion in frameAt(), so the tick isn't stopped before
// the dot has settled.
constexpr double kFinish = 1.15;

// Monotonic time in seconds, so a change of the system clock can't make the motion jump.
double now() { return g_get_monotonic_time() / 1e6; }

}  // namespace

VeskMarkInMotion::VeskMarkInMotion(double size, bool onWall, bool plays) : size_(size), onWall_(onWall), plays_(plays) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
    accessibility::label(*this, "Vesk");
}

VeskMarkInMotion::~VeskMarkInMotion() {
    // Freed by GTK mid-play, the widget is gone and its tick with it.
    tick_.stop();
}

vesk_mark_motion::Frame VeskMarkInMotion::currentFrame() const {
    if (!plays_ || DesignSystem::shared().reduceMotion() || finished_) return vesk_mark_motion::rest;
    // Before the first map there is no start yet, and the opening frame stands in.
    return vesk_mark_motion::frameAt(start_ ? now() - *start_ : 0);
}

void VeskMarkInMotion::on_map() {
    Gtk::Widget::on_map();
    if (!plays_ || DesignSystem::shared().reduceMotion() || start_) return;
    // Plays once per view: the start is never cleared.
    start_ = now();
    // Returning true keeps the tick alive, so it runs until the timer below or the destructor
    // stops it.
    tick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        return true;
    });
    finish_.once(std::chrono::milliseconds(static_cast<unsigned>(kFinish * 1000)), [this] {
        finished_ = true;
        tick_.stop();
        queue_draw();
    });
}

int VeskMarkInMotion::length(Gtk::Orientation orientation) const {
    const double extent = orientation == Gtk::Orientation::HORIZONTAL ? VeskMark::widthFor(size_) : size_;
    // Rounded up, so the requested box is never smaller than the mark.
    return static_cast<int>(std::ceil(extent));
}

void VeskMarkInMotion::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    const VeskRGBA leaf = onWall_ ? vesk_mark_on_wall::color(look.wall, look.dark) : vesk_brand_palette::leaf(look.dark);
    const VeskRGBA dot = onWall_ ? leaf : vesk_brand_palette::dot(look.dark);
    // The leaf may grow past its box for a moment; leave room around it.
    const int margin = static_cast<int>(std::ceil(size_ * 0.2));
    // At size 64 the margin is 13 on every side. The origin is still the widget's corner, so
    // draw() centres by the plain widget size.
    auto context = snapshot->append_cairo(
        Gdk::Rectangle(-margin, -margin, get_width() + 2 * margin, get_height() + 2 * margin));
    vesk_mark_motion::draw(context->cobj(), get_width(), get_height(), size_, currentFrame(), leaf, dot);
}

}  // namespace vesk

#include "ui/design/live_view.h"

#include <cmath>

#include <gdk/gdk.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace activity_phase {

double epoch() {
    static const double origin = g_get_monotonic_time() / 1e6;
    return origin;
}

double elapsed() {
    // The origin is fixed first: read after the clock, the first call would be just below zero.
    const double origin = epoch();
    return g_get_monotonic_time() / 1e6 - origin;
}

}  // namespace activity_phase

namespace {

constexpr double kTurn = 1.1;
constexpr double kPulse = 0.6;
constexpr double kFlicker = 0.2;

using cairo_shapes::setSource;

}  // namespace

bool Flicker::trigger() {
    const double now = activity_phase::elapsed();
    if (last_ && now - *last_ < 0.35) return false;
    last_ = start_ = now;
    return true;
}

double Flicker::opacity() const { return start_ ? opacityAt(activity_phase::elapsed() - *start_) : 1; }

bool Flicker::running() const { return start_ && activity_phase::elapsed() - *start_ < kFlicker; }

double Flicker::opacityAt(double t) {
    constexpr double times[] = {0, 0.4, 0.8, 1}, values[] = {0.7, 1, 0.85, 1};
    if (t < 0 || t >= kFlicker) return 1;
    const double p = t / kFlicker;
    for (int i = 1; i < 4; ++i) {
        if (p <= times[i]) return values[i - 1] + (values[i] - values[i - 1]) * (p - times[i - 1]) / (times[i] - times[i - 1]);
    }
    return 1;
}

VeskLiveView::VeskLiveView() { activity_phase::epoch(); }

VeskLiveView::~VeskLiveView() { forgetWindow(); }

bool VeskLiveView::windowIsLive(const Gtk::Window& window) {
    if (!window.get_mapped() || !window.is_active()) return false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(const_cast<GtkWindow*>(window.gobj())));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return true;
    return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
}

double VeskLiveView::phaseTime() const {
    if (!live_) return frozenAt_;
    auto clock = get_frame_clock();
    shown_ = clock ? clock->get_frame_time() / 1e6 - activity_phase::epoch() : activity_phase::elapsed();
    return shown_;
}

bool VeskLiveView::reduceMotion() const { return DesignSystem::shared().reduceMotion(); }

void VeskLiveView::on_map() {
    Gtk::Widget::on_map();
    watchWindow();
    updateLiveness();
}

void VeskLiveView::on_unmap() {
    forgetWindow();
    updateLiveness();
    Gtk::Widget::on_unmap();
}

void VeskLiveView::watchWindow() {
    forgetWindow();
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    windowWatch_ += window->property_is_active().signal_changed().connect([this] { updateLiveness(); });
    windowWatch_ += DesignSystem::shared().changed().connect([this] { queue_draw(); });
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()))) {
        watchedSurface_ = G_OBJECT(g_object_ref(surface));
        surfaceHandler_ = g_signal_connect_swapped(
            surface, "notify::state",
            G_CALLBACK(+[](VeskLiveView* view) { view->updateLiveness(); }), this);
    }
}

void VeskLiveView::forgetWindow() {
    windowWatch_.cut();
    if (watchedSurface_) {
        g_signal_handler_disconnect(watchedSurface_, surfaceHandler_);
        g_object_unref(watchedSurface_);
        watchedSurface_ = nullptr;
    }
}

void VeskLiveView::updateLiveness() {
    auto* window = get_mapped() ? dynamic_cast<Gtk::Window*>(get_root()) : nullptr;
    const bool live = window && windowIsLive(*window);
    if (live == live_) return;
    if (live) {
        live_ = true;
        tick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            return true;
        });
    } else {
        // Freeze where the last frame stood, so nothing jumps.
        frozenAt_ = shown_ >= 0 ? shown_ : phaseTime();
        live_ = false;
        tick_.stop();
    }
    queue_draw();
    livenessChanged();
}

Spinner::Spinner(double diameter, bool onWall, bool delayed)
    : diameter_(diameter), onWall_(onWall), revealDelay_(delayed ? 0.3 : 0) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PROGRESS_BAR, nullptr);
    accessibility::label(*this, "Loading");
}

void Spinner::setTint(std::optional<VeskColor> tint) {
    if (tint == tint_) return;
    tint_ = tint;
    queue_draw();
}

void Spinner::setOnWall(bool onWall) {
    onWall_ = onWall;
    queue_draw();
}

void Spinner::setDiameter(double diameter) {
    diameter_ = diameter;
    queue_resize();
}

double Spinner::angleAt(double time) { return 2 * M_PI * std::fmod(std::max(time, 0.0), kTurn) / kTurn; }

double Spinner::pulseAt(double time) {
    const double u = std::fmod(std::max(time, 0.0), 2 * kPulse);
    const double forward = u < kPulse ? u : 2 * kPulse - u;  // autoreversing
    const VeskAnimation curve{VeskAnimation::Curve::easeInOut, kPulse};
    return 1 - 0.45 * curve.progress(forward);
}

void Spinner::on_map() {
    VeskLiveView::on_map();
    reveal_.cancel();
    if (revealDelay_ <= 0) {
        revealed_ = true;
        return;
    }
    reveal_.once(std::chrono::milliseconds(static_cast<unsigned>(revealDelay_ * 1000)), [this] {
        revealed_ = true;
        queue_draw();
    });
}

void Spinner::on_unmap() {
    reveal_.cancel();
    VeskLiveView::on_unmap();
}

int Spinner::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(diameter_)); }

void Spinner::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!revealed_) return;
    const double w = get_width(), h = get_height();
    const double side = std::min({diameter_, w, h});
    if (side <= 1.6) return;
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    const bool still = reduceMotion();
    const double t = phaseTime();

    auto context = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    cairo_t* cairo = context->cobj();
    const double cx = w / 2, cy = h / 2, r = side / 2 - 0.8;
    cairo_set_line_width(cairo, 1.6);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    setSource(cairo, vesk_color::value(onWall_ ? VeskColor::Token::onWall3 : VeskColor::Token::line2, look));
    cairo_arc(cairo, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cairo);

    VeskColor arc = tint_.value_or(VeskColor{onWall_ ? VeskColor::Token::brassOnWall : VeskColor::Token::brass});
    VeskRGBA colour = arc.resolved(look);
    if (still) colour.alpha *= pulseAt(t);
    setSource(cairo, colour);
    // The arc starts at the upper right and runs over the top: a quarter, or three quarters still.
    const double start = -M_PI / 4 + (still ? 0 : angleAt(t));
    cairo_arc_negative(cairo, cx, cy, r, start, start - (still ? 1.5 : 0.5) * M_PI);
    cairo_stroke(cairo);
}

LoadingSlot::LoadingSlot(Gtk::Widget& idle, double diameter, bool onWall)
    : idle_(idle), spinner_(diameter, onWall, false) {
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    spinner_.set_halign(Gtk::Align::CENTER);
    spinner_.set_valign(Gtk::Align::CENTER);
    append(idle_);
    append(spinner_);
    show(false);
}

LoadingSlot::~LoadingSlot() {
    remove(spinner_);
    remove(idle_);
}

void LoadingSlot::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    wait_.cancel();
    if (!loading) {
        show(false);
        return;
    }
    wait_.once(std::chrono::milliseconds(300), [this] { show(true); });
}

void LoadingSlot::show(bool spinning) {
    spinning_ = spinning;
    idle_.set_visible(!spinning);
    spinner_.set_visible(spinning);
}

BrassSweep::BrassSweep() { accessibility::hide(*this); }

double BrassSweep::bandOffsetAt(double time, double width) {
    return -width + 2 * width * std::fmod(std::max(time, 0.0), kTurn) / kTurn;
}

void BrassSweep::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    if (w <= 0 || h <= 0) return;
    const VeskRGBA brass = vesk_color::value(VeskColor::Token::brass, VeskWindowRoot::appearanceOf(*this));
    const bool still = reduceMotion();
    auto context = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    cairo_t* cairo = context->cobj();
    cairo_rectangle(cairo, 0, 0, w, h);
    cairo_clip(cairo);
    setSource(cairo, {brass.red, brass.green, brass.blue, brass.alpha * (still ? 0.3 : 0.08)});
    cairo_paint(cairo);
    if (still || w <= 0) return;
    const double x = bandOffsetAt(phaseTime(), w);
    cairo_pattern_t* band = cairo_pattern_create_linear(x, 0, x + w, 0);
    cairo_pattern_add_color_stop_rgba(band, 0, brass.red, brass.green, brass.blue, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.5, brass.red, brass.green, brass.blue, brass.alpha * 0.18);
    cairo_pattern_add_color_stop_rgba(band, 1, brass.red, brass.green, brass.blue, 0);
    cairo_set_source(cairo, band);
    cairo_rectangle(cairo, x, 0, w, h);
    cairo_fill(cairo);
    cairo_pattern_destroy(band);
}

}  // namespace vesk

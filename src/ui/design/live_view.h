#pragma once
// Continuously moving indicators: the spinner, the brass sweep and the base they share. They move
// only while their window is active and not minimised, all from one time origin, so every
// indicator in every window stands at the same phase; a stopped one freezes where it stood.

#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"

namespace vesk {

namespace activity_phase {
// The monotonic time (seconds) of the first call; never changes afterwards.
double epoch();
// Seconds since `epoch` now.
double elapsed();
}  // namespace activity_phase

// One brief dimming of an indicator per burst of events: 0.7, 1, 0.85, 1 over 0.2 s, at most one
// start per 0.35 s.
class Flicker {
public:
    // Starts a flicker unless the last one began under 0.35 s ago.
    bool trigger();
    // The opacity now; 1 when none runs.
    double opacity() const;
    bool running() const;

    static double opacityAt(double t);

private:
    std::optional<double> last_, start_;
};

// The base of live indicators. Subclasses draw from `phaseTime()` and `reduceMotion()`; colours
// are read from the window root's appearance at every draw, so a new appearance recolours them.
class VeskLiveView : public Gtk::Widget {
public:
    VeskLiveView();
    ~VeskLiveView() override;

    bool isLive() const { return live_; }
    // Seconds since the phase origin the view shows: running while live, frozen otherwise.
    double phaseTime() const;
    bool reduceMotion() const;

    // Whether a window lets its indicators move: active and not minimised.
    static bool windowIsLive(const Gtk::Window& window);

protected:
    void on_map() override;
    void on_unmap() override;
    // Called when liveness changed, after the clock started or froze.
    virtual void livenessChanged() {}

private:
    void watchWindow();
    void forgetWindow();
    void updateLiveness();

    bool live_ = false;
    double frozenAt_ = 0;
    mutable double shown_ = -1;  // the phase last handed out while live
    FrameTick tick_;
    Subscriptions windowWatch_;
    GObject* watchedSurface_ = nullptr;
    gulong surfaceHandler_ = 0;
};

// A faint circle with a brass quarter arc turning once per 1.1 s; under reduced motion a
// three-quarter arc pulsing between full and 0.55 opacity. Announced as "Loading".
class Spinner : public FixedSizeOf<VeskLiveView> {
public:
    explicit Spinner(double diameter = 14, bool onWall = false, bool delayed = false);

    void setTint(std::optional<VeskColor> tint);
    void setOnWall(bool onWall);
    void setDiameter(double diameter);
    bool revealed() const { return revealed_; }

    // The arc's rotation (radians, clockwise) and opacity at a phase time.
    static double angleAt(double time);
    static double pulseAt(double time);

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    double diameter_;
    bool onWall_;
    double revealDelay_;
    std::optional<VeskColor> tint_;
    bool revealed_ = false;
    OwnedTimer reveal_;
};

// Shows its idle content, and a spinner in its place only once loading has lasted 0.3 s.
class LoadingSlot : public Gtk::Box {
public:
    LoadingSlot(Gtk::Widget& idle, double diameter = 14, bool onWall = false);
    ~LoadingSlot() override;

    void setLoading(bool loading);
    bool spinning() const { return spinning_; }

private:
    void show(bool spinning);

    Gtk::Widget& idle_;
    Spinner spinner_;
    bool loading_ = false, spinning_ = false;
    OwnedTimer wait_;
};

// A brass strip with a highlight band crossing it once per 1.1 s; under reduced motion a still,
// stronger strip. The host gives it its size.
class BrassSweep : public VeskLiveView {
public:
    BrassSweep();

    // The band's left edge at a phase time for a strip of width w: from -w to +w.
    static double bandOffsetAt(double time, double width);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
};

}  // namespace vesk

#pragma once
// The brand mark arriving on the wall, played once: the leaf grows from its stem while turning
// upright and fading in; 0.42 s later the dot drops, squashes, springs back and settles. Frames
// are a pure function of time; reduced motion shows the mark at rest.

#include <optional>

#include <cairo.h>
#include <gtkmm/widget.h>

#include "core/base/timer.h"
#include "core/base/vesk_rgba.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"

namespace vesk {

namespace vesk_mark_motion {

// A CSS-style cubic timing curve, solved by 40 bisection steps.
struct Bezier {
    double x1, y1, x2, y2;
    double value(double x) const;
};
inline constexpr Bezier E1{0.2, 0.75, 0.25, 1}, E2{0.55, 0, 1, 0.45}, E3{0.3, 1.4, 0.6, 1};

struct Frame {
    double leafScale = 1, leafRotation = 0, leafOpacity = 1;  // rotation in degrees, clockwise
    double dotOffset = 0, dotScaleX = 1, dotScaleY = 1, dotOpacity = 1;  // offset in design units, up < 0
    bool operator==(const Frame&) const = default;
};
inline constexpr Frame rest{};

// The frame `seconds` after the start; negative times give the first frame.
Frame frameAt(double seconds);

// Draws a frame of the display cut, `size` points high, centred in a w × h area at (0, 0).
void draw(cairo_t* cairo, double w, double h, double size, const Frame& frame, const VeskRGBA& leaf,
          const VeskRGBA& dot);

}  // namespace vesk_mark_motion

namespace vesk_mark_on_wall {
inline constexpr VeskRGBA slate = VeskRGBA::hex(0x3B4D66), icy = VeskRGBA::hex(0xDDE9F6),
                          linenSage = VeskRGBA::hex(0x8F9C84);
// The one colour of the mark hung on a wall.
VeskRGBA color(VeskWall wall, bool dark);
}  // namespace vesk_mark_on_wall

class VeskMarkInMotion : public FixedSize {
public:
    VeskMarkInMotion(double size, bool onWall, bool plays);
    ~VeskMarkInMotion() override;

    // The frame drawn now.
    vesk_mark_motion::Frame currentFrame() const;
    bool playing() const { return start_.has_value() && !finished_; }
    bool finished() const { return finished_; }

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;

private:
    double size_;
    bool onWall_, plays_;
    std::optional<double> start_;  // monotonic seconds
    bool finished_ = false;
    FrameTick tick_;
    OwnedTimer finish_;
};

}  // namespace vesk

#pragma once
// The brass ring and soft glow around a seal whose agent is at work: it breathes while the agent
// runs, dims when it is quiet and flickers once per burst of events. Glow bitmaps are drawn once
// per size, colour and scale and shared.

#include <map>
#include <string>

#include <gdkmm/texture.h>

#include "core/base/timer.h"
#include "ui/design/fixed_size.h"
#include "ui/design/live_view.h"

namespace vesk {

namespace activity_ring {
struct Geometry {
    double outset, radius;
};
// Outset of the ring's box beyond the seal and the box's corner radius.
Geometry geometry(double sealSize);
}  // namespace activity_ring

// A box inside a bitmap: x, y, width, height in points.
struct GlowBox {
    double x = 0, y = 0, width = 0, height = 0;
};

class GlowImages {
public:
    static constexpr std::size_t kLimit = 64;
    // The halo around a rounded box, cut away inside it; none for an empty size. Main thread.
    static Glib::RefPtr<Gdk::Texture> image(double width, double height, GlowBox box, double radius,
                                            const VeskRGBA& colour, int scale);
    static std::size_t count();
    static std::string key(double width, double height, GlowBox box, double radius, const VeskRGBA& colour, int scale);
};

class ActivityRing : public FixedSizeOf<VeskLiveView> {
public:
    enum class State { running, quiet };
    static constexpr double kMargin = 22;

    explicit ActivityRing(double sealSize = 22, State state = State::running, int flickerToken = 0);

    void setSealSize(double sealSize);
    void setState(State state);
    void setFlickerToken(int token);
    State state() const { return state_; }
    bool flickering() const { return flicker_.running(); }

    struct Opacities {
        double ring, glow;
    };
    // Ring and glow opacity at a phase time: breathing while running and moving, else still.
    static Opacities breathing(State state, bool moving, double time);
    // The opacities drawn now, state changes fading over 0.18 s.
    Opacities opacities() const;

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double sealSize_;
    State state_;
    int token_;
    Flicker flicker_;
    Opacities from_{1, 0.7};
    double changedAt_ = -1;  // elapsed time of the last state change
    OwnedTimer settled_;
};

}  // namespace vesk

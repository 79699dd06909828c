#pragma once
// The mark of an agent at work: a faint brass ring around a brass dot, on a 16-unit grid. The
// still glyph is drawn; the live one flickers once per new event of its agent.

#include <optional>
#include <string>

#include <cairo.h>

#include "ui/design/fixed_size.h"
#include "ui/design/live_view.h"

namespace vesk {

namespace activity_glyph {
// Ring radius, ring line width and dot radius for a glyph side.
struct Geometry {
    double ringRadius, ringWidth, dotRadius;
};
Geometry geometry(double size);
// Draws the glyph centred in a w × h rectangle at (0, 0), sized by its smaller side.
void draw(cairo_t* cairo, double w, double h, const VeskRGBA& colour);
}  // namespace activity_glyph

class ActivityGlyph : public FixedSize {
public:
    // Announced as one element with `accessibilityText`; without it left out of the tree.
    ActivityGlyph(double size, bool onWall, std::optional<std::string> accessibilityText = {});

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double size_;
    bool onWall_;
};

class LiveActivityGlyph : public FixedSizeOf<VeskLiveView> {
public:
    explicit LiveActivityGlyph(double size = 13, int eventToken = 0);

    void setSize(double size);
    // A new token flickers the glyph once, unless the last flicker began under 0.35 s ago, the
    // view is not live or motion is reduced.
    void setEventToken(int token);
    bool flickering() const { return flicker_.running(); }

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double size_;
    int token_;
    Flicker flicker_;
};

}  // namespace vesk

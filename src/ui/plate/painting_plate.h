#pragma once
// The painting at the head of the wall: the day's painting cropped to the plate, less saturated
// while the window is inactive, shaded at top and bottom, a glass patch behind the window controls
// of an inactive window, and a thin edge. A 0.6 s rest on the picture (off the controls and the
// pin area) asks for the painting's label. Also the small tiles that sit on it: the "+N" tile and
// the empty slot a dragged tab would be pinned in, both on glass over the plate's blurred backdrop.

#include <functional>
#include <optional>

#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/gallery/gallery_painting.h"
#include "core/wallscreen/window_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/plate/plate_art.h"

namespace vesk {

class PaintingPlate : public Gtk::Widget {
public:
    static constexpr int kRestMs = 600;

    explicit PaintingPlate(PlateArt& art = PlateArt::shared());

    // A new painting fades in over the old one (0.6 s ease in and out; at once with animations off).
    void setPainting(std::optional<GalleryPainting> painting);
    const std::optional<GalleryPainting>& painting() const { return painting_; }
    // How far the current painting has replaced the previous one, 0 to 1.
    double paintingLevel() const;
    void setPlate(WindowLayout::PlateSize plateSize, PlateControls placement, double pinAreaHeight);
    // Where the window controls stand on the plate (none: the desktop puts none there); an inactive
    // window's glass patch sits behind them.
    void setControlsFrame(std::optional<Rect> frame);
    // The glass patch behind the controls, in plate coordinates, if any.
    std::optional<Rect> controlsPatch() const;
    // True asks for the painting's label, false hides it.
    std::function<void(bool)> onHoverLabel;

    // A pointer at a plate point (none: it left): restarts the rest, or hides the label at once
    // over the window controls, the wall toggle or the pin area.
    void rest(std::optional<Point> at);
    bool resting() const { return restTimer_.isPending(); }

    bool windowActive() const { return active_; }
    // Whether the colour scheme is dark and the wall is not linen.
    bool dark() const;
    // The saturation the painting is drawn with.
    double saturation() const;
    // The blurred backdrop at the plate's size, once rendered.
    Glib::RefPtr<Gdk::Texture> backdrop();
    PlateArt& art() { return art_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void followWindow();
    void setActive(bool active);
    void release();
    void drawPainting(GtkSnapshot* snapshot, const GalleryPainting& painting, double opacity);

    PlateArt& art_;
    std::optional<GalleryPainting> painting_, previous_;
    VeskFade swap_{1};
    FrameTick swapTick_;
    WindowLayout::PlateSize plateSize_ = WindowLayout::PlateSize::regular;
    PlateControls placement_ = PlateControls::mirrored;
    double pinAreaHeight_ = 34;
    std::optional<Rect> controls_;
    bool active_ = true;
    VeskFade activeFade_{1};
    FrameTick activeTick_;
    OwnedTimer restTimer_;
    Subscriptions artChanged_, windowActive_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// Glass on the plate: the blurred backdrop under the frame, the glass tint and a thin edge.
// `frame` is in the plate's coordinates; without a backdrop a thin material under the tint, and
// under Reduce Transparency the tint alone.
namespace plate_glass {
void draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gtk::Widget& widget, const Rect& frame, double radius,
          bool hovered, const Glib::RefPtr<Gdk::Texture>& backdrop, Size plate);
// Glass filling `widget`, a widget drawn over `plate`, with the part of the backdrop under it.
void drawUnder(const Glib::RefPtr<Gtk::Snapshot>& snapshot, Gtk::Widget& widget, PaintingPlate& plate, double radius,
               bool hovered);
}

// "+N": the pinned tabs the plate has no room for.
class OverflowTile : public Gtk::Widget {
public:
    OverflowTile(PaintingPlate& plate);
    void setCount(int count, double radius);
    int count() const { return count_; }
    std::string text() const { return "+" + std::to_string(count_); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    PaintingPlate& plate_;
    int count_ = 0;
    double radius_ = 8;
};

// The dashed slot where a dragged tab would be pinned.
class DropSlotTile : public Gtk::Widget {
public:
    DropSlotTile();

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
};

}  // namespace vesk

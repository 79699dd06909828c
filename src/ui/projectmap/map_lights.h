#pragma once
// The small pieces drawn on the map's nodes: a label's pigment dot, and the light of a project an
// agent works in: a warm pool under the node and a lamp with its cone above it. Lights breathe in
// phase with every other live indicator and flicker once per burst of the agent's events.

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <cairo.h>
#include <gdkmm/texture.h>
#include <gtk/gtk.h>

#include "core/base/geometry.h"
#include "core/seals/seal_pigment.h"
#include "ui/design/fixed_size.h"
#include "ui/design/live_view.h"

namespace vesk {

// A label's 7-point rounded square in the project's pigment: brighter in dark, at 0.8 in light. The
// widget holds the dot's place; the map draws the dots through `PigmentDots`.
class PigmentDot : public FixedSize {
public:
    explicit PigmentDot(SealPigment pigment);
    SealPigment pigment() const { return pigment_; }
    static VeskRGBA colour(SealPigment pigment, bool dark);

protected:
    int length(Gtk::Orientation orientation) const override;

private:
    const SealPigment pigment_;
};

// Draws dots gathered over a frame as one kept texture per pigment, appearance and pixel size, in
// pigment order: the renderer draws dots of one texture together in a single batch.
class PigmentDots {
public:
    // The dot at its bounds in the snapshot's coordinates, under an opacity.
    void add(const PigmentDot& dot, const graphene_rect_t& bounds, double opacity);
    // Draws and forgets the dots gathered, at `pixels` pixels a point of the snapshot.
    void draw(GtkSnapshot* snapshot, bool dark, double pixels);

private:
    struct Dot {
        SealPigment pigment;
        graphene_rect_t bounds;
        double opacity;
    };
    using Key = std::tuple<SealPigment, bool, int>;
    std::vector<Dot> dots_;
    std::map<Key, Glib::RefPtr<Gdk::Texture>> textures_;
};

class MapLight : public FixedSizeOf<VeskLiveView> {
public:
    enum class Kind { pool, fixture };
    // The light's frame around a node: 36 points beside it, 30 above, 104 high.
    static Rect frame(const Rect& node);
    struct Fixture {
        Rect bar, cone, leftArm, rightArm;
    };
    // The lamp's pieces for a node at `card` in the light's own coordinates.
    static Fixture fixture(const Rect& card);
    // The breathing opacity at a phase time: 0.7 to 1 and back, 1.6 s each way.
    static double breathAt(double time);
    // Still opacities: the pool and cone, and the lamp's bar and arms.
    static double lightOpacity(bool quiet) { return quiet ? 0 : 0.85; }
    static double lampOpacity(bool quiet) { return quiet ? 0.6 : 1; }

    MapLight(Kind kind, int flickerToken);
    ~MapLight() override;

    Kind kind() const { return kind_; }
    // The node's size; the light is laid out around it.
    void setNode(Size node);
    void setQuiet(bool quiet);
    // A new token flickers the light, at most once per 0.35 s, only while it breathes.
    void setFlickerToken(int token);
    bool flickering() const { return flicker_.running(); }
    bool breathing() const { return isLive() && !quiet_ && !reduceMotion(); }
    // The light's opacity now (pool or cone), for tests.
    double lightNow() const;

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // How far the quiet fade has come: 0 lit, 1 quiet.
    double quietness() const;
    // The layers a light draws, each kept as a node of its own: the pool under the node, the cone
    // and the lamp over it.
    enum class Layer { pool, cone, lamp };
    // The part of the light's frame a layer draws on, in whole points, for a node of that size: the
    // pool fills the frame, the cone and the lamp cover only their pieces.
    static Rect layerBounds(Layer layer, Size node);
    void drawPool(cairo_t* cairo, bool dark, double opacity) const;
    void drawCone(cairo_t* cairo, bool dark, double light) const;
    void drawLamp(cairo_t* cairo, bool dark, double lamp) const;
    // A Cairo drawing of one layer, over its bounds only: the renderer fills no more than it draws.
    GskRenderNode* drawn(Layer layer, const std::function<void(cairo_t*)>& draw) const;
    void forget();

    Kind kind_;
    Size node_;
    bool quiet_ = false;
    double quietSince_ = -1;  // phase time of the last change
    int token_;
    Flicker flicker_;
    // What the kept layers were drawn for.
    struct Drawn {
        int width = 0, height = 0;
        bool dark = false;
        double lamp = 0;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawn_;
    GskRenderNode* pool_ = nullptr;
    GskRenderNode* cone_ = nullptr;
    GskRenderNode* lamp_ = nullptr;
};

}  // namespace vesk

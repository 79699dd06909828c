/*
 * Draws the map's pigment dots and the lights round its working nodes. Dots are gathered one by
 * one over a frame, then sorted, drawn and dropped in one call that keeps their textures for the
 * next. A light is sized from its node, and its pool, cone and lamp are placed by fixed offsets in
 * its own coordinates. At snapshot time the fade, the breath or the flicker gives an opacity,
 * which is laid over render nodes kept until the size, appearance or lamp strength changes. The
 * light owns a reference to each kept node.
 */
#include "ui/projectmap/map_lights.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/window_root.h"

namespace vesk {

namespace {

// The lamp bar's shadow: half a point round it, a point down.
Rect barShadow(const Rect& bar) { return bar.offsetBy(0, 1).insetBy(-0.5, -0.5); }

constexpr double kDot = 7;
constexpr double kQuietFade = 0.3;

// Adds a closed path for the caller to fill. The radius is held to half the shorter side, so the
// arcs cannot overlap; cairo joins them with the straight sides by itself.
void roundedRect(cairo_t* cairo, const Rect& r, double radius) {
    radius = std::min({radius, r.width / 2, r.height / 2});
    // Without a new sub-path, the first arc would be joined by a line to whatever point the path
    // was left at.
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

struct Stop {
    double location;
    int r, g, b;
    double alpha;
};

// Colours are given as 0 to 255 and scaled to cairo's 0 to 1; the opacity multiplies each stop's
// alpha, so the gradient keeps its shape as it dims.
void addStops(cairo_pattern_t* pattern, std::initializer_list<Stop> stops, double opacity) {
    for (const auto& s : stops) cairo_pattern_add_color_stop_rgba(pattern, s.location, s.r / 255.0, s.g / 255.0, s.b / 255.0, s.alpha * opacity);
}

}  // namespace

PigmentDot::PigmentDot(SealPigment pigment) : pigment_(pigment) { accessibility::hide(*this); }

VeskRGBA PigmentDot::colour(SealPigment pigment, bool dark) {
    VeskRGBA c = seal_pigment::rgba(pigment);
    // Brightening can pass full strength, so each channel is capped: 0.8 * 1.35 is 1.08 and
    // becomes 1.
    if (dark) return {std::min(1.0, c.red * 1.35), std::min(1.0, c.green * 1.35), std::min(1.0, c.blue * 1.35), 1};
    return {c.red, c.green, c.blue, 0.8};
}

int PigmentDot::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(kDot)); }

void PigmentDots::add(const PigmentDot& dot, const graphene_rect_t& bounds, double opacity) {
    if (opacity > 0) dots_.push_back({dot.pigment(), bounds, opacity});
}

void PigmentDots::draw(GtkSnapshot* snapshot, bool dark, double pixels) {
    if (dots_.empty()) return;
    // A stable sort keeps dots of one pigment in the order they were added, so overlapping ones do
    // not swap from frame to frame.
    std::stable_sort(dots_.begin(), dots_.end(), [](const Dot& a, const Dot& b) { return a.pigment < b.pigment; });
    // Cleared only before the loop, so a texture made for this frame stays until its dots are
    // drawn; one frame may take the map past 64.
    if (textures_.size() > 64) textures_.clear();  // sizes of a zoom gone by
    for (const Dot& dot : dots_) {
        // The dot's side in pixels as drawn; its corners are 2 of its 7 points.
        int side = std::max(1, static_cast<int>(std::lround(dot.bounds.size.width * pixels)));
        // A new key gives an empty entry, filled just below. A dot 7 points wide at 2 pixels a
        // point has side 14 and a corner radius of 14 * 2 / 7 = 4.
        auto& texture = textures_[{dot.pigment, dark, side}];
        if (!texture) {
            VeskRGBA c = PigmentDot::colour(dot.pigment, dark);
            texture = Glib::wrap(cairo_shapes::texture(side, side, [&](cairo_t* cairo) {
                cairo_shapes::roundedRect(cairo, 0, 0, side, side, side * 2 / kDot);
                cairo_shapes::setSource(cairo, c);
                cairo_fill(cairo);
            }));
        }
        if (dot.opacity < 1) gtk_snapshot_push_opacity(snapshot, dot.opacity);
        gtk_snapshot_append_texture(snapshot, texture->gobj(), &dot.bounds);
        if (dot.opacity < 1) gtk_snapshot_pop(snapshot);
    }
    // The gathered dots belong to one frame; left here they would be drawn again in the next.
    dots_.clear();
}

Rect MapLight::frame(const Rect& node) { return {node.x - 36, node.y - 30, node.width + 72, 104}; }

// For a card at 36, 30 and 100 wide the centre is 86: the bar starts at 67, 15, and the cone at
// 28, 19, 116 wide, 8 points past the card on each side. The cone starts one point above the bar's
// lower edge and the arms end one point below its upper edge, so no gap shows between the pieces.
// The card's height plays no part.
MapLight::Fixture MapLight::fixture(const Rect& card) {
    double centre = card.x + card.width / 2;
    Rect bar{centre - 19, card.y - 15, 38, 5};
    double w = card.width + 16;
    Rect cone{centre - w / 2, bar.y + 4, w, 17};
    return {bar, cone, {bar.x + 8, bar.y - 6, 1.5, 7}, {bar.maxX() - 8 - 1.5, bar.y - 6, 1.5, 7}};
}

// Times below zero count as the start of a breath. The cosine softens both turns: 0 s gives 0.7,
// 0.8 s gives 0.85, 1.6 s gives 1, and 2.4 s gives 0.85 again.
double MapLight::breathAt(double time) {
    double t = std::fmod(std::max(time, 0.0), 3.2);
    double p = t < 1.6 ? t / 1.6 : (3.2 - t) / 1.6;
    return 0.7 + 0.3 * (0.5 - 0.5 * std::cos(M_PI * p));
}

MapLight::MapLight(Kind kind, int flickerToken) : kind_(kind), token_(flickerToken) {
    accessibility::hide(*this);
    // The frame reaches well past the node, so the light must let the pointer through to what lies
    // under it.
    set_can_target(false);
}

void MapLight::setNode(Size node) {
    if (std::exchange(node_, node) == node) return;
    queue_resize();
}

void MapLight::setQuiet(bool quiet) {
    // Setting the same value again must not stamp a new time, or the fade would start over.
    if (std::exchange(quiet_, quiet) == quiet) return;
    quietSince_ = phaseTime();
    queue_draw();
}

void MapLight::setFlickerToken(int token) {
    // The token is stored even when the light is not breathing, so a burst that came while it was
    // quiet is not played when it wakes.
    if (std::exchange(token_, token) == token) return;
    if (breathing()) flicker_.trigger();
}

// With no change yet, or with reduced motion, the fade counts as finished. Halfway through, at
// 0.15 s, p is 0.5 and squares to 0.25: a light going quiet returns 0.25, one waking returns 0.75.
double MapLight::quietness() const {
    double t = quietSince_ < 0 || reduceMotion() ? kQuietFade : phaseTime() - quietSince_;
    double p = std::clamp(t / kQuietFade, 0.0, 1.0);
    p = p * p;  // ease-in
    return quiet_ ? p : 1 - p;
}

double MapLight::lightNow() const {
    if (flicker_.running()) return flicker_.opacity();
    // The comparison with zero is exact on purpose: the clamp makes p exactly 1 once the fade
    // ends, so a waking light rises to its still 0.85 first and only then breathes.
    if (breathing() && quietness() == 0) return breathAt(phaseTime());
    return lightOpacity(false) * (1 - quietness());
}

int MapLight::length(Gtk::Orientation orientation) const {
    Rect f = frame({0, 0, node_.width, node_.height});
    return static_cast<int>(std::ceil(orientation == Gtk::Orientation::HORIZONTAL ? f.width : f.height));
}

// Cairo's space is scaled so that a unit circle becomes the pool's ellipse, and the round gradient
// stretches with it. A node 100 wide gives half-axes of 86 and 52. The size here must agree with
// what frame returns.
void MapLight::drawPool(cairo_t* cairo, bool dark, double opacity) const {
    // The pool fills the light's frame.
    Rect pool{0, 0, node_.width + 72, 104};
    cairo_save(cairo);
    cairo_translate(cairo, pool.width / 2, pool.height / 2);
    cairo_scale(cairo, pool.width / 2, pool.height / 2);
    cairo_pattern_t* gradient = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    if (dark) addStops(gradient, {{0, 240, 184, 101, 0.22}, {0.52, 240, 184, 101, 0.08}, {1, 240, 184, 101, 0}}, opacity);
    else addStops(gradient, {{0, 228, 181, 99, 0.3}, {0.55, 228, 181, 99, 0.12}, {1, 228, 181, 99, 0}}, opacity);
    cairo_set_source(cairo, gradient);
    cairo_arc(cairo, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cairo);
    cairo_pattern_destroy(gradient);
    cairo_restore(cairo);
}

void MapLight::drawCone(cairo_t* cairo, bool dark, double light) const {
    // 36 and 30 are the node's place inside the light's frame, the same margins that frame adds;
    // changing one without the other would shift the lamp off its node.
    Fixture f = fixture({36, 30, node_.width, node_.height});
    // The cone: 34 points wide at the lamp, the node's width at the node.
    cairo_pattern_t* cone = cairo_pattern_create_linear(0, f.cone.y, 0, f.cone.maxY());
    if (dark) addStops(cone, {{0, 242, 194, 116, 0.3}, {0.7, 242, 194, 116, 0.06}, {1, 242, 194, 116, 0}}, light);
    else addStops(cone, {{0, 236, 196, 120, 0.42}, {0.7, 236, 196, 120, 0.1}, {1, 236, 196, 120, 0}}, light);
    double mid = f.cone.x + f.cone.width / 2;
    // For a node 100 wide the upper edge runs from 69 to 103 and the lower from 28 to 144.
    cairo_move_to(cairo, mid - 17, f.cone.y);
    cairo_line_to(cairo, mid + 17, f.cone.y);
    cairo_line_to(cairo, f.cone.maxX(), f.cone.maxY());
    cairo_line_to(cairo, f.cone.x, f.cone.maxY());
    cairo_close_path(cairo);
    cairo_set_source(cairo, cone);
    cairo_fill(cairo);
    cairo_pattern_destroy(cone);
}

void MapLight::drawLamp(cairo_t* cairo, bool dark, double lamp) const {
    Fixture f = fixture({36, 30, node_.width, node_.height});
    // The hangers, then the bar over them with its shadow.
    if (dark) cairo_set_source_rgba(cairo, 150 / 255.0, 100 / 255.0, 26 / 255.0, 0.45 * lamp);
    else cairo_set_source_rgba(cairo, 138 / 255.0, 96 / 255.0, 22 / 255.0, 0.45 * lamp);
    // The arms go first because they reach one point into the bar, which then covers their ends.
    for (const Rect& arm : {f.leftArm, f.rightArm}) cairo_rectangle(cairo, arm.x, arm.y, arm.width, arm.height);
    cairo_fill(cairo);
    cairo_set_source_rgba(cairo, 90 / 255.0, 60 / 255.0, 20 / 255.0, 0.3 * lamp);
    roundedRect(cairo, barShadow(f.bar), 3);
    cairo_fill(cairo);
    cairo_pattern_t* bar = cairo_pattern_create_linear(0, f.bar.y, 0, f.bar.maxY());
    if (dark) addStops(bar, {{0, 243, 204, 134, 1}, {0.6, 207, 150, 59, 1}, {1, 174, 119, 38, 1}}, lamp);
    else addStops(bar, {{0, 237, 203, 134, 1}, {0.6, 195, 146, 64, 1}, {1, 168, 122, 44, 1}}, lamp);
    roundedRect(cairo, f.bar, 2.5);
    cairo_set_source(cairo, bar);
    cairo_fill(cairo);
    cairo_pattern_destroy(bar);
}

MapLight::~MapLight() { forget(); }

// Clearing the pointers as well as the references is what makes the next snapshot draw the layers
// again.
void MapLight::forget() {
    for (GskRenderNode** node : {&pool_, &cone_, &lamp_}) {
        if (*node) gsk_render_node_unref(*node);
        *node = nullptr;
    }
}

// For the lamp of a node 100 wide the pieces span 66.5 to 105.5 across and 9 to 21.5 down; rounded
// outwards with a point on each side, that gives 65, 8, 42 by 15. A piece added to a drawing must
// be listed here too, or it may be cut off.
Rect MapLight::layerBounds(Layer layer, Size node) {
    Rect light = frame({0, 0, node.width, node.height}), whole{0, 0, light.width, light.height};
    Fixture lamp = fixture({36, 30, node.width, node.height});
    // A point round the pieces for their smoothed edges.
    auto enclosing = [](std::initializer_list<Rect> pieces) {
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const Rect& piece : pieces) {
            left = std::min(left, piece.x), top = std::min(top, piece.y);
            right = std::max(right, piece.maxX()), bottom = std::max(bottom, piece.maxY());
        }
        return Rect{std::floor(left) - 1, std::floor(top) - 1, std::ceil(right) - std::floor(left) + 2,
                    std::ceil(bottom) - std::floor(top) + 2};
    };
    switch (layer) {
        case Layer::pool:
            return whole;
        case Layer::cone:
            return enclosing({lamp.cone});
        case Layer::lamp:
            return enclosing({lamp.bar, barShadow(lamp.bar), lamp.leftArm, lamp.rightArm});
    }
    return whole;
}

// The drawing uses the light's own coordinates, since the bounds only limit the area. The caller
// owns the node returned, which may be null.
GskRenderNode* MapLight::drawn(Layer layer, const std::function<void(cairo_t*)>& draw) const {
    Rect r = layerBounds(layer, node_);
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(r.x), static_cast<float>(r.y),
                                                static_cast<float>(r.width), static_cast<float>(r.height));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    cairo_t* cairo = gtk_snapshot_append_cairo(snapshot, &bounds);
    draw(cairo);
    // The context has to be finished before the snapshot is turned into a node.
    cairo_destroy(cairo);
    return gtk_snapshot_free_to_node(snapshot);
}

// The light's layers are drawn once for a size and appearance and kept: a breath or a flicker
// only changes the opacity over them, so the renderer reuses what it rasterised.
void MapLight::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (get_width() <= 0 || get_height() <= 0) return;
    bool dark = VeskWindowRoot::appearanceOf(*this).dark;
    // Goes from 1 when lit to 0.6 when quiet; a quarter of the way it is 0.9.
    double lamp = lampOpacity(false) + (lampOpacity(true) - lampOpacity(false)) * quietness();
    // The lamp's strength is part of the key because it is painted into the lamp's node, so a
    // fixture draws its layers again during the fade. A pool has no lamp and uses 0, which spares
    // it that.
    Drawn key{get_width(), get_height(), dark, kind_ == Kind::fixture ? lamp : 0};
    if (!(key == drawn_)) {
        forget();
        drawn_ = key;
    }
    // A reference to the kept pointer, so assigning to it below stores the node for later frames.
    GskRenderNode*& light = kind_ == Kind::pool ? pool_ : cone_;
    if (!light)
        light = kind_ == Kind::pool ? drawn(Layer::pool, [&](cairo_t* cairo) { drawPool(cairo, dark, 1); })
                                    : drawn(Layer::cone, [&](cairo_t* cairo) { drawCone(cairo, dark, 1); });
    if (double opacity = lightNow(); opacity > 0 && light) {
        // The push and the pop must test the same value to stay paired; at full opacity neither is
        // needed.
        if (opacity < 1) gtk_snapshot_push_opacity(snapshot->gobj(), opacity);
        gtk_snapshot_append_node(snapshot->gobj(), light);
        if (opacity < 1) gtk_snapshot_pop(snapshot->gobj());
    }
    if (kind_ == Kind::pool) return;
    // Appended outside the opacity above, so the bar and arms hold steady while the cone breathes
    // or flickers.
    if (!lamp_) lamp_ = drawn(Layer::lamp, [&](cairo_t* cairo) { drawLamp(cairo, dark, lamp); });
    if (lamp_) gtk_snapshot_append_node(snapshot->gobj(), lamp_);
}

}  // namespace vesk

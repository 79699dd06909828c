
/*
 * Draws the map's content straight into the widget's snapshot or, once nothing moves, through a
 * texture covering what the view shows and a margin. A snapshot first settles the region, which
 * later steps read from drawnRegion_ to leave out what lies beyond it, then draws washes, drag
 * layer and children in that order. Both regions outlast the snapshot, so that a pan or the end of
 * a movement can tell whether another draw is due. What lies over the lamps is kept as nodes for
 * another widget to draw.
 */
#include "ui/projectmap/map_content_drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gdkmm/texture.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/snapshot.h>

#include "ui/design/cairo_shapes.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

namespace {

// The texture is drawn by a software renderer of its own: a window's GL renderer drew the washes
// of a texture made aside wrongly once another window had a renderer too.
GskRenderer* asideRenderer() {
    // Made and realized without a surface on the first call, then shared and kept until the
    // process ends.
    static GskRenderer* const renderer = [] {
        GskRenderer* made = gsk_cairo_renderer_new();
        gsk_renderer_realize(made, nullptr, nullptr);
        return made;
    }();
    return renderer;
}

}  // namespace

MapContentDrawing::MapContentDrawing(Gtk::Widget& content, Host& host, const ProjectMapView& view,
                                     const ProjectMapModel& model, const WashFades& washes)
    : content_(content), host_(host), view_(view), model_(model), washes_(washes) {}

// over_ owns a reference to each node; emptying the list lets this run again without unreffing a
// node twice.
void MapContentDrawing::release() {
    for (GskRenderNode* node : over_) gsk_render_node_unref(node);
    over_.clear();
}

void MapContentDrawing::snapshot(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // Cleared before anything can return early. It stays empty unless a texture is appended below,
    // and settled() takes an empty one as the sign that a draw is still due.
    cachedRegion_.reset();
    std::optional<graphene_rect_t> region = gtk_widget_get_native(content_.gobj()) ? cacheRegion() : std::nullopt;
    // Only what the view can show is drawn: a texture's region, or while nodes move (each
    // frame draws again) what the view shows now; a pan past it draws again.
    drawnRegion_ = region ? region : movingRegion();
    if (!region) {
        draw(snapshot);
        return;
    }
    auto aside = Gtk::Snapshot::create();
    draw(aside);
    GskRenderNode* node = gtk_snapshot_to_node(aside->gobj());
    if (!node) return;
    // The region is in widget points, the texture in device pixels. At scale factor 2 a region of
    // 900 by 700 points at (100, 0) is rendered as 1800 by 1400 pixels from (200, 0), then
    // appended over the same 900 by 700 points, which keeps text sharp.
    auto scale = static_cast<float>(content_.get_scale_factor());
    GskTransform* scaling = gsk_transform_scale(nullptr, scale, scale);  // none at scale 1
    GskRenderNode* scaled = scaling ? gsk_transform_node_new(node, scaling) : gsk_render_node_ref(node);
    gsk_transform_unref(scaling);
    graphene_rect_t pixels;
    graphene_rect_scale(&*region, scale, scale, &pixels);
    GdkTexture* texture = gsk_renderer_render_texture(asideRenderer(), scaled, &pixels);
    // Drops the scaling node or, at scale 1, the extra reference taken on node, which must itself
    // live on for the fallback below.
    gsk_render_node_unref(scaled);
    if (!texture) {  // a renderer that cannot draw aside: the content as it is
        gtk_snapshot_append_node(snapshot->gobj(), node);
        gsk_render_node_unref(node);
        return;
    }
    gsk_render_node_unref(node);
    gtk_snapshot_append_texture(snapshot->gobj(), texture, &*region);
    g_object_unref(texture);
    cachedRegion_ = region;
}

void MapContentDrawing::viewportMoved() {
    if (!drawnRegion_) return;
    graphene_rect_t shown = this->shown();
    // shown() is clipped to the content just as a cached region is, so the test still holds at the
    // content's edge, where the margin is cut off.
    if (!graphene_rect_contains_rect(&*drawnRegion_, &shown)) content_.queue_draw();
}

void MapContentDrawing::settled() {
    // With a texture in place nothing is queued; without one, the new draw tries cacheRegion()
    // again.
    if (!cachedRegion_) content_.queue_draw();
}

graphene_rect_t MapContentDrawing::shown() const {
    auto h = view_.get_hadjustment(), v = view_.get_vadjustment();
    // A page size of 0, as before the first allocation, falls back to the view's own size, or
    // nothing would count as shown.
    double width = h->get_page_size() > 0 ? h->get_page_size() : view_.get_width();
    double height = v->get_page_size() > 0 ? v->get_page_size() : view_.get_height();
    graphene_rect_t visible = GRAPHENE_RECT_INIT(static_cast<float>(h->get_value()), static_cast<float>(v->get_value()),
                                                 static_cast<float>(width), static_cast<float>(height));
    graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(content_.get_width()), static_cast<float>(content_.get_height()));
    graphene_rect_t out;
    graphene_rect_intersection(&visible, &bounds, &out);
    return out;
}

std::optional<graphene_rect_t> MapContentDrawing::movingRegion() const {
    if (!host_.moving() || view_.viewMoving() || model_.drag.get()) return std::nullopt;
    graphene_rect_t around = shown();
    // A negative inset grows the rectangle. Shown from x 100.5 and 800 wide, it runs from 68.5 to
    // 932.5 and is rounded outwards to 68 and 933.
    graphene_rect_inset(&around, -kMovingMargin, -kMovingMargin);
    graphene_rect_round_extents(&around, &around);
    return around;
}

bool MapContentDrawing::inDrawnRegion(Gtk::Widget& child) const {
    if (!drawnRegion_) return true;
    graphene_rect_t bounds;
    // A child whose bounds cannot be worked out is drawn rather than dropped.
    if (!gtk_widget_compute_bounds(child.gobj(), content_.gobj(), &bounds)) return true;
    // The bounds leave out shadows. A child ending 30 points before the region still counts, as
    // its shadow may reach 40 and would otherwise be missing at the edge.
    graphene_rect_inset(&bounds, -kShadowReach, -kShadowReach);
    return graphene_rect_intersection(&bounds, &*drawnRegion_, nullptr);
}

std::optional<graphene_rect_t> MapContentDrawing::cacheRegion() const {
    if (view_.viewMoving() || host_.moving() || model_.drag.get()) return std::nullopt;
    graphene_rect_t around = shown(), bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(content_.get_width()),
                                                                  static_cast<float>(content_.get_height()));
    graphene_rect_inset(&around, -static_cast<float>(kCacheMargin), -static_cast<float>(kCacheMargin));
    graphene_rect_round_extents(&around, &around);
    graphene_rect_t region;
    if (!graphene_rect_intersection(&around, &bounds, &region)) return std::nullopt;
    float scale = static_cast<float>(content_.get_scale_factor());
    // Measured in pixels: 3000 points at scale factor 2 count as 6000. Over the limit there is no
    // texture, and as nothing moves, movingRegion() gives no region either, so the whole content
    // is drawn directly.
    if (region.size.width * scale > kCacheSide || region.size.height * scale > kCacheSide) return std::nullopt;
    return region;
}

void MapContentDrawing::draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Point o = host_.offset();
    double zoom = view_.magnification();
    VeskAppearance appearance = VeskWindowRoot::appearanceOf(content_);
    const MapScene& scene = model_.scene.get();
    // Document rectangles in widget points.
    auto place = [&](const Rect& r) {
        // The document's margins grow with the zoom, while the offset is already in widget points
        // and is added unscaled.
        return GRAPHENE_RECT_INIT(static_cast<float>(o.x + (r.x + MapDocument::leading) * zoom),
                                  static_cast<float>(o.y + (r.y + MapDocument::top) * zoom),
                                  static_cast<float>(r.width * zoom), static_cast<float>(r.height * zoom));
    };
    std::vector<MapGround::Wash> placed;
    std::vector<std::string> areas;
    for (const auto& area : scene.areas) areas.push_back(area.id);
    bool fading = false;
    for (const auto& wash : washes_.drawn(areas, VeskFade::now())) {
        // Taken before the opacity test, so a wash too faint to draw but still easing also marks
        // the ground as fading.
        fading = fading || wash.easing;
        if (wash.opacity > 0.002)
            placed.push_back({wash.index, {wash.rect.width, wash.rect.height}, place(wash.rect), wash.opacity});
    }
    ground_.draw(placed, {appearance, drawnRegion_, static_cast<float>(content_.get_scale_factor()), fading});
    if (ground_.node()) gtk_snapshot_append_node(snapshot->gobj(), ground_.node());
    if (const auto& drag = model_.drag.get()) drawDragLayer(snapshot, *drag, scene, appearance, place);
    Layers order = host_.layers();
    if (GskRenderNode* node = drawZoomed(order.content, order.dots, order.labelsEnd, appearance.dark)) {
        gtk_snapshot_append_node(snapshot->gobj(), node);
        gsk_render_node_unref(node);
    }
    // What draws over the lamps is drawn aside, for the layers to lay over them.
    release();
    // A labelsEnd of 0 puts each dot directly over its own child. A child that draws nothing adds
    // no node, so positions in over_ need not match those in order.over. The references returned
    // pass to over_.
    for (std::size_t i = 0; i < order.over.size(); ++i)
        if (GskRenderNode* node = drawZoomed({order.over[i]}, {order.overDots[i]}, 0, appearance.dark))
            over_.push_back(node);
}

template <typename Place>
void MapContentDrawing::drawDragLayer(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const MapDrag& drag,
                                      const MapScene& scene, const VeskAppearance& appearance,
                                      const Place& place) const {
    double zoom = view_.magnification();
    VeskRGBA ink = VeskColor{VeskColor::Token::ink}.resolved(appearance);
    auto outline = [&](const Rect& rect, double radius, double inkAlpha, double width, double on, double off,
                       std::optional<VeskRGBA> fill) {
        graphene_rect_t bounds = place(rect);
        auto cairo = snapshot->append_cairo(&bounds);
        cairo_t* c = cairo->cobj();
        // Cairo centres a stroke on its path, so the path moves in by half the line: a width of
        // 1.5 at zoom 2 is a 3 point line, inset by 1.5. Otherwise its outer half would fall
        // outside the bounds and be clipped.
        double inset = width * zoom / 2;
        cairo_shapes::roundedRect(c, bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                                  bounds.size.height - 2 * inset, radius * zoom);
        if (fill) {
            cairo_shapes::setSource(c, *fill);
            cairo_fill_preserve(c);
        }
        cairo_shapes::setSource(c, ink, inkAlpha);
        cairo_set_line_width(c, width * zoom);
        double dashes[] = {on * zoom, off * zoom};
        cairo_set_dash(c, dashes, 2, 0);
        cairo_stroke(c);
    };
    outline(drag.origin, 10, 0.3, 1, 4, 3, std::nullopt);
    if (!drag.targetArea) return;
    auto target =
        std::find_if(scene.areas.begin(), scene.areas.end(), [&](const auto& a) { return a.id == *drag.targetArea; });
    // An area no longer in the scene gets neither highlight nor slot; the hole is already drawn.
    if (target == scene.areas.end()) return;
    const auto& washes = VeskColor::washes();
    // A negative index counts as 0 and a large one wraps round, so the lookup stays in range: with
    // six washes, 7 picks the one at index 1.
    VeskColor wash = washes[static_cast<std::size_t>(std::max<std::int64_t>(target->washIndex, 0)) % washes.size()];
    wash.alpha *= 0.08;
    const Rect& f = target->frame;
    // Reaches 6 points past the frame on the left and 4 on the right and at the top, but stops 6
    // short of the bottom. A frame 100 wide from x 50 is outlined from 44 to 154.
    outline({f.x - 6, f.y - 4, f.width + 10, f.height - 2}, 28, 0.28, 1.5, 5, 4, wash.resolved(appearance));
    if (drag.slot) {
        VeskRGBA faint = ink;
        faint.alpha *= 0.035;
        outline(*drag.slot, 10, 0.36, 1.5, 5, 4, faint);
    }
}

GskRenderNode* MapContentDrawing::drawZoomed(const std::vector<Gtk::Widget*>& children,
                                             const std::vector<const PigmentDot*>& dots, std::size_t labelsEnd,
                                             bool dark) {
    double zoom = view_.magnification(), pixels = content_.get_scale_factor() * zoom;
    GtkSnapshot* zoomed = gtk_snapshot_new();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Stands before the region test, so the labels' dots are drawn even when this child is
        // left out. With five children and labelsEnd 3, the dots of 0 to 2 go down before child 3,
        // which can then cover them; 3 and 4 are each followed by their own.
        if (i == labelsEnd) dots_.draw(zoomed, dark, pixels);
        if (!inDrawnRegion(*children[i])) continue;
        snapshotZoomed(*children[i], zoomed);
        addDot(dots[i], *children[i]);
        if (i >= labelsEnd) dots_.draw(zoomed, dark, pixels);
    }
    dots_.draw(zoomed, dark, pixels);
    GskRenderNode* drawn = gtk_snapshot_free_to_node(zoomed);
    GskTransform* scaling = gsk_transform_scale(nullptr, static_cast<float>(zoom), static_cast<float>(zoom));
    if (!drawn || !scaling) return drawn;
    GskRenderNode* node = gsk_transform_node_new(drawn, scaling);
    gsk_transform_unref(scaling);
    gsk_render_node_unref(drawn);
    return node;
}

void MapContentDrawing::snapshotZoomed(Gtk::Widget& child, GtkSnapshot* snapshot) {
    // Unzoomed, a child's own transform is its move (and a carried node's turn): drawn as it is.
    if (view_.magnification() == 1) {
        gtk_widget_snapshot_child(content_.gobj(), child.gobj(), snapshot);
        return;
    }
    // The child's own transform already holds the zoom, and the target will be scaled by it again.
    // Drawing aside gives a node from which that transform can be taken off.
    GtkSnapshot* aside = gtk_snapshot_new();
    gtk_widget_snapshot_child(content_.gobj(), child.gobj(), aside);
    GskRenderNode* node = gtk_snapshot_free_to_node(aside);
    if (!node) return;
    auto zoom = static_cast<float>(view_.magnification());
    float sx = 1, sy = 1, dx = 0, dy = 0;
    GskTransform* transform =
        gsk_render_node_get_node_type(node) == GSK_TRANSFORM_NODE ? gsk_transform_node_get_transform(node) : nullptr;
    // Only a child merely scaled and moved is redrawn without its transform; a turned one keeps it.
    bool affine = transform && gsk_transform_get_category(transform) >= GSK_TRANSFORM_CATEGORY_2D_AFFINE;
    if (affine) gsk_transform_to_affine(transform, &sx, &sy, &dx, &dy);
    // A child with a further scale of its own fails this and keeps its transform; the tolerance
    // absorbs float rounding.
    if (affine && std::abs(sx - zoom) < 1e-5f && std::abs(sy - zoom) < 1e-5f) {
        // The node a translated snapshot would make, without saving and restoring its state.
        graphene_point_t by = GRAPHENE_POINT_INIT(dx / zoom, dy / zoom);
        // Borrowed from node, which is therefore unreffed last.
        GskRenderNode* drawn = gsk_transform_node_get_child(node);
        if (GskTransform* moved = gsk_transform_translate(nullptr, &by)) {  // none for no move
            GskRenderNode* placed = gsk_transform_node_new(drawn, moved);
            gsk_transform_unref(moved);
            gtk_snapshot_append_node(snapshot, placed);
            gsk_render_node_unref(placed);
        } else {
            gtk_snapshot_append_node(snapshot, drawn);
        }
    } else {
        gtk_snapshot_save(snapshot);
        // Cancels the outer zoom, so the child's whole transform applies unchanged.
        gtk_snapshot_scale(snapshot, 1 / zoom, 1 / zoom);
        gtk_snapshot_append_node(snapshot, node);
        gtk_snapshot_restore(snapshot);
    }
    gsk_render_node_unref(node);
}

void MapContentDrawing::addDot(const PigmentDot* dot, const Gtk::Widget& node) {
    // A node that is not drawable shows no label, so its dot must not appear alone.
    if (!dot || !gtk_widget_is_drawable(const_cast<Gtk::Widget&>(node).gobj())) return;
    graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), at = zero;
    if (!gtk_widget_compute_point(const_cast<PigmentDot*>(dot)->gobj(), content_.gobj(), &zero, &at)) return;
    auto zoom = static_cast<float>(view_.magnification());
    // The position has the zoom in it, the dot's size does not. At zoom 1.5 a dot at x 90 and 8
    // wide is stored as 60 and 8, and shows at 90, 12 wide.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(at.x / zoom, at.y / zoom, static_cast<float>(dot->get_width()),
                                                static_cast<float>(dot->get_height()));
    // The dot is drawn apart from its node, so the node's opacity is passed along for both to fade
    // together.
    dots_.add(*dot, bounds, node.get_opacity());
}

}  // namespace vesk

// What the map draws: area washes, the drag layer and its children by stacking level under one zoom.

#include "ui/projectmap/map_content.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/snapshot.h>
#include <gdkmm/texture.h>

#include "ui/design/cairo_shapes.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {

// Draws from the bottom up: washes, drag outlines, then the children under the zoom. The children
// above the lamps are not appended here but left in over_ as nodes of their own.
void MapContent::draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Point o = offset();
    double zoom = view_.zoom_;
    VeskAppearance appearance = VeskWindowRoot::appearanceOf(*this);
    const MapScene& scene = model_.scene.get();
    // Document rectangles in widget points.
    auto place = [&](const Rect& r) {
        return GRAPHENE_RECT_INIT(static_cast<float>(o.x + (r.x + MapDocument::leading) * zoom),
                                  static_cast<float>(o.y + (r.y + MapDocument::top) * zoom),
                                  static_cast<float>(r.width * zoom), static_cast<float>(r.height * zoom));
    };
    std::vector<MapGround::Wash> placed;
    std::vector<std::string> areas;
    for (const auto& area : scene.areas) areas.push_back(area.id);
    bool fading = false;
    for (const auto& wash : washes_.drawn(areas, monotonicSeconds())) {
        // Noted before the opacity test, so a wash that is easing but still too faint to draw
        // keeps the ground from caching one texture.
        fading = fading || wash.easing;
        if (wash.opacity > 0.002)
            placed.push_back({wash.index, {wash.rect.width, wash.rect.height}, place(wash.rect), wash.opacity});
    }
    ground_.draw(placed, {appearance, drawnRegion_, static_cast<float>(get_scale_factor()), fading});
    if (ground_.node()) gtk_snapshot_append_node(snapshot->gobj(), ground_.node());
    if (const auto& drag = model_.drag.get()) drawDragLayer(snapshot, *drag, scene, appearance, place);
    Layers order = layers();
    if (GskRenderNode* node = drawZoomed(order.content, order.dots, order.labelsEnd, appearance.dark)) {
        gtk_snapshot_append_node(snapshot->gobj(), node);
        // Appending takes a reference of its own, so the one drawZoomed handed over is given back
        // here.
        gsk_render_node_unref(node);
    }
    // What draws over the lamps is drawn aside, for the layers to lay over them.
    dropOver();
    // One node for each child, drawn with its own dot; over_ owns them until the next dropOver.
    for (std::size_t i = 0; i < order.over.size(); ++i)
        if (GskRenderNode* node = drawZoomed({order.over[i]}, {order.overDots[i]}, 0, appearance.dark)) over_.push_back(node);
}

template <typename Place>
void MapContent::drawDragLayer(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const MapDrag& drag, const MapScene& scene,
                   const VeskAppearance& appearance, const Place& place) const {
    double zoom = view_.zoom_;
    VeskRGBA ink = VeskColor{VeskColor::Token::ink}.resolved(appearance);
    auto outline = [&](const Rect& rect, double radius, double inkAlpha, double width, double on, double off,
                       std::optional<VeskRGBA> fill) {
        graphene_rect_t bounds = place(rect);
        auto cairo = snapshot->append_cairo(&bounds);
        cairo_t* c = cairo->cobj();
        // Half the line width inwards, so the stroke stays inside the bounds the cairo node is cut
        // to: a line of 1.5 at zoom 2 is 3 points wide and moves in by 1.5.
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
    auto target = std::find_if(scene.areas.begin(), scene.areas.end(), [&](const auto& a) { return a.id == *drag.targetArea; });
    if (target == scene.areas.end()) return;
    const auto& washes = VeskColor::washes();
    // A negative index becomes 0 before the cast, which would otherwise turn it into a huge
    // number, and one past the end wraps round: with six washes, 7 picks the wash at 1.
    VeskColor wash = washes[static_cast<std::size_t>(std::max<std::int64_t>(target->washIndex, 0)) % washes.size()];
    wash.alpha *= 0.08;
    const Rect& f = target->frame;
    // The outline reaches 6 past the frame on the left, 4 on the right and 4 above, and ends 6
    // short of its bottom edge.
    outline({f.x - 6, f.y - 4, f.width + 10, f.height - 2}, 28, 0.28, 1.5, 5, 4, wash.resolved(appearance));
    if (drag.slot) {
        VeskRGBA faint = ink;
        faint.alpha *= 0.035;
        outline(*drag.slot, 10, 0.36, 1.5, 5, 4, faint);
    }
}

// Gathers the children in unzoomed units and puts a single scale around them all. The first
// labelsEnd children have their dots drawn together; after those, each child's dot follows it at
// once, so a later child that overlaps covers it. The dots list must run parallel to the children.
// The caller owns the node returned, which is null if nothing was drawn.
GskRenderNode* MapContent::drawZoomed(const std::vector<Gtk::Widget*>& children, const std::vector<const PigmentDot*>& dots, std::size_t labelsEnd,
                          bool dark) {
    double zoom = view_.zoom_, pixels = get_scale_factor() * zoom;
    GtkSnapshot* zoomed = gtk_snapshot_new();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Stands before the region test, so the labels' dots are drawn even if the first child
        // after them is skipped.
        if (i == labelsEnd) dots_.draw(zoomed, dark, pixels);
        if (!inDrawnRegion(*children[i])) continue;
        snapshotZoomed(*children[i], zoomed);
        addDot(dots[i], *children[i]);
        if (i >= labelsEnd) dots_.draw(zoomed, dark, pixels);
    }
    // Needed when the children are all labels: with three of them and labelsEnd 3, the loop never
    // reaches index 3.
    dots_.draw(zoomed, dark, pixels);
    GskRenderNode* drawn = gtk_snapshot_free_to_node(zoomed);
    GskTransform* scaling = gsk_transform_scale(nullptr, static_cast<float>(zoom), static_cast<float>(zoom));
    // A scale of 1 is the identity, which GSK gives as null, so at zoom 1 the node goes back
    // without a wrapper.
    if (!drawn || !scaling) return drawn;
    GskRenderNode* node = gsk_transform_node_new(drawn, scaling);
    gsk_transform_unref(scaling);
    gsk_render_node_unref(drawn);
    return node;
}

// A child's own transform already holds the zoom, and drawZoomed scales everything once more, so
// the child's share has to be taken out here.
void MapContent::snapshotZoomed(Gtk::Widget& child, GtkSnapshot* snapshot) {
    // Unzoomed, a child's own transform is its move (and a carried node's turn): drawn as it is.
    if (view_.zoom_ == 1) {
        gtk_widget_snapshot_child(gobj(), child.gobj(), snapshot);
        return;
    }
    GtkSnapshot* aside = gtk_snapshot_new();
    gtk_widget_snapshot_child(gobj(), child.gobj(), aside);
    GskRenderNode* node = gtk_snapshot_free_to_node(aside);
    if (!node) return;
    auto zoom = static_cast<float>(view_.zoom_);
    float sx = 1, sy = 1, dx = 0, dy = 0;
    GskTransform* transform = gsk_render_node_get_node_type(node) == GSK_TRANSFORM_NODE ? gsk_transform_node_get_transform(node) : nullptr;
    // Only a child merely scaled and moved is redrawn without its transform; a turned one keeps it.
    bool affine = transform && gsk_transform_get_category(transform) >= GSK_TRANSFORM_CATEGORY_2D_AFFINE;
    if (affine) gsk_transform_to_affine(transform, &sx, &sy, &dx, &dy);
    // With zoom 2 and a child scaled by 2 and moved by 100, its content is appended with a move of
    // 50, which the outer scale brings back to 100. The tolerance allows for float rounding.
    if (affine && std::abs(sx - zoom) < 1e-5f && std::abs(sy - zoom) < 1e-5f) {
        // The node a translated snapshot would make, without saving and restoring its state.
        graphene_point_t by = GRAPHENE_POINT_INIT(dx / zoom, dy / zoom);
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
        // The inverse scale cancels the outer zoom and leaves the child's whole transform, turn
        // included, as it was.
        gtk_snapshot_save(snapshot);
        gtk_snapshot_scale(snapshot, 1 / zoom, 1 / zoom);
        gtk_snapshot_append_node(snapshot, node);
        gtk_snapshot_restore(snapshot);
    }
    gsk_render_node_unref(node);
}

void MapContent::addDot(const PigmentDot* dot, const Gtk::Widget& node) {
    if (!dot || !gtk_widget_is_drawable(const_cast<Gtk::Widget&>(node).gobj())) return;
    graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), at = zero;
    if (!gtk_widget_compute_point(const_cast<PigmentDot*>(dot)->gobj(), gobj(), &zero, &at)) return;
    auto zoom = static_cast<float>(view_.zoom_);
    // The point is in this widget's zoomed coordinates and the outer scale will apply again, so it
    // is divided: 120 at zoom 1.5 becomes 80. The dot's own width and height are unzoomed already.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(at.x / zoom, at.y / zoom, static_cast<float>(dot->get_width()), static_cast<float>(dot->get_height()));
    // The dot is drawn apart from its node, so the node's opacity has to be handed along.
    dots_.add(*dot, bounds, node.get_opacity());
}

MapContent::Layers MapContent::layers() const {
    Layers out;
    struct Layered {
        double level;
        Gtk::Widget* child;
        const PigmentDot* dot;
    };
    std::vector<Layered> layered;
    layered.reserve(nodes_.size() + names_.size() + 4);
    // Nodes are marked when made; only the few other children are wrapped.
    for (GtkWidget* child = gtk_widget_get_first_child(const_cast<MapContent*>(this)->gobj()); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (g_object_get_qdata(G_OBJECT(child), layeredChild())) continue;
        Gtk::Widget* other = Glib::wrap(child);
        // 11.5 puts the caption among what draws over the lamps; the other children get 0 and go
        // underneath with the labels.
        layered.push_back({other == caption_.get() ? 11.5 : 0, other, nullptr});
    }
    // The children and the model's nodes are both in id order: walked side by side.
    const auto& all = model_.nodes.get();
    auto known = all.begin();
    for (const auto& [id, node] : nodes_) {
        // A node the model does not have is stacked with the tier of a label.
        MapTier tier = reached(known, all.end(), id) ? known->second.tier : MapTier::label;
        layered.push_back({stackingLevel(id, tier, *node.button), node.button.get(), node.parts.dot});
    }
    // Stable, so children of equal level keep the order they were gathered in, nodes by id, and do
    // not swap from frame to frame.
    std::stable_sort(layered.begin(), layered.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    for (const auto& [level, child, dot] : layered) {
        bool over = level > 4;
        (over ? out.over : out.content).push_back(child);
        (over ? out.overDots : out.dots).push_back(dot);
        // The list is sorted, so these form the front of the content. Levels 0, 1, 3 and 11.5 give
        // three content children, a labelsEnd of 2 and one child over the lamps.
        if (level <= 1) out.labelsEnd = out.content.size();
    }
    for (const auto& [id, pair] : lights_) {
        out.pools.push_back(pair.first.get());
        out.lamps.push_back(pair.second.get());
    }
    return out;
}

std::vector<Gtk::Widget*> MapContent::drawingOrder() const {
    Layers order = layers();
    std::vector<Gtk::Widget*> all;
    // From the bottom up: pools lie under the content, lamps over it, and the raised children over
    // the lamps.
    for (const auto* part : {&order.pools, &order.content, &order.lamps, &order.over}) all.insert(all.end(), part->begin(), part->end());
    return all;
}

void MapContent::dropOver() {
    // over_ holds one reference to each node; clearing the list right after keeps a second call
    // from releasing them twice.
    for (GskRenderNode* node : over_) gsk_render_node_unref(node);
    over_.clear();
}

}  // namespace vesk

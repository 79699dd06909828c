// The map's render cache: the document drawn once into a texture around what the view shows.

#include "ui/projectmap/map_content.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/snapshot.h>

namespace vesk {

namespace {

// The texture is drawn by a software renderer of its own: a window's GL renderer drew the washes
// of a texture made aside wrongly once another window had a renderer too.
GskRenderer* asideRenderer() {
    static GskRenderer* const renderer = [] {
        GskRenderer* made = gsk_cairo_renderer_new();
        gsk_renderer_realize(made, nullptr, nullptr);
        return made;
    }();
    return renderer;
}

}  // namespace

void MapContent::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    cachedRegion_.reset();
    std::optional<graphene_rect_t> region = gtk_widget_get_native(gobj()) ? cacheRegion() : std::nullopt;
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
    auto scale = static_cast<float>(get_scale_factor());
    GskTransform* scaling = gsk_transform_scale(nullptr, scale, scale);  // none at scale 1
    GskRenderNode* scaled = scaling ? gsk_transform_node_new(node, scaling) : gsk_render_node_ref(node);
    gsk_transform_unref(scaling);
    graphene_rect_t pixels;
    graphene_rect_scale(&*region, scale, scale, &pixels);
    GdkTexture* texture = gsk_renderer_render_texture(asideRenderer(), scaled, &pixels);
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

void MapContent::viewportMoved() {
    if (!drawnRegion_) return;
    graphene_rect_t shown = this->shown();
    if (!graphene_rect_contains_rect(&*drawnRegion_, &shown)) queue_draw();
}

void MapContent::settled() {
    if (!cachedRegion_) queue_draw();
}

graphene_rect_t MapContent::shown() const {
    auto h = view_.get_hadjustment(), v = view_.get_vadjustment();
    double width = h->get_page_size() > 0 ? h->get_page_size() : view_.get_width();
    double height = v->get_page_size() > 0 ? v->get_page_size() : view_.get_height();
    graphene_rect_t visible = GRAPHENE_RECT_INIT(static_cast<float>(h->get_value()), static_cast<float>(v->get_value()),
                                                 static_cast<float>(width), static_cast<float>(height));
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    graphene_rect_t out;
    graphene_rect_intersection(&visible, &bounds, &out);
    return out;
}

std::optional<graphene_rect_t> MapContent::movingRegion() const {
    if (!moving() || view_.viewMoving() || model_.drag.get()) return std::nullopt;
    graphene_rect_t around = shown();
    graphene_rect_inset(&around, -kMovingMargin, -kMovingMargin);
    graphene_rect_round_extents(&around, &around);
    return around;
}

bool MapContent::inDrawnRegion(Gtk::Widget& child) const {
    if (!drawnRegion_) return true;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(child.gobj(), const_cast<MapContent*>(this)->gobj(), &bounds)) return true;
    graphene_rect_inset(&bounds, -kShadowReach, -kShadowReach);
    return graphene_rect_intersection(&bounds, &*drawnRegion_, nullptr);
}

std::optional<graphene_rect_t> MapContent::cacheRegion() const {
    if (view_.viewMoving() || moving() || model_.drag.get()) return std::nullopt;
    graphene_rect_t around = shown(), bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    graphene_rect_inset(&around, -static_cast<float>(kCacheMargin), -static_cast<float>(kCacheMargin));
    graphene_rect_round_extents(&around, &around);
    graphene_rect_t region;
    if (!graphene_rect_intersection(&around, &bounds, &region)) return std::nullopt;
    float scale = static_cast<float>(get_scale_factor());
    if (region.size.width * scale > kCacheSide || region.size.height * scale > kCacheSide) return std::nullopt;
    return region;
}

}  // namespace vesk

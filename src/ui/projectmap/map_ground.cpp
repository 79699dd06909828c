/*
 * Turns the list of washes into one render node, in one of two ways. placed first finds or makes a
 * small gradient texture for each wash. If a region is known, fits the size limit and nothing
 * fades, paint then draws the washes that meet it into a single texture, which is reused while the
 * numbers in drawnFrom_ stay equal. Otherwise append lays the small textures down one by one,
 * stretched to their bounds.
 */
#include "ui/projectmap/map_ground.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/design/cairo_shapes.h"

namespace vesk {

namespace {

// An area's wash: a circle of the frame's half diagonal from its middle, fading out, over the frame.
void paintWash(cairo_t* cairo, const std::array<VeskColor::Stop, 3>& stops, double width, double height,
               double opacity = 1) {
    // The last radius reaches the corners: a frame of 30 by 40 gives 25, just the distance from
    // its middle to a corner.
    cairo_pattern_t* gradient =
        cairo_pattern_create_radial(width / 2, height / 2, 0, width / 2, height / 2, std::hypot(width, height) / 2);
    for (const auto& stop : stops)
        cairo_pattern_add_color_stop_rgba(gradient, stop.location, stop.color.red, stop.color.green, stop.color.blue,
                                          stop.color.alpha);
    cairo_set_source(cairo, gradient);
    cairo_rectangle(cairo, 0, 0, width, height);
    // The clip stays on the context after this returns, so a caller that paints more than one wash
    // has to save and restore around each call.
    cairo_clip(cairo);
    cairo_paint_with_alpha(cairo, opacity);
    cairo_pattern_destroy(gradient);
}

// The gradient is smooth, so a small texture scaled to the area draws it as the gradient would.
Glib::RefPtr<Gdk::Texture> washTexture(const std::array<VeskColor::Stop, 3>& stops, Size frame) {
    constexpr double kLongSide = 192;
    // The longer side becomes 192 pixels: 960 by 480 scales by 0.2 to 192 by 96. The 1.0 keeps an
    // empty frame from dividing by zero, and the floor of 2 below keeps a very thin one from
    // losing a side.
    double scale = kLongSide / std::max({frame.width, frame.height, 1.0});
    int w = std::max(2, static_cast<int>(std::ceil(frame.width * scale))),
        h = std::max(2, static_cast<int>(std::ceil(frame.height * scale)));
    return Glib::wrap(cairo_shapes::texture(w, h, [&](cairo_t* cairo) { paintWash(cairo, stops, w, h); }));
}

}  // namespace

void MapGround::draw(const std::vector<Wash>& all, const Frame& frame) {
    // Only what meets the region is drawn; the textures of the others are kept too.
    std::vector<Placed> textured = placed(all, frame.appearance.dark), shown;
    std::vector<Wash> washes;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (frame.region && !graphene_rect_intersection(&all[i].bounds, &*frame.region, nullptr)) continue;
        washes.push_back(all[i]);
        // placed returns one entry per wash in the order given, so the same index fits both lists.
        shown.push_back(textured[i]);
    }
    graphene_rect_t pixels = GRAPHENE_RECT_INIT(0, 0, 0, 0);
    if (frame.region) graphene_rect_scale(&*frame.region, frame.scale, frame.scale, &pixels);
    // Without a region the pixels stay zero and this is false, so the code past the early return
    // can rely on the region. At scale 2, 1500 by 900 points make 3000 by 1800 pixels and fit,
    // while 2100 points across make 4200 and do not.
    bool fits = pixels.size.width > 0 && pixels.size.height > 0 && pixels.size.width <= kLargestSide &&
                pixels.size.height <= kLargestSide;
    if (frame.fading || !fits || washes.empty()) {
        // Forgetting both makes the next still frame paint afresh, and texture() is null
        // meanwhile.
        drawnFrom_.clear();
        texture_.reset();
        GtkSnapshot* drawn = gtk_snapshot_new();
        append(drawn, shown);
        node_.reset(gtk_snapshot_free_to_node(drawn));
        return;
    }
    const graphene_rect_t& region = *frame.region;
    std::vector<double> drawnFrom{frame.appearance.dark ? 1.0 : 0.0,
                                  frame.scale,
                                  region.origin.x,
                                  region.origin.y,
                                  region.size.width,
                                  region.size.height};
    // Whatever paint reads has to be in this list, or a change to it would leave the old texture
    // showing.
    for (const auto& wash : washes)
        drawnFrom.insert(drawnFrom.end(), {static_cast<double>(wash.index), wash.bounds.origin.x, wash.bounds.origin.y,
                                           wash.bounds.size.width, wash.bounds.size.height, wash.opacity});
    if (!texture_ || drawnFrom_ != drawnFrom) {
        texture_ = paint(washes, frame, region, pixels);
        drawnFrom_ = std::move(drawnFrom);
    }
    node_.reset(gsk_texture_node_new(texture_->gobj(), &region));
}

std::vector<MapGround::Placed> MapGround::placed(const std::vector<Wash>& washes, bool dark) {
    // Kept while drawn: the textures of washes no longer drawn go.
    const auto& colours = VeskColor::washes();
    std::map<WashKey, Glib::RefPtr<Gdk::Texture>> kept;
    std::vector<Placed> out;
    out.reserve(washes.size());
    for (const auto& wash : washes) {
        // Position and opacity are not part of the key, so a wash that moves or fades keeps its
        // texture, and two of the same index and size share one.
        WashKey key{wash.index, dark, wash.frame.width, wash.frame.height};
        auto& texture = kept[key];
        if (!texture) {
            auto found = washTextures_.find(key);
            texture = found != washTextures_.end()
                          ? found->second
                          : washTexture(VeskColor::washStops(colours[wash.index], dark), wash.frame);
        }
        out.push_back({texture, wash.bounds, wash.opacity});
    }
    washTextures_ = std::move(kept);
    return out;
}

void MapGround::append(GtkSnapshot* snapshot, const std::vector<Placed>& washes) {
    for (const auto& wash : washes) {
        if (wash.opacity < 1) gtk_snapshot_push_opacity(snapshot, wash.opacity);
        gtk_snapshot_append_texture(snapshot, wash.texture->gobj(), &wash.bounds);
        if (wash.opacity < 1) gtk_snapshot_pop(snapshot);
    }
}

Glib::RefPtr<Gdk::Texture> MapGround::paint(const std::vector<Wash>& washes, const Frame& frame,
                                            const graphene_rect_t& region, const graphene_rect_t& pixels) const {
    // Painted here rather than by the renderer: one texture, uploaded once and kept.
    const auto& all = VeskColor::washes();
    int width = static_cast<int>(std::ceil(pixels.size.width)),
        height = static_cast<int>(std::ceil(pixels.size.height));
    return Glib::wrap(cairo_shapes::texture(width, height, [&](cairo_t* cairo) {
        cairo_scale(cairo, frame.scale, frame.scale);
        // Moves the region's corner to pixel 0: at scale 2 with the region starting at 100, a wash
        // at 150 is painted from pixel 100.
        cairo_translate(cairo, -region.origin.x, -region.origin.y);
        for (const auto& wash : washes) {
            cairo_save(cairo);
            cairo_translate(cairo, wash.bounds.origin.x, wash.bounds.origin.y);
            paintWash(cairo, VeskColor::washStops(all[wash.index], frame.appearance.dark), wash.bounds.size.width,
                      wash.bounds.size.height, wash.opacity);
            cairo_restore(cairo);
        }
    }));
}

}  // namespace vesk

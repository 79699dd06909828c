#pragma once
// Drawings kept as textures: the same seals, tiles and marks repeat down a list and from frame to
// frame, and a renderer uploads a texture once where it rasterizes a drawing each time it shows.

#include <cstddef>
#include <map>
#include <utility>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <pango/pangocairo.h>

namespace vesk {

// The pixels a point of `widget` covers in its window, with every scaling on the way (a zoomed map,
// a lifted card), rounded up to a quarter: a texture of that many pixels a point stays sharp there.
double drawnPixelsPerPoint(const Gtk::Widget& widget);

// One texture per key and fonts' serial, so a change of fonts draws them again. When full, the
// shelf starts afresh. A texture it returns is the shelf's: snapshots take their own reference.
// Shelves last the program: what is kept at exit is not released, as renderers may be gone.
template <typename Key>
class KeptTextures {
public:
    explicit KeptTextures(std::size_t capacity) : capacity_(capacity) {}
    KeptTextures(const KeptTextures&) = delete;
    KeptTextures& operator=(const KeptTextures&) = delete;

    // `draw` returns a texture the shelf then owns.
    template <typename Draw>
    GdkTexture* get(const Key& key, Draw&& draw) {
        std::pair<Key, guint> kept{key, pango_font_map_get_serial(pango_cairo_font_map_get_default())};
        if (auto found = textures_.find(kept); found != textures_.end()) return found->second;
        if (textures_.size() >= capacity_) clear();
        GdkTexture* made = draw();
        textures_.emplace(std::move(kept), made);
        return made;
    }

private:
    void clear() {
        for (auto& [unused, texture] : textures_) g_object_unref(texture);
        textures_.clear();
    }

    std::size_t capacity_;
    std::map<std::pair<Key, guint>, GdkTexture*> textures_;
};

}  // namespace vesk

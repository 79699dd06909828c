#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <gdkmm/texture.h>
#include <gtk/gtk.h>

#include "core/base/geometry.h"
#include "ui/design/vesk_color.h"

namespace vesk {

// What the map's nodes lie on: the areas' washes. Each wash is kept as a small texture per wash,
// appearance and area size while it is drawn; over a region that fits, the washes are painted into
// one texture, kept until they, the region, the appearance or the scale change. While one fades, or
// with no region, each wash is drawn as it is.
class MapGround {
public:
    static constexpr float kLargestSide = 4096;  // pixels of the one texture, at most

    // A wash where it is drawn: which of the six, its area's size, its bounds in widget points.
    struct Wash {
        std::size_t index = 0;
        Size frame;
        graphene_rect_t bounds;
        double opacity = 1;
    };
    struct Frame {
        VeskAppearance appearance;
        std::optional<graphene_rect_t> region;  // the part drawn; none for all of it
        float scale = 1;
        bool fading = false;
    };

    void draw(const std::vector<Wash>& washes, const Frame& frame);

    // As last drawn.
    GskRenderNode* node() const { return node_.get(); }
    // The one texture while it is kept.
    const Glib::RefPtr<Gdk::Texture>& texture() const { return texture_; }

private:
    using WashKey = std::tuple<std::size_t, bool, double, double>;  // wash, dark, frame size
    struct Placed {
        Glib::RefPtr<Gdk::Texture> texture;
        graphene_rect_t bounds;
        double opacity;
    };
    static void append(GtkSnapshot* snapshot, const std::vector<Placed>& washes);
    std::vector<Placed> placed(const std::vector<Wash>& washes, bool dark);
    Glib::RefPtr<Gdk::Texture> paint(const std::vector<Wash>& washes, const Frame& frame, const graphene_rect_t& region,
                                     const graphene_rect_t& pixels) const;

    std::map<WashKey, Glib::RefPtr<Gdk::Texture>> washTextures_;
    std::vector<double> drawnFrom_;  // what the one texture was painted from
    Glib::RefPtr<Gdk::Texture> texture_;
    struct NodeUnref {
        void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
    };
    std::unique_ptr<GskRenderNode, NodeUnref> node_;
};

}  // namespace vesk

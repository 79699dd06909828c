#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "core/projectmap/project_map_model.h"
#include "ui/design/vesk_color.h"
#include "ui/projectmap/map_ground.h"
#include "ui/projectmap/map_lights.h"
#include "ui/projectmap/wash_fades.h"

namespace vesk {

class ProjectMapView;

// What the map's document draws: the washes on their ground, the drag layer under a carried
// project, and the children by stacking level under one zoom. Drawn once into a texture around what
// the view shows, so a pan draws the texture; while the zoom, a node or a drag moves, the content is
// drawn as it is, and only what the view shows of it.
class MapContentDrawing {
public:
    // Children by stacking level, in child order within a level: pools, names and links at 0,
    // labels 1, cards 2, hovered or matched nodes 2.5, lit nodes 3, lamps 4, the move caption 11.5
    // and the dragged node 12 on top. Pools and lamps are the layers' children; what lies over the
    // lamps is drawn by the layers from the content's nodes.
    struct Layers {
        std::vector<Gtk::Widget*> pools, content, lamps, over;
        // Each content and over child's label dot, if it has one; content from `labelsEnd` lies over labels.
        std::vector<const PigmentDot*> dots, overDots;
        std::size_t labelsEnd = 0;
    };
    class Host {
    public:
        // Where the document starts inside the content widget.
        virtual Point offset() const = 0;
        virtual Layers layers() const = 0;
        // Whether a node moves, rises or fades.
        virtual bool moving() const = 0;

    protected:
        ~Host() = default;
    };

    MapContentDrawing(Gtk::Widget& content, Host& host, const ProjectMapView& view, const ProjectMapModel& model,
                      const WashFades& washes);
    ~MapContentDrawing() { release(); }
    MapContentDrawing(const MapContentDrawing&) = delete;
    MapContentDrawing& operator=(const MapContentDrawing&) = delete;

    // The content widget's snapshot.
    void snapshot(const Glib::RefPtr<Gtk::Snapshot>& snapshot);
    // A pan beyond the drawn texture draws the content again.
    void viewportMoved();
    // Once the zoom or the nodes are still, the content drawn as it was goes into a texture.
    void settled();
    // The nodes of what lies over the lamps, as last drawn.
    const std::vector<GskRenderNode*>& over() const { return over_; }
    // The washes as last drawn.
    const MapGround& ground() const { return ground_; }
    // Lets go of what was last drawn over the lamps.
    void release();

private:
    static constexpr double kCacheMargin = 256;                   // points around what the view shows
    static constexpr float kMovingMargin = 32;                    // points around it while nodes move
    static constexpr float kShadowReach = 40;                     // points a node's shadow, lift or glow reaches
    static constexpr float kCacheSide = MapGround::kLargestSide;  // pixels, at most

    // What the view shows of the content, in its points.
    graphene_rect_t shown() const;
    // While only nodes move, what the view shows and a little more, in whole points; the whole
    // content while the view moves or a node is carried.
    std::optional<graphene_rect_t> movingRegion() const;
    // Whether a child drawn with its shadow meets the region drawn.
    bool inDrawnRegion(Gtk::Widget& child) const;
    // The texture's part of the content: what the view shows and a margin, in whole points.
    std::optional<graphene_rect_t> cacheRegion() const;

    void draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot);
    // Under the nodes while a project is carried: the dashed hole it came from, the target area's
    // highlight and the rounded slot it would land in.
    template <typename Place>
    void drawDragLayer(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const MapDrag& drag, const MapScene& scene,
                       const VeskAppearance& appearance, const Place& place) const;
    // Children under one zoom, each only moved: the renderer keeps one transform for all of them and
    // draws their text and dots in few batches. The dots of the children before `labelsEnd` go over
    // them all at once, the others' over their own child.
    GskRenderNode* drawZoomed(const std::vector<Gtk::Widget*>& children, const std::vector<const PigmentDot*>& dots,
                              std::size_t labelsEnd, bool dark);
    // A child placed at a move and the zoom, drawn into a snapshot already under the zoom: only moved.
    void snapshotZoomed(Gtk::Widget& child, GtkSnapshot* snapshot);
    // A drawn label's dot, where it lies under the zoom, with its node's opacity.
    void addDot(const PigmentDot* dot, const Gtk::Widget& node);

    Gtk::Widget& content_;
    Host& host_;
    const ProjectMapView& view_;
    const ProjectMapModel& model_;
    const WashFades& washes_;
    PigmentDots dots_;
    MapGround ground_;
    std::optional<graphene_rect_t> cachedRegion_;  // the part drawn into the texture
    std::optional<graphene_rect_t> drawnRegion_;   // the part drawn at all; none for everything
    std::vector<GskRenderNode*> over_;
};

}  // namespace vesk

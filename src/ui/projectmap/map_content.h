#pragma once
// The projects map's document inside the view: its children follow the scene (one node per placed
// project, the areas' names, the lights, the captions) and are placed here. Its parts, each with its
// own state: MapNode (a node's button, built and dressed), MapAreaNames (the areas' headings and the
// rename field), MapContentMotion (moves, lifts and fades of nodes, names and washes),
// MapContentInput (drags, pans, menus, Escape, clicks), MapContentDrawing (what is drawn and the
// texture a pan draws), MapCard (a project's card), MapCaptions ("Move to", "Just added", "N more")
// and MapWorkLights (the working projects' pools and lamps).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/projectmap/map_motion.h"
#include "core/projectmap/map_search.h"
#include "core/projectmap/project_map_model.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/metrics.h"
#include "ui/design/seal_view.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projectmap/map_area_names.h"
#include "ui/projectmap/map_captions.h"
#include "ui/projectmap/map_card.h"
#include "ui/projectmap/map_content_drawing.h"
#include "ui/projectmap/map_content_input.h"
#include "ui/projectmap/map_content_motion.h"
#include "ui/projectmap/map_ground.h"
#include "ui/projectmap/map_lights.h"
#include "ui/projectmap/map_node.h"
#include "ui/projectmap/map_work_lights.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

// The document: washes drawn, names and nodes as children, scaled by the zoom. The working
// projects' lights are children of `layers`, around this widget, and placed by it.
class MapContent : public Gtk::Widget,
                   MapContentMotion::Host,
                   MapContentInput::Host,
                   MapContentDrawing::Host,
                   MapCaptions::Host,
                   MapWorkLights::Host {
public:
    // Seconds of the monotonic clock, the time the map's motion runs on.
    static double monotonicSeconds();

    MapContent(ProjectMapView& view, ProjectMapModel& model, ProjectMapServices services, MapActions actions,
               Gtk::Widget& layers);

    // Lets go of the children and the models; safe to call twice.
    void release();

    Size document() const;
    // Where the document starts inside the widget: centred across when narrower than the view, at the top.
    Point offset() const override;
    Point toDocument(double x, double y) const override;

    void setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches, std::optional<std::string> current);
    void setFocus(std::optional<std::string> project, std::optional<std::string> area);
    // 8 ms per 24 points from the middle of the node's area, at most 0.24 s.
    double tidyDelay(const std::string& id, const Rect& target, const MapScene& scene) const;

    void setArranging(bool arranging) { motion_.setArranging(arranging); }
    // Frames run until what moved, rose or faded is drawn at rest.
    bool moving() const override { return motion_.moving(); }

    // The dragged node takes the lifted plate; the one let go loses it.
    void syncLifted();
    // A zoom across 0.75 shows labels as dots or names.
    // Above 140 % labels show only their find marks.
    void zoomChanged();
    Gtk::Widget* node(const std::string& id) const;

protected:
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;

    // A child at a document rectangle, scaled by the zoom; at least its own size.
    // The field, then 12 points on, the member count centred on its line.
    void placeRenameField(const Rect& frame) const;

    // Optionally scaled by `scale` and turned by `degrees` about the child's middle.
    void place(Gtk::Widget& child, Rect rect, double scale = 1, double degrees = 0) const;
    void placeAt(Gtk::Widget& child, const Rect& rect) const override { place(child, rect); }
    void showList() override { view_.state_.mode.set(ProjectsScreenState::Mode::list); }
    // A label carried as a card is as wide as its name and age need on a card.
    double carriedWidth(const std::string& id) const;

    void size_allocate_vfunc(int, int, int) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override { drawing_.snapshot(snapshot); }

public:
    // A pan beyond the drawn texture draws the content again.
    void viewportMoved() { drawing_.viewportMoved(); }
    // Once the zoom or the nodes are still, the content drawn as it was goes into a texture.
    void settled() override { drawing_.settled(); }

private:
    static constexpr std::size_t kStoneWash = 3;  // of the six washes

public:
    using Layers = MapContentDrawing::Layers;
    Layers layers() const override;
    std::vector<Gtk::Widget*> drawingOrder() const;
    const auto& lights() const { return lights_.lights(); }
    std::optional<double> washLevel(const std::string& areaID) const;
    // The nodes of what lies over the lamps, as this widget last drew them.
    const std::vector<GskRenderNode*>& over() const { return drawing_.over(); }
    // The washes as this widget last drew them.
    const MapGround& ground() const { return drawing_.ground(); }
    // The lights at their nodes' places; called as the layers are allocated, after this widget.
    void placeLights();

private:
    // New places for the children and the lights around them.
    void relayout();

    // Children follow the scene: one heading per area, one button per placed node, in reading order.
    // Nodes are dressed again unless only the scene changed, which moves nodes and makes new ones
    // but changes nothing they show: then only the new and the running ones are.
    void sync(bool redress = true);
    std::optional<std::string> dropGoneNodes(const MapScene& scene, const std::map<std::string, ProjectNode>& all);

    // Children in reading order; worked out again only when the order, the areas or the children changed.
    void restack(const MapScene& scene, const std::map<std::string, ProjectNode>& all);

    std::unique_ptr<Gtk::Button> makeNode(const std::string& id);

public:
    // The menu of the project or area that has the map's focus, at its middle; false without one.
    bool openFocusedMenu();

private:
    // Dresses a node for the find, the focus, the zoom, the drag and the route; what changed eases its opacity.
    void dress(MapNode& state, const ProjectNode& node, Date now, const VeskAppearance& look);

    // A frame of the motion: opacities, places and, when asked, the drawing follow it.
    void frame(double now, bool redraw) override;

    // The node's mark while a route preview shows: the best, an alternate, or dimmed.
    std::string routeMark(const std::string& id) const;
    double nodeOpacity(const ProjectNode& node, bool matched) const;
    double stackingLevel(const std::string& id, MapTier tier, const Gtk::Widget& button) const;
    // Moves `at` on to `id` in a map walked in id order; whether the map holds it.
    template <typename Iterator>
    static bool reached(Iterator& at, Iterator end, const std::string& id) {
        while (at != end && at->first < id) ++at;
        return at != end && at->first == id;
    }
    bool areaMatches(const std::string& areaID) const;
    double washOpacity(const std::string& areaID) const;
    // Each area's wash eases to its opacity; a map without areas lies on one stone wash.
    void syncWashes(const MapScene& scene);

public:
    // The project's card beside its node: name, folder, recent work and two actions. It takes no
    // focus and does not close by itself, so keys stay with the map.
    void showCard(std::optional<std::string> id);
    Gtk::Widget* card() const { return card_.widget(); }

private:
    // Marks the map's nodes and lights, which are drawn by their own levels.
    static GQuark layeredChild();
    void markLayered(Gtk::Widget& child) const override;

    ProjectMapView& view_;
    ProjectMapModel& model_;
    ProjectMapServices services_;
    MapActions actions_;
    Gtk::Widget& layers_;
    std::map<std::string, MapNode> nodes_;
    std::optional<std::string> liftedID_;
    bool compact_ = false, near_ = false;
    MapWorkLights lights_{layers_, *this, model_};
    MapContentMotion motion_{*this, *this};
    MapContentDrawing drawing_{*this, *this, view_, model_, motion_.washes()};
    Size measuredDocument_{-1, -1};
    std::optional<VeskAppearance> dressedIn_;  // the appearance the nodes were last dressed in
    bool restack_ = true;  // the children changed since they were put in reading order
    std::vector<std::string> stackedOrder_, stackedAreas_;  // what that order was worked out from
    MapCaptions captions_{*this, *this, model_};
    std::optional<std::map<std::string, MapSearch::Match>> matches_;
    std::optional<std::string> current_, focusedProject_, focusedArea_;
    MapCard card_{services_, actions_};
    MapContentInput input_{*this, *this, view_, model_, actions_};
    MapAreaNames names_{*this, motion_, input_, actions_};
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

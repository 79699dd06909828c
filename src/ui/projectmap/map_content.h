#pragma once
// The projects map's document inside the view. Its parts: map_content.cpp (the scene's children,
// how nodes are dressed and placed), map_content_input.cpp (drags, pans, menus, Escape, renaming),
// map_content_card.cpp (a project's card), map_content_motion.cpp (moves, lifts and fades of nodes,
// names and washes), map_render_cache.cpp (the texture a pan draws) and map_layers.cpp (what is
// drawn: the washes, the drag layer, children by stacking level); the washes are a MapGround,
// eased by WashFades.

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
#include "ui/projectmap/map_ground.h"
#include "ui/projectmap/map_lights.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/wash_fades.h"

namespace vesk {

// The document: washes drawn, names and nodes as children, scaled by the zoom. The working
// projects' lights are children of `layers`, around this widget, and placed by it.
class MapContent : public Gtk::Widget {
public:
    // Seconds of the monotonic clock, the time the map's motion runs on.
    static double monotonicSeconds();

    MapContent(ProjectMapView& view, ProjectMapModel& model, ProjectMapServices services, MapActions actions,
               Gtk::Widget& layers);

    // Lets go of the children and the models; safe to call twice.
    void release();

    Size document() const;
    // Where the document starts inside the widget: centred across when narrower than the view, at the top.
    Point offset() const;
    Point toDocument(double x, double y) const;
    static Point toMap(Point document) { return {document.x - MapDocument::leading, document.y - MapDocument::top}; }

    void setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches, std::optional<std::string> current);
    void setFocus(std::optional<std::string> project, std::optional<std::string> area);
    // A node on its way to a new place: from where it was drawn, with its animation and delay.
    struct Move {
        Rect from, to;
        double start = 0, delay = 0;
        VeskAnimation animation;
        bool done(double now) const { return now - start - delay >= animation.settlingTime(); }
        Rect at(double now) const {
            return map_motion::between(from, to, animation.progress(std::max(0.0, now - start - delay)));
        }
    };

    // 8 ms per 24 points from the middle of the node's area, at most 0.24 s.
    double tidyDelay(const std::string& id, const Rect& target, const MapScene& scene) const;
    // Frames while nodes move, lift or fade.
    void watchMoves();

public:
    void setArranging(bool arranging) { arranging_ = arranging; }
    // Frames run until what moved, rose or faded is drawn at rest.
    bool moving() const { return moveTick_.running() || nodesMoving(); }

    // The dragged node takes the lifted plate; the one let go loses it.
    void syncLifted();
    // A zoom across 0.75 shows labels as dots or names.
    // Above 140 % labels show only their find marks.
    void zoomChanged();
    Gtk::Widget* node(const std::string& id) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;

    // A child at a document rectangle, scaled by the zoom; at least its own size.
    // The field, then 12 points on, the member count centred on its line.
    void placeRenameField(const Rect& frame) const;

    // Optionally scaled by `scale` and turned by `degrees` about the child's middle.
    void place(Gtk::Widget& child, Rect rect, double scale = 1, double degrees = 0) const;
    // A label carried as a card is as wide as its name and age need on a card.
    double carriedWidth(const std::string& id) const;

    void size_allocate_vfunc(int, int, int) override;

    // Drawn once into a texture around what the view shows, so a pan draws the texture; while the
    // zoom, a node or a drag moves, the content is drawn as it is.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

public:
    // A pan beyond the drawn texture draws the content again.
    void viewportMoved();
    // Once the zoom or the nodes are still, the content drawn as it was goes into a texture.
    void settled();

private:
    static constexpr double kCacheMargin = 256;  // points around what the view shows
    static constexpr float kMovingMargin = 32;   // points around it while nodes move
    static constexpr float kShadowReach = 40;    // points a node's shadow, lift or glow reaches
    static constexpr float kCacheSide = MapGround::kLargestSide;  // pixels, at most
    static constexpr std::size_t kStoneWash = 3;  // of the six washes

    // What the view shows of this widget, in its points.
    graphene_rect_t shown() const;
    // While only nodes move, what the view shows and a little more, in whole points; the whole
    // content while the view moves or a node is carried.
    std::optional<graphene_rect_t> movingRegion() const;
    // Whether a child drawn with its shadow meets the region drawn.
    bool inDrawnRegion(Gtk::Widget& child) const;
    // The texture's part of this widget: what the view shows and a margin, in whole points.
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
    GskRenderNode* drawZoomed(const std::vector<Gtk::Widget*>& children, const std::vector<const PigmentDot*>& dots, std::size_t labelsEnd,
                              bool dark);
    // A child placed at a move and the zoom, drawn into a snapshot already under the zoom: only moved.
    void snapshotZoomed(Gtk::Widget& child, GtkSnapshot* snapshot);
    // A drawn label's dot, where it lies under the zoom, with its node's opacity.
    void addDot(const PigmentDot* dot, const Gtk::Widget& node);

public:
    // Children by stacking level, in child order within a level: pools, names and links at 0,
    // labels 1, cards 2, hovered or matched nodes 2.5, lit nodes 3, lamps 4, the move caption 11.5
    // and the dragged node 12 on top. Pools and lamps are the layers' children; what lies over the
    // lamps is drawn by the layers from this widget's nodes.
    struct Layers {
        std::vector<Gtk::Widget*> pools, content, lamps, over;
        // Each content and over child's label dot, if it has one; content from `labelsEnd` lies over labels.
        std::vector<const PigmentDot*> dots, overDots;
        std::size_t labelsEnd = 0;
    };
    Layers layers() const;
    std::vector<Gtk::Widget*> drawingOrder() const;
    const auto& lights() const { return lights_; }
    std::optional<double> washLevel(const std::string& areaID) const;
    // The nodes of what lies over the lamps, as this widget last drew them.
    const std::vector<GskRenderNode*>& over() const { return over_; }
    // The washes as this widget last drew them.
    const MapGround& ground() const { return ground_; }
    // The lights at their nodes' places; called as the layers are allocated, after this widget.
    void placeLights();

private:
    void dropOver();
    // New places for the children and the lights around them.
    void relayout();

    // Children follow the scene: one heading per area, one button per placed node, in reading order.
    // Nodes are dressed again unless only the scene changed, which moves nodes and makes new ones
    // but changes nothing they show: then only the new and the running ones are.
    void sync(bool redress = true);
    std::optional<std::string> dropGoneNodes(const MapScene& scene, const std::map<std::string, ProjectNode>& all);
    void syncNames(const MapScene& scene);
    Gtk::Box* makeName(const std::string& areaID);

    // Children in reading order; worked out again only when the order, the areas or the children changed.
    void restack(const MapScene& scene, const std::map<std::string, ProjectNode>& all);

    std::unique_ptr<Gtk::Button> makeNode(const std::string& id);

    // Tells the view while one of the map's menus is open.
    context_menu::Decorate menuWatch();
    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const { return actions_.menu ? actions_.menu(id) : nullptr; }
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const { return actions_.areaMenu ? actions_.areaMenu(id) : nullptr; }

public:
    // The menu of the project or area that has the map's focus, at its middle; false without one.
    bool openFocusedMenu();

private:

    // What a node's content is made of; a change rebuilds it.
    struct NodeLook {
        MapTier tier = MapTier::label;
        SealPigment pigment = SealPigment::ultramarine;
        std::string monogram;
        SealState state = SealState::plain;
        bool operator==(const NodeLook&) const = default;
    };
    // What a node was dressed for, beside the node itself.
    struct Dressing {
        std::vector<MapSearch::Range> marks;
        bool current = false, focused = false, compact = false, lifted = false;
        VeskAppearance appearance;  // the name's ink
        std::string route;
        bool near = false;  // a label close up: find marks only
        double opacity = 1;
        long long runningMinutes = 0;
        bool operator==(const Dressing&) const = default;
    };
    struct NodeParts {
        NodeLook look;
        Gtk::Label* name = nullptr;
        PigmentDot* dot = nullptr;
        Seal* seal = nullptr;
        Gtk::Label* age = nullptr;
        LitStatus* status = nullptr;
        std::optional<std::pair<Dressing, ProjectNode>> dressed;  // what the node shows now
    };

    // What the map keeps of a node: its button, what that is made of and dressed in, and its motion.
    struct NodeState {
        std::unique_ptr<Gtk::Button> button;
        NodeParts parts;
        std::optional<Rect> target, drawn;  // where the scene put it and where it was drawn, last allocated
        std::optional<Move> move;
        std::optional<VeskFade> lift, opacity, tilt;
    };

    // A label: pigment dot and name. A card: seal, name and age. Lit: a larger seal in the agent's
    // state over the name and the status line.
    void build(Gtk::Button& button, NodeParts& parts, const ProjectNode& node);

    void dress(NodeState& state, const ProjectNode& node, Date now, const VeskAppearance& look);

    // Where a node is drawn now. A new place is reached by a spring: springing back after a refused
    // drop, in a wave out of each area's middle while a new arrangement is applied, else landing.
    // The dragged node and reduced motion move at once.
    Rect moved(NodeState& node, const std::string& id, Rect target, bool dragged, const MapScene& scene);
    // Whether a node is on its way to a new place; whether one moves, lifts, tilts or fades at `now`.
    bool nodesMoving() const;
    bool nodesAnimating(double now) const;
    // The route's best project rises 2 points on its own spring (1 is risen); at once under reduced motion.
    double lift(NodeState& node, const std::string& id, double now);
    // The carried node tilts and grows a little (1 is carried), eased as it is picked up and let go.
    double tilt(NodeState& node, bool dragged, double now);
    // Node opacity eases to each new value: quickly while finding, else with the swap; at once under reduced motion.
    void fade(NodeState& node, double opacity);

    // The pool under and the lamp over each working project, flickering with its agent's events.
    void syncLights(const MapScene& scene);

    // A double click renames the area; its menu opens as any context menu.
    void watchName(Gtk::Widget& label, const std::string& areaID);

    // The rename field stands in for the area's name while the screen renames that area.
    void syncRename(const MapScene& scene);

    void endRenameField();

    // "Move to <area>" beside the pointer while a dragged project is over another area.
    void syncCaption();

    // "Just added" over the strip of projects that have no area yet.
    void syncJustAdded(const MapScene& scene);

    // "N more in the list" under an area that hides projects; it shows the list.
    void syncMore(const MapScene& scene);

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
    // The route's best project sits 2 points higher, unless motion is reduced.
    bool isLiftedBest(const std::string& id) const;
    bool areaMatches(const std::string& areaID) const;
    double washOpacity(const std::string& areaID) const;
    // Each area's wash eases to its opacity; a map without areas lies on one stone wash.
    void syncWashes(const MapScene& scene);
    bool washing(double now) const;
    // Washes and names that have faded out are let go.
    void dropFaded(double now);
    // An area's name eases in with the swap 0.18 s late and out the same way; a find dims it in 0.15 s.
    void fadeName(const std::string& id, Gtk::Widget& label, double opacity, bool fresh);
    // A name whose area went stays where it was while it fades out; it takes no input meanwhile.
    void nameLeaves(const std::string& id, Gtk::Box* label);

    // One drag gesture: over a node it moves the node, elsewhere it pans the map.
    void installDrag();

    // A right click on the map's own ground asks for the map's menu.
    void installMapMenu();

    void installMotion();

public:
    // The project's card beside its node: name, folder, recent work and two actions. It takes no
    // focus and does not close by itself, so keys stay with the map.
    void showCard(std::optional<std::string> id);
    void hideCard();
    Gtk::Widget* card() const { return card_; }

private:
    // Seal, name and "~" folder; the recent work with its dots; the agents; "New task here" and "Open".
    Gtk::Widget* cardContent(const ProjectNode& node);

    // Escape while dragging cancels the drag; the key never reaches the focused widget.
    void installEscape();
    void removeEscape();

    // Marks the map's nodes and lights, which are drawn by their own levels.
    static GQuark layeredChild();
    static void markLayered(Gtk::Widget& widget);

    ProjectMapView& view_;
    ProjectMapModel& model_;
    ProjectMapServices services_;
    MapActions actions_;
    Gtk::Widget& layers_;
    std::map<std::string, NodeState> nodes_;
    PigmentDots dots_;
    std::optional<std::string> liftedID_;
    FrameTick moveTick_;
    bool settling_ = false;
    bool arranging_ = false;
    bool compact_ = false, near_ = false;
    std::map<std::string, std::pair<std::unique_ptr<MapLight>, std::unique_ptr<MapLight>>> lights_;  // pool, fixture
    std::map<std::string, std::pair<Rect, Rect>> lightFrames_;                                       // pool, fixture
    WashFades washes_;
    // Names there with the first scene drawn are simply shown; later ones ease in.
    bool namesShown_ = false;
    // An area's name easing to its opacity; one whose area went fades out where it was.
    struct LeavingName {
        Gtk::Box* label = nullptr;
        Rect box;
        VeskFade fade;
    };
    std::map<std::string, VeskFade> nameFades_;
    std::map<std::string, Rect> nameBoxes_;  // where each name was placed last
    std::vector<LeavingName> leavingNames_;
    MapGround ground_;
    std::optional<graphene_rect_t> cachedRegion_;  // the part drawn into the texture
    std::optional<graphene_rect_t> drawnRegion_;   // the part drawn at all; none for everything
    std::vector<GskRenderNode*> over_;
    Size measuredDocument_{-1, -1};
    std::optional<VeskAppearance> dressedIn_;  // the appearance the nodes were last dressed in
    bool restack_ = true;  // the children changed since they were put in reading order
    std::vector<std::string> stackedOrder_, stackedAreas_;  // what that order was worked out from
    std::map<std::string, Gtk::Box*> names_;  // owned by this widget as their parent
    std::map<std::string, std::unique_ptr<Gtk::Button>> more_;
    std::unique_ptr<Gtk::Entry> renameField_;
    std::unique_ptr<Gtk::Label> renameCount_;
    std::unique_ptr<Gtk::Box> caption_;
    std::unique_ptr<Gtk::Label> justAdded_;
    std::string renamingID_;
    bool finishing_ = false;
    std::optional<std::map<std::string, MapSearch::Match>> matches_;
    std::optional<std::string> current_, focusedProject_, focusedArea_;
    std::optional<std::string> grabbed_;
    std::optional<std::string> cardID_;
    Gtk::Popover* card_ = nullptr;
    Point start_, panFrom_;
    bool dragging_ = false;
    Glib::RefPtr<Gtk::EventControllerKey> escape_;
    Gtk::Widget* escapeRoot_ = nullptr;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

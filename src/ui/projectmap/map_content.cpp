// The map's document: its children following the scene, how nodes are dressed, where each is placed.

#include "ui/projectmap/map_content.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>

#include "core/base/main_loop.h"
#include "core/projectmap/map_motion.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projectmap/map_lights.h"

namespace vesk {

// Keeps one button per placed project as a child widget and makes these children follow the
// model's scene, nodes, drag and landing. `sync()` is the centre: it drops stale nodes, updates
// names, washes and captions, makes and dresses nodes, restores the sibling order and then asks
// for a new measure or just a new allocation. `size_allocate_vfunc()` turns scene rectangles into
// transforms, with `motion_` supplying the places in between. Sibling order serves reading, while
// `layers()` works out the drawing order separately. Much of the code steps through several
// containers at once and depends on all of them being sorted by id.
double MapContent::monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

// The quark is looked up once and shared by every instance. GLib keeps the pointer to the text
// rather than a copy, so it must be a string that lives as long as the program, as this literal
// does.
GQuark MapContent::layeredChild() {
    static const GQuark quark = g_quark_from_static_string("vesk-map-layered");
    return quark;
}

// Marks a child as a node, so that `layers()` can pass over it without wrapping it. The value
// matters just for being non-null.
void MapContent::markLayered(Gtk::Widget& child) const {
    g_object_set_qdata(G_OBJECT(child.gobj()), layeredChild(), GINT_TO_POINTER(1));
}

MapContent::MapContent(ProjectMapView& view, ProjectMapModel& model, ProjectMapServices services, MapActions actions,
                       Gtk::Widget& layers)
    : view_(view), model_(model), services_(services), actions_(std::move(actions)), layers_(layers) {
    set_parent(layers);
    set_overflow(Gtk::Overflow::HIDDEN);
    gtk_widget_set_cursor_from_name(gobj(), "grab");
    auto later = [this] { sync(); };
    // A scene change passes false: nodes that keep their look are moved without being dressed
    // again.
    observations_ += model_.scene.observe([this] { sync(false); });
    // New nodes may lie in other areas: their reading order is worked out again.
    observations_ += model_.nodes.observe([this] { restack_ = true; });
    // The flag set above is used up by `restack()`, which this `sync()` reaches near its end.
    observations_ += model_.nodes.observe(later);
    observations_ += model_.activityEvents.observe(later);
    // A drag changes with the pointer, so this path avoids a full `sync()`: it updates the
    // caption, dresses the nodes touched by lifting and asks for new places.
    observations_ += model_.drag.observe([this] {
        captions_.syncCaption();
        syncLifted();
        relayout();
        queue_draw();
    });
    observations_ += model_.landing.observe([this] { relayout(); });
    observations_ += view_.state_.routePreview.observe(later);
    observations_ += view_.state_.renamingArea.observe(later);
    sync();
}

void MapContent::release() {
    // Cut first, so that no model change can call back into children that are being taken down.
    observations_.cut();
    life_.renew();
    motion_.clear();
    input_.release();
    if (gobj()) context_menu::dropAll(*this);
    // The card's popover hangs on a node's button, so it has to go before the buttons do.
    card_.hide();
    // The buttons are owned through `nodes_` and not by GTK, so each one leaves its parent before
    // the map is cleared.
    for (auto& [id, node] : nodes_) node.button().unparent();
    nodes_.clear();
    lights_.release();
    drawing_.release();
    names_.release();
    captions_.release();
}

// The canvas plus a margin on both sides, in document units before zoom.
Size MapContent::document() const {
    const Size& canvas = model_.scene.get().canvas;
    return {canvas.width + MapDocument::leading * 2, canvas.height + MapDocument::top * 2};
}

// Centres a document narrower than the widget and is never negative. With a width of 1000 and a
// document of 1600 at zoom 0.5, the document takes 800 and the offset is 100. Vertically the
// document starts at the top.
Point MapContent::offset() const {
    return {std::max(0.0, (get_width() - document().width * view_.zoom_) / 2), 0};
}

// Undoes the offset and the zoom, but not the margins that `place()` adds: a scene rectangle at x
// 0 lies at `MapDocument::leading` here. With an offset of 100 and zoom 0.5, a pointer at 300
// gives 400.
Point MapContent::toDocument(double x, double y) const {
    Point o = offset();
    return {(x - o.x) / view_.zoom_, (y - o.y) / view_.zoom_};
}

// No value means that no search is running. An empty map means a search that found nothing, which
// treats every node and area as unmatched.
void MapContent::setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches, std::optional<std::string> current) {
    matches_ = std::move(matches);
    current_ = std::move(current);
    sync();
}

void MapContent::setFocus(std::optional<std::string> project, std::optional<std::string> area) {
    focusedProject_ = std::move(project);
    focusedArea_ = std::move(area);
    sync();
}

void MapContent::syncLifted() {
    const auto& drag = model_.drag.get();
    std::optional<std::string> lifted = drag ? std::optional(drag->id) : std::nullopt;
    // Pointer moves within one drag stop here, since the lifted id stays the same.
    if (lifted == liftedID_) return;
    std::optional<std::string> before = std::exchange(liftedID_, lifted);
    Date now = vesk::now();
    // The focused project is included because its focus mark is held back during a drag and has to
    // return afterwards.
    for (const auto& id : {before, lifted, focusedProject_}) {
        // An id may have left the children or the model since it was stored, and the lookups with
        // `at()` below would throw.
        if (!id || !nodes_.contains(*id) || !model_.nodes.get().contains(*id)) continue;
        dress(nodes_.at(*id), model_.nodes.get().at(*id), now, VeskWindowRoot::appearanceOf(*this));
    }
}

void MapContent::zoomChanged() {
    // A seal keeps its face as a texture of the pixels it was drawn at, and a new zoom alone does not
    // draw a node's parts again.
    for (auto& [id, node] : nodes_)
        if (node.seal()) node.seal()->queue_draw();
    // Dressing depends on which side of these two limits the zoom lies, so just a crossing leads
    // to a `sync()`. Going from 1.0 to 1.3 changes nothing; going on to 1.5 sets `near`.
    bool compact = view_.zoom_ < 0.75, near = view_.zoom_ > 1.4;
    if (compact == compact_ && near == near_) return;
    compact_ = compact;
    near_ = near;
    sync();
}

Gtk::Widget* MapContent::node(const std::string& id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : &found->second.button();
}

void MapContent::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                   int& naturalBaseline) const {
    Size doc = document();
    double length = orientation == Gtk::Orientation::HORIZONTAL ? doc.width : doc.height;
    // Minimum and natural size are equal, so the map never asks to be squeezed. Rounding up keeps
    // the last part of a pixel inside.
    minimum = natural = static_cast<int>(std::ceil(length * view_.zoom_));
    minimumBaseline = naturalBaseline = -1;
}

// Lays the field in a 28-high row starting 3 below the frame's top, with the count 12 to its right
// and centred on the row. For a frame at x 50 and a field 120 wide the count starts at x 182; a
// count 16 high sits 9 below the frame's top.
void MapContent::placeRenameField(const Rect& frame) const {
    int fieldWidth = 0, countHeight = 0, ignored = 0;
    names_.renameField()->measure(Gtk::Orientation::HORIZONTAL, -1, ignored, fieldWidth, ignored, ignored);
    names_.renameCount()->measure(Gtk::Orientation::VERTICAL, -1, ignored, countHeight, ignored, ignored);
    double width = std::max(80.0, static_cast<double>(fieldWidth));
    place(*names_.renameField(), {frame.x, frame.y + 3, width, 28});
    // The zero size is raised to the label's own minimum by `place()`.
    place(*names_.renameCount(), {frame.x + width + 12, frame.y + 3 + (28 - countHeight) / 2.0, 0, 0});
}

// Allocates a child at its unscaled size and leaves the zoom to the transform, so text and padding
// scale together. `rect` is in scene coordinates, and `scale` and `degrees` act on top of the
// zoom.
void MapContent::place(Gtk::Widget& child, Rect rect, double scale, double degrees) const {
    Point o = offset();
    double zoom = view_.zoom_;
    int w = 0, h = 0, ignored = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, w, ignored, ignored, ignored);
    child.measure(Gtk::Orientation::VERTICAL, -1, h, ignored, ignored, ignored);
    // GTK expects a child to be measured before it is allocated and to get no less than its
    // minimum, so a smaller rectangle is widened here.
    w = std::max(w, static_cast<int>(rect.width));
    h = std::max(h, static_cast<int>(rect.height));
    graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(o.x + (rect.x + MapDocument::leading) * zoom),
                                              static_cast<float>(o.y + (rect.y + MapDocument::top) * zoom));
    auto* transform = gsk_transform_scale(gsk_transform_translate(nullptr, &at), static_cast<float>(zoom), static_cast<float>(zoom));
    if (scale != 1 || degrees != 0) {
        // Moving to the middle and back again makes the child turn and grow around its centre
        // instead of its top left corner.
        graphene_point_t middle = GRAPHENE_POINT_INIT(w / 2.0f, h / 2.0f), back = GRAPHENE_POINT_INIT(-w / 2.0f, -h / 2.0f);
        transform = gsk_transform_translate(transform, &middle);
        transform = gsk_transform_rotate(transform, static_cast<float>(degrees));
        transform = gsk_transform_scale(transform, static_cast<float>(scale), static_cast<float>(scale));
        transform = gsk_transform_translate(transform, &back);
    }
    // Each GSK call consumes the transform passed to it, and the allocation takes the last one, so
    // nothing is released here.
    gtk_widget_allocate(child.gobj(), w, h, -1, transform);
}

double MapContent::carriedWidth(const std::string& id) const {
    const auto& all = model_.nodes.get();
    auto node = all.find(id);
    // Zero leaves the rectangle's width as it is, because the caller takes the larger of the two.
    // Labels need more room since a carried label is dressed as a card.
    if (node == all.end() || node->second.tier != MapTier::label) return 0;
    ScaledTextMeasure measure;
    // The fixed parts add 48 to the two texts: a name of 90 and an age of 20 give 158.
    return std::round(measure.width(node->second.name, MapFont::cardName) + 31 + 7 + measure.width(node->second.age, MapFont::small) + 10);
}

void MapContent::size_allocate_vfunc(int, int, int) {
    double zoom = view_.zoom_;
    const MapScene& scene = model_.scene.get();
    const auto& drag = model_.drag.get();
    const auto& landing = model_.landing.get();
    // The frames are gathered anew by `nodeAt()` in the loop below, so those of the last
    // allocation must go first.
    lights_.clearFrames();
    double now = monotonicSeconds();
    // The nodes, the scene's rectangles and the model's nodes are all in id order: walked side by side.
    const auto& all = model_.nodes.get();
    const auto& route = view_.state_.routePreview.get();
    const std::optional<std::string> best = route ? route->best : std::nullopt;
    const std::optional<std::string>& returning = model_.returning.get();
    auto placed = scene.rects.begin();
    auto known = all.begin();
    for (auto& [id, node] : nodes_) {
        if (!reached(placed, scene.rects.end(), id)) continue;
        bool dragged = drag && drag->id == id;
        // A drag wins over a landing, and a landing over the scene's own place.
        Rect rect = dragged ? drag->current() : landing && landing->id == id ? landing->rect : placed->second;
        if (dragged) rect.width = std::max(rect.width, carriedWidth(id));
        // The delay is worked out just while the map is being rearranged; otherwise the node sets
        // off at once.
        MapContentMotion::Way way{dragged, returning == id, best == id,
                                  motion_.arranging() ? tidyDelay(id, rect, scene) : 0};
        auto [drawn, risen, carried] = motion_.place(id, rect, way, now);
        rect = drawn;
        // Two units up for a full rise. The lights receive both the resting and the raised
        // rectangle.
        Rect lifted = rect.offsetBy(0, -2 * risen);
        // Lit and card nodes keep a readable size on a map zoomed out below 85 %.
        double scale =
            dragged || !reached(known, all.end(), id) ? 1 : map_motion::readableScale(known->second.tier, zoom);
        // With `carried` at 1 the node is 3 % larger and turned by 1.2 degrees against the clock;
        // at 0 both effects vanish.
        place(node.button(), lifted, scale * (1 + 0.03 * carried), -1.2 * carried);
        lights_.nodeAt(id, rect, lifted);
    }
    captions_.place(scene, zoom);
    for (const auto& name : motion_.leavingNames()) place(*name.label, name.box);
    for (const auto& area : scene.areas) {
        if (Gtk::Box* name = names_.name(area.id)) {
            Rect box = ProjectMapLayout::nameBox(area.frame, area.nameWidth);
            place(*name, box);
            motion_.namePlaced(area.id, box);
        }
        // The rename field belongs to one area, so it is placed when the loop comes to that area.
        if (names_.renameField() && names_.renaming() == area.id) placeRenameField(area.frame);
    }
}

void MapContent::placeLights() { lights_.place(); }

// The parent is included because the lights are placed outside this widget's own allocation,
// through `placeLights()`. Neither call asks for a new measure.
void MapContent::relayout() {
    queue_allocate();
    layers_.queue_allocate();
}

// Brings all children in line with the model. Stale nodes go first, so that the later walks meet
// no leftovers, and `restack()` comes after every step that can add or remove a child. With
// `redress` false, just new and running nodes are dressed, unless the appearance has changed.
void MapContent::sync(bool redress) {
    const MapScene& scene = model_.scene.get();
    const auto& all = model_.nodes.get();
    std::optional<std::string> cardGone = dropGoneNodes(scene, all);
    // The callback is true for an area without a match during a search.
    if (names_.sync(scene, focusedArea_, [this](const std::string& id) { return matches_ && !areaMatches(id); }))
        restack_ = true;
    if (!scene.areas.empty()) motion_.areasShown();
    syncWashes(scene);
    names_.syncRename(scene, view_.state_.renamingArea.get());
    if (captions_.sync(scene)) restack_ = true;
    Date now = vesk::now();
    VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    // A change of appearance touches all nodes, whatever the caller asked for.
    redress = redress || dressedIn_ != look;
    dressedIn_ = look;
    // The scene's rectangles, the model's nodes and the children are all in id order: walked side by side.
    auto known = all.begin();
    auto made = nodes_.begin();
    for (const auto& [id, rect] : scene.rects) {
        if (!reached(known, all.end(), id)) continue;
        bool fresh = !reached(made, nodes_.end(), id);
        if (fresh) {
            // The iterator moves to the inserted node, so the walk goes on from it, and the hint
            // is the right place because the ids arrive in order.
            made = nodes_.emplace_hint(made, id, makeNode(id));
            restack_ = true;
        }
        // A running node's spoken text counts its minutes.
        const auto& live = known->second.live;
        if (redress || fresh || (live && live->kind == ProjectLive::Kind::running))
            dress(made->second, known->second, now, look);
    }
    lights_.sync(scene, matches_);
    restack(scene, all);
    // A new size of the document needs a new measure; new places only a new allocation.
    if (document() != measuredDocument_) {
        // This size is taken before zoom, so a change of zoom alone does not lead here.
        measuredDocument_ = document();
        queue_resize();
    } else {
        relayout();
    }
    queue_draw();
    // Reported last, when children and model agree again, since the host may call back into the
    // map.
    if (cardGone && actions_.cardDismissed) actions_.cardDismissed(*cardGone);
}

// The nodes no longer placed or known go, with what was kept for them; the card's id when it went too.
std::optional<std::string> MapContent::dropGoneNodes(const MapScene& scene,
                                                     const std::map<std::string, ProjectNode>& all) {
    std::optional<std::string> cardGone;
    auto placed = scene.rects.begin();
    auto kept = all.begin();
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        // When the first test fails the second walk is not advanced; it catches up at the next id.
        if (reached(placed, scene.rects.end(), it->first) && reached(kept, all.end(), it->first)) {
            ++it;
            continue;
        }
        // The card is parented to the node: it closes first.
        if (card_.id() == it->first) {
            // Copied before `hide()` clears it. That call reports no dismissal itself, so the id
            // is handed back for `sync()` to report.
            cardGone = card_.id();
            card_.hide();
        }
        it->second.button().unparent();
        // Uses the key held by the entry, so it has to come before the erase.
        motion_.forget(it->first);
        it = nodes_.erase(it);
        restack_ = true;
    }
    return cardGone;
}

// Puts the siblings in reading order, highest rank first. It returns early when no child has
// changed and both the reading order and the areas are those of the last run.
void MapContent::restack(const MapScene& scene, const std::map<std::string, ProjectNode>& all) {
    std::vector<std::string> areas;
    areas.reserve(scene.areas.size());
    for (const auto& area : scene.areas) areas.push_back(area.id);
    const auto& order = model_.readingOrder.get();
    if (!restack_ && order == stackedOrder_ && areas == stackedAreas_) return;
    auto ranks = ProjectMapModel::accessibilityRank(
        model_.readingOrder.get(),
        [&](const std::string& id) -> std::optional<std::string> {
            auto found = all.find(id);
            return found == all.end() ? std::nullopt : found->second.areaID;
        },
        areas);
    // Keys without a rank count as 0.
    auto rank = [&ranks](const std::string& key) {
        auto found = ranks.find(key);
        return found == ranks.end() ? 0 : found->second;
    };
    std::vector<std::pair<int, Gtk::Widget*>> ordered;
    ordered.reserve(names_.names().size() + nodes_.size());
    // The prefix is the one used for areas in the ranks and keeps an area's id apart from a
    // project's.
    for (auto& [id, label] : names_.names()) ordered.emplace_back(rank("area:" + id), label);
    for (auto& [id, node] : nodes_) ordered.emplace_back(rank(id), &node.button());
    // Stable, so equal ranks keep names before nodes and each group in its earlier order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Walked without wrapping each sibling.
    GtkWidget* previous = nullptr;
    for (auto& [ignored, widget] : ordered) {
        GtkWidget* expected = previous ? gtk_widget_get_next_sibling(previous) : gtk_widget_get_first_child(gobj());
        // A widget already in its place is left alone. To turn A, B, C into A, C, B just C is
        // moved, after which B is found where it belongs. A null `previous` means the first place.
        if (expected != widget->gobj()) gtk_widget_insert_after(widget->gobj(), gobj(), previous);
        previous = widget->gobj();
    }
    restack_ = false;
    stackedOrder_ = order;
    stackedAreas_ = std::move(areas);
}

// The button is not managed: whoever drops it from `nodes_` has to unparent it first. A click does
// not take the keyboard focus.
std::unique_ptr<Gtk::Button> MapContent::makeNode(const std::string& id) {
    auto button = std::make_unique<Gtk::Button>();
    button->add_css_class("vesk-map-node");
    markLayered(*button);
    button->set_focus_on_click(false);
    input_.watchNode(*button, id);
    button->set_parent(*this);
    return button;
}

// Collects what the node's look depends on and hands it to the node, which decides whether
// anything has to change.
void MapContent::dress(MapNode& state, const ProjectNode& node, Date now, const VeskAppearance& look) {
    bool matched = matches_ && matches_->contains(node.id);
    bool lifted = model_.drag.get() && model_.drag.get()->id == node.id;
    // A carried label lifts as a card; close up, a label keeps only its find marks.
    MapTier drawnTier = lifted && node.tier == MapTier::label ? MapTier::card : node.tier;
    // A lifted label is drawn as a card, so it does not count as near even at a high zoom.
    bool near = near_ && drawnTier == MapTier::label;
    bool running = node.live && node.live->kind == ProjectLive::Kind::running;
    // Near labels lose the mark of the current match and the route mark, and the focus mark waits
    // until a drag is over. A lifted node has a fixed opacity of 0.96, whatever the search or
    // route says. The minutes drop their fraction: 150 seconds count as 2.
    MapNode::Dressing context{matched ? matches_->at(node.id).marks : std::vector<MapSearch::Range>{},
                              current_ == node.id && !near,
                              focusedProject_ == node.id && !model_.drag.get(),
                              view_.zoom_ < 0.75,
                              lifted,
                              look,
                              near ? std::string() : routeMark(node.id),
                              near,
                              lifted ? 0.96 : nodeOpacity(node, matched),
                              running ? static_cast<long long>((now - node.live->since).count() / 60) : 0};
    // The fade runs on the monotonic clock, while ages and minutes use the calendar time in `now`.
    if (state.dress(node, drawnTier, matched, context, now))
        state.button().set_opacity(motion_.fade(node.id, context.opacity, matches_.has_value(), monotonicSeconds()));
}

// One step of the animations. An empty result means that `motion_` has no value for that child,
// and its opacity stays as it is.
void MapContent::frame(double now, bool redraw) {
    for (auto& [id, node] : nodes_)
        if (auto opacity = motion_.opacity(id, now)) node.button().set_opacity(*opacity);
    for (auto& [id, label] : names_.names())
        if (auto level = motion_.nameLevel(id, now)) label->set_opacity(*level);
    relayout();
    if (redraw) queue_draw();
}

double MapContent::tidyDelay(const std::string& id, const Rect& target, const MapScene& scene) const {
    // A node without an area takes its delay from its place on the whole canvas, others from their
    // place in the area's frame.
    Rect frame{0, 0, scene.canvas.width, scene.canvas.height};
    const auto& all = model_.nodes.get();
    auto node = all.find(id);
    if (node != all.end() && node->second.areaID) {
        for (const auto& area : scene.areas)
            if (area.id == *node->second.areaID) frame = area.frame;
    }
    return map_motion::tidyDelay(target, frame);
}

std::optional<double> MapContent::washLevel(const std::string& areaID) const {
    return motion_.washes().level(areaID, monotonicSeconds());
}

double MapContent::nodeOpacity(const ProjectNode& node, bool matched) const {
    const auto& route = view_.state_.routePreview.get();
    bool candidate = route && route->candidates().contains(node.id);
    return map_motion::nodeOpacity({node.tier, matches_.has_value(), matched, route.has_value(), candidate});
}

double MapContent::washOpacity(const std::string& areaID) const {
    return map_motion::washOpacity(matches_.has_value(), areaMatches(areaID),
                                   view_.state_.routePreview.get().has_value());
}

void MapContent::syncWashes(const MapScene& scene) {
    std::map<std::string, WashFades::Wanted> wanted;
    const auto& washes = VeskColor::washes();
    // A map without areas lies on one stone wash reaching past the document's edges.
    if (scene.isField && scene.areas.empty()) {
        // In scene coordinates the document begins at minus its margins, so this rectangle reaches
        // 40 past the left and right edges and 10 past the top and bottom.
        Size doc = document();
        wanted[WashFades::kField] = {
            kStoneWash,
            {-40 - MapDocument::leading, -10 - MapDocument::top, doc.width + 80, doc.height + 20},
            0.7,
            false};
    }
    for (const auto& area : scene.areas) {
        // Negative indexes count as 0 and large ones wrap around: with six washes, index 8 takes
        // wash 2.
        std::size_t index = static_cast<std::size_t>(std::max<std::int64_t>(area.washIndex, 0)) % washes.size();
        wanted[area.id] = {index, area.frame, washOpacity(area.id), matches_ && !areaMatches(area.id)};
    }
    motion_.wantWashes(wanted, monotonicSeconds());
}

// The focused project comes before the focused area. The area is tried when the project has no
// node, but not when the project's menu is missing. False means that nothing was opened.
bool MapContent::openFocusedMenu() {
    Gtk::Widget* anchor = nullptr;
    Glib::RefPtr<Gio::MenuModel> menu;
    if (focusedProject_ && nodes_.contains(*focusedProject_)) {
        anchor = &nodes_.at(*focusedProject_).button();
        menu = input_.projectMenu(*focusedProject_);
    } else if (focusedArea_ && names_.name(*focusedArea_)) {
        anchor = names_.name(*focusedArea_);
        menu = input_.areaMenu(*focusedArea_);
    }
    if (!anchor || !menu) return false;
    input_.popUp(*anchor, menu);
    return true;
}

// Sorts the children by level for drawing. Levels up to 4 go to `content`, higher ones to `over`,
// and each list of dots runs parallel to its list of children, with null where a child has no dot.
// Levels 0, 1, 2, 3 and 12 give four children in `content`, a `labelsEnd` of 2 and one child in
// `over`.
MapContent::Layers MapContent::layers() const {
    Layers out;
    struct Layered {
        double level;
        Gtk::Widget* child;
        const PigmentDot* dot;
    };
    std::vector<Layered> layered;
    layered.reserve(nodes_.size() + names_.names().size() + 4);
    // Nodes are marked when made; only the few other children are wrapped.
    for (GtkWidget* child = gtk_widget_get_first_child(const_cast<MapContent*>(this)->gobj()); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (g_object_get_qdata(G_OBJECT(child), layeredChild())) continue;
        Gtk::Widget* other = Glib::wrap(child);
        // The level 11.5 puts the caption over the resting nodes and just under the dragged one at
        // 12. Other children lie at the bottom.
        layered.push_back({other == captions_.moveCaption() ? 11.5 : 0, other, nullptr});
    }
    // The children and the model's nodes are both in id order: walked side by side.
    const auto& all = model_.nodes.get();
    auto known = all.begin();
    for (const auto& [id, node] : nodes_) {
        MapTier tier = reached(known, all.end(), id) ? known->second.tier : MapTier::label;
        layered.push_back({stackingLevel(id, tier, node.button()), &node.button(), node.dot()});
    }
    // Stable, so children of one level keep the order in which they were collected.
    std::stable_sort(layered.begin(), layered.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    for (const auto& [level, child, dot] : layered) {
        bool over = level > 4;
        (over ? out.over : out.content).push_back(child);
        (over ? out.overDots : out.dots).push_back(dot);
        // Ends up just past the last child at level 1 or below, which works because the list is
        // sorted.
        if (level <= 1) out.labelsEnd = out.content.size();
    }
    for (const auto& [id, pair] : lights_.lights()) {
        out.pools.push_back(pair.first.get());
        out.lamps.push_back(pair.second.get());
    }
    return out;
}

std::vector<Gtk::Widget*> MapContent::drawingOrder() const {
    Layers order = layers();
    std::vector<Gtk::Widget*> all;
    // Pools lie under the content and lamps over it, while a dragged node and its caption come
    // above both.
    for (const auto* part : {&order.pools, &order.content, &order.lamps, &order.over})
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

void MapContent::showCard(std::optional<std::string> id) {
    // Asking for the open card again leaves it untouched, and so does asking for none when none is
    // open.
    if (id == card_.id()) return;
    card_.hide();
    if (!id || !nodes_.contains(*id) || !model_.nodes.get().contains(*id)) return;
    const ProjectNode& node = model_.nodes.get().at(*id);
    // Labels have no card, so asking for one just closes the card that was open.
    if (node.tier != MapTier::label) card_.show(node, nodes_.at(*id).button());
}

std::string MapContent::routeMark(const std::string& id) const {
    const auto& route = view_.state_.routePreview.get();
    if (!route) return "";
    if (route->best == id) return "route-best";
    if (std::find(route->alternates.begin(), route->alternates.end(), id) != route->alternates.end()) return "route-alternate";
    // With a route shown, every node that is neither the best nor an alternate is dimmed.
    return "route-dimmed";
}

double MapContent::stackingLevel(const std::string& id, MapTier tier, const Gtk::Widget& button) const {
    const auto& drag = model_.drag.get();
    if (drag && drag->id == id) return 12;
    // Tested before the hover, so a card under the pointer rises above other cards but stays below
    // lit nodes.
    if (tier == MapTier::lit) return 3;
    bool hovered = (button.get_state_flags() & Gtk::StateFlags::PRELIGHT) == Gtk::StateFlags::PRELIGHT;
    if (hovered || (matches_ && matches_->contains(id))) return 2.5;
    return tier == MapTier::card ? 2 : 1;
}

bool MapContent::areaMatches(const std::string& areaID) const {
    // Without a search every area counts as matching, so callers that dim areas test `matches_` as
    // well.
    if (!matches_) return true;
    const auto& all = model_.nodes.get();
    for (const auto& [id, match] : *matches_) {
        auto found = all.find(id);
        // Matches whose project has left the model are passed over, and a project without an area
        // equals no area's id.
        if (found != all.end() && found->second.areaID == areaID) return true;
    }
    return false;
}

}  // namespace vesk

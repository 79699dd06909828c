/*
 * Connects the map view with the find matches, the hover card, the menus and the workspace. Key
 * presses become actions through map_keys and handleKey(), clicks and drags arrive through the
 * callbacks from actions(), and the hover card hears of both as events. Focus and current match
 * are kept in parts_.focus, and refreshMarks() carries them to the view after a change. The
 * scene's coordinates lack the document's leading and top margins: documentRect() adds them for
 * the view, and the pointer and drag callbacks take them off again.
 */
#include "ui/projects/projects_map.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include "core/areas/project_areas_model.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projectsscreen/screen_text.h"
#include "core/threads/threads_navigator.h"
#include "core/toasts/announcement.h"
#include "ui/composer/composer_note.h"
#include "ui/design/accessibility.h"
#include "ui/design/after_frame.h"
#include "ui/design/context_menu.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"
#include "ui/projects/edge_fades.h"

namespace vesk {

namespace ps = projects_screen;
using Kind = HoverCardState::Event::Kind;
using Block = HoverCardState::Block;

namespace {

constexpr double kRevealInset = 40;

// handleKey() dereferences the result without a check, so it relies on map_keys::decide() pairing
// its focus actions with arrow keys.
std::optional<MapDirection> direction(map_keys::Key key) {
    switch (key) {
    case map_keys::Key::left: return MapDirection::left;
    case map_keys::Key::right: return MapDirection::right;
    case map_keys::Key::up: return MapDirection::up;
    case map_keys::Key::down: return MapDirection::down;
    default: return std::nullopt;
    }
}

// The press as the key map reads it. Letters come only without Ctrl or Alt, so the window's
// shortcuts (Ctrl+N, Ctrl+M) stay the window's; Ctrl+Tab stays the tab switch.
map_keys::Press press(guint keyval, Gdk::ModifierType state) {
    auto has = [state](Gdk::ModifierType mask) { return (state & mask) == mask; };
    map_keys::Press made;
    made.alt = has(Gdk::ModifierType::ALT_MASK);
    made.shift = has(Gdk::ModifierType::SHIFT_MASK);
    made.ctrl = has(Gdk::ModifierType::CONTROL_MASK);
    using K = map_keys::Key;
    switch (keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left: made.key = K::left; break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: made.key = K::right; break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: made.key = K::up; break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: made.key = K::down; break;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab:
        made.key = made.ctrl || made.alt ? K::other : K::tab;
        // Shift+Tab can arrive as a key value of its own, so that value counts as Shift even if
        // the modifier is not reported.
        made.shift = made.shift || keyval == GDK_KEY_ISO_Left_Tab;
        break;
    case GDK_KEY_Escape: made.key = K::escape; break;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: made.key = K::enter; break;
    case GDK_KEY_space: case GDK_KEY_KP_Space: made.key = made.ctrl || made.alt ? K::other : K::space; break;
    default:
        made.key = K::other;
        if (!made.ctrl && !made.alt) {
            // Keys without a character, such as F5, give 0 and leave the characters empty. Others
            // are stored as UTF-8, so one typed letter may be several bytes: é takes two.
            if (gunichar typed = gdk_keyval_to_unicode(keyval); typed != 0) {
                made.characters = Glib::ustring(1, typed).raw();
            }
        }
        break;
    }
    return made;
}

}  // namespace

ProjectsMap::ProjectsMap(Parts parts, bool arranging) : parts_(parts) {
    set_vexpand(true);
    // actions() runs before map_ is assigned. Its callbacks must therefore read map_ when they are
    // called, not copy it when they are made.
    map_ = Gtk::make_managed<ProjectMapView>(parts_.model, parts_.services.screen, parts_.services.map, actions());
    map_->set_vexpand(true);
    map_->set_focusable(true);
    map_->setArranging(arranging);
    accessibility::label(*map_, "Projects map");
    installKeys();
    watchInput();
    set_child(*map_);
    // The map fades out at the edges with more map behind them.
    auto* fades = Gtk::make_managed<EdgeFades>();
    add_overlay(*fades);
    // The lambda holds plain pointers to both widgets; track_obj below disconnects it when either
    // of them is destroyed. It follows the scene as well as the viewport, since a new layout can
    // change the document's size without a scroll.
    auto follow = [map = map_, fades] {
        fades->setSides(EdgeFades::sides(map->viewport().bounds, map->documentSize()));
    };
    map_->signalViewportChanged().connect(sigc::track_obj(follow, *fades, *map_));
    parts_.model.scene.changed().connect(sigc::track_obj(follow, *fades, *map_));
    // Added after the fades, so the route line is drawn over them.
    routeLayer_ = Gtk::make_managed<RouteLineLayer>(parts_.model, parts_.services.screen, *map_);
    add_overlay(*routeLayer_);
    observations_ += parts_.model.readingOrder.observe([this] { refreshMarks(); });
    // Waits for a frame, since the note's row and the layer have no usable positions before they
    // are laid out.
    after_frame::once(*this, life_.guard([this] { placeRouteStart(); }));
    lendCardFrames(true);
    refreshMarks();
}

// Ends life_ first, so guarded callbacks still queued or connected stop reaching the map while the
// rest is taken down.
void ProjectsMap::release() {
    life_.end();
    observations_.cut();
    lendCardFrames(false);
}

// Stops following the reading order and lending card frames but leaves life_ running, so the map's
// guarded callbacks go on working until release().
void ProjectsMap::retire() {
    observations_.cut();
    lendCardFrames(false);
}

void ProjectsMap::setArranging(bool arranging) { map_->setArranging(arranging); }

// Nothing for a project the scene has not placed; callers take that as nothing to reveal and no
// place for a menu.
std::optional<Rect> ProjectsMap::documentRect(const std::string& id) const {
    const auto& rects = parts_.model.scene.get().rects;
    auto found = rects.find(id);
    if (found == rects.end()) return std::nullopt;
    Rect rect = found->second;
    return Rect{rect.x + MapDocument::leading, rect.y + MapDocument::top, rect.width, rect.height};
}

// Steps and focus moves made by key pass force; a new first match or a new route destination does
// not.
void ProjectsMap::reveal(const std::string& id, bool force) {
    if (auto rect = documentRect(id)) map_->reveal(*rect, kRevealInset, force);
}

// The card's frame in the coordinates of the window's content. There is none while the card has no
// widget, is not mapped or is in no window.
std::optional<Rect> ProjectsMap::cardFrame(const std::string& id) const {
    Gtk::Widget* node = map_->nodeWidget(id);
    auto* window = dynamic_cast<Gtk::Window*>(map_->get_root());
    Gtk::Widget* content = window ? window->get_child() : nullptr;
    if (!node || !node->get_mapped() || !content) return std::nullopt;
    // Both corners, so that the map's zoom scales the frame.
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at, corner, farAt;
    // At half zoom, the far corner of a 200 by 100 card lies 100 and 50 from its near corner, so
    // the frame is 100 by 50.
    graphene_point_init(&corner, static_cast<float>(node->get_width()), static_cast<float>(node->get_height()));
    if (!gtk_widget_compute_point(node->gobj(), content->gobj(), &origin, &at) ||
        !gtk_widget_compute_point(node->gobj(), content->gobj(), &corner, &farAt))
        return std::nullopt;
    Rect card{at.x, at.y, farAt.x - at.x, farAt.y - at.y};
    auto shown = projects_surface::boundsInContent(*map_);
    // A card scrolled out of sight has no frame.
    if (!shown || !card.intersects(*shown)) return std::nullopt;
    return card;
}

// There is one slot for all maps, and the latest to lend takes it over. If a second map is made
// while the first still exists, the first one's later call with false finds another owner and
// leaves the slot alone.
void ProjectsMap::lendCardFrames(bool lend) {
    auto& flight = parts_.services.composer.flight;
    if (lend) {
        flight.projectCard = life_.guard([this](const std::string& id) -> std::optional<Rect> {
            // A full-thread page over the screen hides the cards: nothing to fly to.
            if (parts_.services.threadsNavigator.fullThread.get()) return std::nullopt;
            return cardFrame(id);
        });
        flight.projectCardOwner = this;
    } else if (flight.projectCardOwner == this) {
        flight.projectCard = nullptr;
        flight.projectCardOwner = nullptr;
    }
}

// The card forgets the pointer as the map moves under it, starts afresh on a scroll, pinch or press
// on the empty map, and stays shut while one of the map's menus is open.
void ProjectsMap::watchInput() {
    map_->signalTouches().connect(life_.guard([this] { send({Kind::reset}); }));
    map_->signalMenuShown().connect(life_.guard([this](bool shown) { block(Block::menu, shown); }));
    // Sent on the next turn, so the card's state does not change in the middle of the view's own
    // signal.
    map_->signalViewportChanged().connect(
        life_.guard([this] { main_loop::soon(life_, [this] { send({Kind::pointerLeft}); }); }));
    // Key presses the map handles, for the card to tell which key closed it.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The controller is captured as a plain pointer: a counted reference inside its own handler
    // would keep it alive for good.
    auto pressed = life_.guard([this, raw = keys.get()](guint keyval, guint, Gdk::ModifierType) {
        auto event = raw->get_current_event();
        currentKey_ = HoverCardController::KeyPress{event ? event->get_time() : 0, keyval};
        // The key is kept for the current turn, so a card closed later by other means is not put
        // down to it. Returning false lets the press go on.
        main_loop::soon(life_, [this] { currentKey_.reset(); });
        return false;
    });
    keys->signal_key_pressed().connect(pressed, false);
    map_->add_controller(keys);
}

void ProjectsMap::installKeys() {
    // In the capture phase: the map's keys come before a focused node's own (Return, Space, Alt+arrows).
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return handleKey(press(keyval, state)); }, false);
    // handleKey()'s result decides whether a press stops here: true uses it up, false lets it go
    // on to the focused node and the window.
    map_->add_controller(keys);
    // A press anywhere on the map gives it the keys; the press goes on to the map.
    auto clicks = Gtk::GestureClick::create();
    clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    clicks->signal_pressed().connect([raw = map_](int, double, double) { raw->grab_focus(); });
    map_->add_controller(clicks);
    // Enter and leave cover the nodes inside the map too, so focus passing from one node to
    // another does not count as leaving the map.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] { focusChanged(true); });
    focus->signal_leave().connect([this] { focusChanged(false); });
    map_->add_controller(focus);
}

void ProjectsMap::focusChanged(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) {
        // The focus event without a project tells the card that no project has the keys.
        // parts_.focus is left as it was, so the map shows the same focus when the keys come back.
        send({Kind::focus});
        refreshMarks();
        return;
    }
    // Coming in with nothing focused starts at the current match, else at the first project in
    // reading order, else nowhere on an empty map.
    if (!parts_.focus.project && !parts_.focus.area) {
        const auto& order = parts_.model.readingOrder.get();
        auto first = parts_.focus.currentMatch ? parts_.focus.currentMatch
                     : order.empty()           ? std::nullopt
                                               : std::optional(order.front());
        setFocus(first, std::nullopt);
        revealFocus();
    }
    refreshMarks();
}

void ProjectsMap::setFocus(std::optional<std::string> project, std::optional<std::string> area) {
    // Compared before the new value is moved in. The card hears only of a change of project: going
    // from one area to another sends nothing, going from a project to an area sends an event
    // without a project.
    bool moved = project != parts_.focus.project;
    parts_.focus.project = std::move(project);
    parts_.focus.area = std::move(area);
    if (moved) send({Kind::focus, parts_.focus.project});
    refreshMarks();
}

void ProjectsMap::refreshMarks() {
    // A copy, because the view is handed the matches to keep. Without a query no current match is
    // shown, even if one is still stored, and the focus is marked only while the map has the keys.
    auto found = parts_.find.matches();
    std::optional<std::string> current = found ? parts_.focus.currentMatch : std::nullopt;
    map_->setMatches(std::move(found), std::move(current));
    map_->setFocus(focused_ ? parts_.focus.project : std::nullopt, focused_ ? parts_.focus.area : std::nullopt);
}

void ProjectsMap::chooseCurrentMatch() {
    // Having no match clears the current one, so a later step does not start from a project that
    // no longer matches.
    parts_.focus.currentMatch = parts_.find.firstMatch();
    if (parts_.focus.currentMatch) reveal(*parts_.focus.currentMatch, false);
    refreshMarks();
}

void ProjectsMap::stepMatch(int delta) {
    const auto& found = parts_.find.matches();
    if (!found || found->empty()) return;
    std::vector<std::string> matched;
    // These ids come sorted by id, not by place; the reading order passed along with them supplies
    // the order on the map.
    for (const auto& [id, match] : *found) matched.push_back(id);
    auto next = map_keys::steppedMatch(parts_.model.readingOrder.get(), matched, parts_.focus.currentMatch, delta);
    if (!next) return;
    parts_.focus.currentMatch = next;
    reveal(*next, true);
    refreshMarks();
}

// A focused project goes first. The area is used when there is no project or the scene has no
// place for it.
void ProjectsMap::revealFocus() {
    if (parts_.focus.project && documentRect(*parts_.focus.project)) return reveal(*parts_.focus.project, true);
    if (!parts_.focus.area) return;
    for (const auto& area : parts_.model.scene.get().areas) {
        if (area.id != *parts_.focus.area) continue;
        // Brings the area's top left corner into view, 160 by 40, not its whole frame, which may
        // be larger than the viewport.
        map_->reveal({area.frame.x + MapDocument::leading, area.frame.y + MapDocument::top, 160, 40}, kRevealInset, true);
        return;
    }
}

void ProjectsMap::announceFocus() {
    const auto& nodes = parts_.model.nodes.get();
    if (parts_.focus.project && nodes.contains(*parts_.focus.project)) {
        announcement::post(ProjectMapModel::accessibility(nodes.at(*parts_.focus.project), vesk::now()),
                           announcement::kMedium);
        return;
    }
    if (!parts_.focus.area) return;
    for (const auto& area : parts_.model.scene.get().areas) {
        if (area.id != *parts_.focus.area) continue;
        announcement::post(ps::areaAnnouncement(area.name, area.count), announcement::kMedium);
        return;
    }
}

bool ProjectsMap::handleKey(const map_keys::Press& pressed) {
    auto& screen = parts_.services.screen;
    const auto& found = parts_.find.matches();
    map_keys::State state{screen.renamingArea.get().has_value(), found.has_value(), parts_.focus.project,
                          parts_.focus.area, parts_.focus.currentMatch};
    auto decision = map_keys::decide(pressed, state);
    using A = map_keys::Action;
    switch (decision.action) {
    case A::ignore: return false;
    case A::stepMatch: stepMatch(decision.delta); return true;
    case A::focusArea: {
        // The search starts from the focused area, or from the area of the focused project, so the
        // first step out of a project leads to an area next to its own.
        std::optional<std::string> origin = parts_.focus.area;
        if (!origin && parts_.focus.project) {
            const auto& nodes = parts_.model.nodes.get();
            if (auto node = nodes.find(*parts_.focus.project); node != nodes.end()) origin = node->second.areaID;
        }
        setFocus(std::nullopt, parts_.model.neighbourArea(origin, *direction(decision.key)));
        revealFocus();
        announceFocus();
        return true;
    }
    case A::focusProject: {
        std::optional<std::string> next = parts_.focus.project;
        if (parts_.focus.project) {
            // At the edge, where there is no neighbour, the focus stays and is revealed and
            // announced again. With no project focused, any arrow goes to the first in reading
            // order.
            if (auto neighbour = parts_.model.neighbour(*parts_.focus.project, *direction(decision.key)))
                next = neighbour;
        } else if (const auto& order = parts_.model.readingOrder.get(); !order.empty()) {
            next = order.front();
        }
        setFocus(next, std::nullopt);
        revealFocus();
        announceFocus();
        return true;
    }
    case A::escape:
        // Escape undoes one thing at a time. If the card uses it, the query stays; the next Escape
        // clears the query; with neither, the key goes on to others.
        if (parts_.hoverCard.send({Kind::escape})) return true;
        if (!found) return false;
        screen.query.set("");
        return true;
    case A::renameArea: screen.renamingArea.set(decision.target); return true;
    case A::open:
    case A::sendTyped: {
        // The target is read without a check, so the decision must carry one for this action. A
        // project that cannot be looked up leaves the key unhandled.
        const AgentProject* target = projects_surface::project(parts_.services.map, *decision.target);
        if (!target) return false;
        if (decision.action == A::open) parts_.services.map.workspace.openProject(*target);
        else parts_.services.map.workspace.sendTyped(*target);
        return true;
    }
    case A::toggleCard:
        return parts_.hoverCard.send({Kind::toggle, decision.target});
    case A::newTask:
    case A::moveMenu: {
        const AgentProject* target = projects_surface::project(parts_.services.map, *decision.target);
        if (!target) return false;
        if (decision.action == A::newTask) parts_.services.map.workspace.newTask(*target);
        else showMoveMenu(*decision.target);
        return true;
    }
    }
    return false;
}

void ProjectsMap::send(HoverCardState::Event event) { parts_.hoverCard.send(event); }

void ProjectsMap::block(HoverCardState::Block which, bool on) { send({Kind::block, std::nullopt, on, 0, which}); }

MapActions ProjectsMap::actions() {
    MapActions made;
    // The callbacks below capture this reference; it names the screen state itself, not a local
    // copy, so it stays valid after this method returns.
    auto& screen = parts_.services.screen;
    made.click = [this](const std::string& id) {
        // The card hears of the click before the focus moves, as setFocus() may send it an event
        // of its own. An id without a project still gets the focus but opens nothing.
        send({Kind::used, id});
        setFocus(id, std::nullopt);
        if (const AgentProject* found = projects_surface::project(parts_.services.map, id)) {
            parts_.services.map.workspace.clickProject(*found);
        }
    };
    // The card's drag block follows the model's drag: a drag cancelled with Escape stays over while
    // the pointer goes on moving with the button held.
    made.dragChanged = [this](const std::string& id, Point point) {
        // The view reports document points and the model works in scene points: (leading + 10, top
        // + 20) becomes (10, 20).
        parts_.model.dragChanged(id, {point.x - MapDocument::leading, point.y - MapDocument::top});
    };
    made.dragEnded = [this](const std::string&) { parts_.model.endDrag(); };
    made.rename = [&screen](const std::string& areaID) { screen.renamingArea.set(areaID); };
    made.commitRename = [this, &screen](const std::string& areaID, const std::string& name) {
        screen.renamingArea.set(std::nullopt);
        parts_.services.map.areas.rename(areaID, name);
    };
    made.cancelRename = [&screen] { screen.renamingArea.set(std::nullopt); };
    made.menu = [this](const std::string& id) { return parts_.menus.projectMenu(id); };
    made.areaMenu = [this](const std::string& id) { return parts_.menus.areaMenu(id); };
    made.mapMenu = [this] { return parts_.menus.mapMenu(); };
    made.pointer = [this](const std::optional<Point>& point) {
        // No point means the pointer is off the map, and that is passed on as it is.
        if (point) parts_.hoverCard.pointerMoved(Point{point->x - MapDocument::leading, point->y - MapDocument::top});
        else parts_.hoverCard.pointerMoved(std::nullopt);
    };
    made.pressMap = [this] { send({Kind::used}); };
    made.cardHover = [this](const std::string& id, bool inside) { send({Kind::cardHover, id, inside}); };
    made.cardDismissed = [this](const std::string& id) { send({Kind::dismissed, id}); };
    made.cardUsed = [this](const std::string& id) { send({Kind::used, id}); };
    return made;
}

void ProjectsMap::showMoveMenu(const std::string& id) {
    Gtk::Widget* node = map_->nodeWidget(id);
    if (!node || !projects_surface::project(parts_.services.map, id) || !documentRect(id)) return;
    // This menu is opened here and not by the view, so the card's block is set and lifted here
    // too. The checks above come first, because a block set without a menu would have no closing
    // to lift it.
    block(Block::menu, true);
    // The menu opens 4 below the card: for a node 100 high, at y 104.
    auto& popover = context_menu::popUp(*node, parts_.menus.moveMenu(id), 0, node->get_height() + 4);
    popover.signal_closed().connect(life_.guard([this] { block(Block::menu, false); }));
}

void ProjectsMap::followRoute(const std::optional<std::string>& best) {
    // The note names the new destination on its next turn; the line starts under that name.
    after_frame::once(*this, life_.guard([this] { placeRouteStart(); }));
    if (best) reveal(*best, false);
}

// The line starts under the middle of the note's destination row, measured in the route layer's
// coordinates: a row at x 40 with width 120 gives 100. Without a row, or while it is unmapped or
// cannot be measured, x stays at 145.
void ProjectsMap::placeRouteStart() {
    constexpr double kBelowBand = 6, kWithoutRow = 145;
    double x = kWithoutRow;
    graphene_rect_t bounds;
    if (auto* row = parts_.note.destinationRow();
        row && row->get_mapped() && gtk_widget_compute_bounds(row->gobj(), GTK_WIDGET(routeLayer_->gobj()), &bounds)) {
        x = bounds.origin.x + bounds.size.width / 2;
    }
    routeLayer_->setStart({x, kBelowBand});
}

}  // namespace vesk

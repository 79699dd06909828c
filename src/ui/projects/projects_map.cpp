// The Projects view's map: its actions, menus, keys, find matches, focus and the route it shows.
#include <giomm/menu.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include "core/areas/project_areas_model.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projectsscreen/screen_text.h"
#include "core/text/unicode.h"
#include "core/threads/threads_navigator.h"
#include "core/toasts/announcement.h"
#include "ui/design/accessibility.h"
#include "ui/design/after_frame.h"
#include "ui/design/context_menu.h"
#include "ui/design/menu_label.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projects/projects_view.h"

#include <glibmm/main.h>

namespace vesk {

namespace ps = projects_screen;
using Kind = HoverCardState::Event::Kind;
using Block = HoverCardState::Block;

namespace {

constexpr double kRevealInset = 40;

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
        made.shift = made.shift || keyval == GDK_KEY_ISO_Left_Tab;
        break;
    case GDK_KEY_Escape: made.key = K::escape; break;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: made.key = K::enter; break;
    case GDK_KEY_space: case GDK_KEY_KP_Space: made.key = made.ctrl || made.alt ? K::other : K::space; break;
    default:
        made.key = K::other;
        if (!made.ctrl && !made.alt) {
            if (gunichar typed = gdk_keyval_to_unicode(keyval); typed != 0) {
                made.characters = Glib::ustring(1, typed).raw();
            }
        }
        break;
    }
    return made;
}

std::optional<std::string> areaOfIn(const AreasFile& file, const std::string& id) {
    for (const auto& area : file.areas) {
        if (std::find(area.projectIDs.begin(), area.projectIDs.end(), id) != area.projectIDs.end()) return area.id;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::map<std::string, MapSearch::Match>> ProjectsView::matches() const { return currentMatches(); }

const std::optional<std::map<std::string, MapSearch::Match>>& ProjectsView::currentMatches() const {
    static const std::optional<std::map<std::string, MapSearch::Match>> none;
    std::string query(unicode::trimmed(services_.screen.query.get()));
    if (query.empty()) return none;
    if (matchesMemo_ && matchesMemo_->query == query && matchesMemo_->inputs == listInputs_) return matchesMemo_->matches;
    matchesMemo_ = MatchesMemo{query, listInputs_, MapSearch::matches(query, findEntries())};
    return matchesMemo_->matches;
}

const std::vector<MapSearch::Entry>& ProjectsView::findEntries() const {
    if (!findEntries_ || findEntries_->first != listInputs_) {
        std::vector<MapSearch::Entry> entries;
        for (const auto& project : services_.map.areas.mapProjects())
            entries.push_back({project.path, project.name, project.path});
        findEntries_ = std::pair{listInputs_, std::move(entries)};
    }
    return findEntries_->second;
}

std::optional<Rect> ProjectsView::documentRect(const std::string& id) const {
    const auto& rects = mapModel_->scene.get().rects;
    auto found = rects.find(id);
    if (found == rects.end()) return std::nullopt;
    Rect rect = found->second;
    return Rect{rect.x + MapDocument::leading, rect.y + MapDocument::top, rect.width, rect.height};
}

std::optional<std::string> ProjectsView::areaOf(const std::string& id) const {
    return areaOfIn(services_.map.areas.file.get(), id);
}

void ProjectsView::reveal(const std::string& id, bool force) {
    if (!map_) return;
    if (auto rect = documentRect(id)) map_->reveal(*rect, kRevealInset, force);
}

// In the window's content coordinates, where the flight layer draws.
std::optional<Rect> ProjectsView::boundsInContent(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
    Gtk::Widget* content = window ? window->get_child() : nullptr;
    graphene_rect_t bounds;
    if (!content || !gtk_widget_compute_bounds(widget.gobj(), content->gobj(), &bounds)) return std::nullopt;
    return Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

std::optional<Rect> ProjectsView::cardFrame(const std::string& id) const {
    Gtk::Widget* node = map_ ? map_->nodeWidget(id) : nullptr;
    auto* window = map_ ? dynamic_cast<Gtk::Window*>(map_->get_root()) : nullptr;
    Gtk::Widget* content = window ? window->get_child() : nullptr;
    if (!node || !node->get_mapped() || !content) return std::nullopt;
    // Both corners, so that the map's zoom scales the frame.
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at, corner, farAt;
    graphene_point_init(&corner, static_cast<float>(node->get_width()), static_cast<float>(node->get_height()));
    if (!gtk_widget_compute_point(node->gobj(), content->gobj(), &origin, &at) ||
        !gtk_widget_compute_point(node->gobj(), content->gobj(), &corner, &farAt))
        return std::nullopt;
    Rect card{at.x, at.y, farAt.x - at.x, farAt.y - at.y};
    auto shown = boundsInContent(*map_);
    // A card scrolled out of sight has no frame.
    if (!shown || !card.intersects(*shown)) return std::nullopt;
    return card;
}

void ProjectsView::lendCardFrames(bool lend) {
    auto& flight = services_.composer.flight;
    if (lend) {
        auto alive = life_.watch();
        flight.projectCard = [this, alive](const std::string& id) -> std::optional<Rect> {
            // A full-thread page over the screen hides the cards: nothing to fly to.
            if (alive.isOver() || services_.threadsNavigator.fullThread.get()) return std::nullopt;
            return cardFrame(id);
        };
        flight.projectCardOwner = this;
    } else if (flight.projectCardOwner == this) {
        flight.projectCard = nullptr;
        flight.projectCardOwner = nullptr;
    }
}

ProjectMapView* ProjectsView::makeMap() {
    auto* made = Gtk::make_managed<ProjectMapView>(*mapModel_, services_.screen, services_.map, actions());
    made->set_vexpand(true);
    made->set_focusable(true);
    made->setArranging(arrangingTimer_.isPending());
    accessibility::label(*made, "Projects map");
    installMapKeys(*made);
    watchMapInput(*made);
    return made;
}

// The card forgets the pointer as the map moves under it, starts afresh on a scroll, pinch or press
// on the empty map, and stays shut while one of the map's menus is open.
void ProjectsView::watchMapInput(ProjectMapView& map) {
    auto alive = life_.watch();
    map.signalTouches().connect([this, alive] {
        if (!alive.isOver()) send({Kind::reset});
    });
    map.signalMenuShown().connect([this, alive](bool shown) {
        if (!alive.isOver()) block(Block::menu, shown);
    });
    map.signalViewportChanged().connect([this, alive] {
        main_loop::soon([this, alive] {
            if (!alive.isOver()) send({Kind::pointerLeft});
        });
    });
    // Key presses the map handles, for the card to tell which key closed it.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this, alive, raw = keys.get()](guint keyval, guint, Gdk::ModifierType) {
            if (alive.isOver()) return false;
            auto event = raw->get_current_event();
            currentKey_ = HoverCardController::KeyPress{event ? event->get_time() : 0, keyval};
            main_loop::soon([this, alive] {
                if (!alive.isOver()) currentKey_.reset();
            });
            return false;
        },
        false);
    map.add_controller(keys);
}

void ProjectsView::installMapKeys(ProjectMapView& map) {
    // In the capture phase: the map's keys come before a focused node's own (Return, Space, Alt+arrows).
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return handleKey(press(keyval, state)); }, false);
    map.add_controller(keys);
    // A press anywhere on the map gives it the keys; the press goes on to the map.
    auto clicks = Gtk::GestureClick::create();
    clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    clicks->signal_pressed().connect([raw = &map](int, double, double) { raw->grab_focus(); });
    map.add_controller(clicks);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] { mapFocusChanged(true); });
    focus->signal_leave().connect([this] { mapFocusChanged(false); });
    map.add_controller(focus);
}

void ProjectsView::mapFocusChanged(bool focused) {
    if (focused == mapFocused_) return;
    mapFocused_ = focused;
    if (!focused) {
        send({Kind::focus});
        refreshMapMarks();
        return;
    }
    if (!focusedID_ && !focusedArea_) {
        const auto& order = mapModel_->readingOrder.get();
        auto first = currentMatch_ ? currentMatch_ : order.empty() ? std::nullopt : std::optional(order.front());
        setFocus(first, std::nullopt);
        revealFocus();
    }
    refreshMapMarks();
}

void ProjectsView::setFocus(std::optional<std::string> project, std::optional<std::string> area) {
    bool moved = project != focusedID_;
    focusedID_ = std::move(project);
    focusedArea_ = std::move(area);
    if (moved) send({Kind::focus, focusedID_});
    refreshMapMarks();
}

void ProjectsView::refreshMapMarks() {
    if (!map_) return;
    auto found = matches();
    std::optional<std::string> current = found ? currentMatch_ : std::nullopt;
    map_->setMatches(std::move(found), std::move(current));
    map_->setFocus(mapFocused_ ? focusedID_ : std::nullopt, mapFocused_ ? focusedArea_ : std::nullopt);
}

void ProjectsView::chooseCurrentMatch() {
    const auto& found = currentMatches();
    currentMatch_.reset();
    if (found && !found->empty()) {
        // The first match in the map's project order.
        for (const auto& entry : findEntries()) {
            if (found->contains(entry.id)) {
                currentMatch_ = entry.id;
                break;
            }
        }
        if (currentMatch_) reveal(*currentMatch_, false);
    }
    refreshMapMarks();
}

void ProjectsView::stepMatch(int delta) {
    auto found = matches();
    if (!found || found->empty()) return;
    std::vector<std::string> matched;
    for (const auto& [id, match] : *found) matched.push_back(id);
    auto next = map_keys::steppedMatch(mapModel_->readingOrder.get(), matched, currentMatch_, delta);
    if (!next) return;
    currentMatch_ = next;
    reveal(*next, true);
    refreshMapMarks();
}

void ProjectsView::revealFocus() {
    if (!map_) return;
    if (focusedID_ && documentRect(*focusedID_)) return reveal(*focusedID_, true);
    if (!focusedArea_) return;
    for (const auto& area : mapModel_->scene.get().areas) {
        if (area.id != *focusedArea_) continue;
        map_->reveal({area.frame.x + MapDocument::leading, area.frame.y + MapDocument::top, 160, 40}, kRevealInset, true);
        return;
    }
}

void ProjectsView::announceFocus() {
    const auto& nodes = mapModel_->nodes.get();
    if (focusedID_ && nodes.contains(*focusedID_)) {
        announcement::post(ProjectMapModel::accessibility(nodes.at(*focusedID_), vesk::now()), announcement::kMedium);
        return;
    }
    if (!focusedArea_) return;
    for (const auto& area : mapModel_->scene.get().areas) {
        if (area.id != *focusedArea_) continue;
        announcement::post(ps::areaAnnouncement(area.name, area.count), announcement::kMedium);
        return;
    }
}

bool ProjectsView::handleKey(const map_keys::Press& pressed) {
    auto& screen = services_.screen;
    auto found = matches();
    map_keys::State state{screen.renamingArea.get().has_value(), found.has_value(), focusedID_, focusedArea_, currentMatch_};
    auto decision = map_keys::decide(pressed, state);
    using A = map_keys::Action;
    switch (decision.action) {
    case A::ignore: return false;
    case A::stepMatch: stepMatch(decision.delta); return true;
    case A::focusArea: {
        std::optional<std::string> origin = focusedArea_;
        if (!origin && focusedID_) {
            const auto& nodes = mapModel_->nodes.get();
            if (auto node = nodes.find(*focusedID_); node != nodes.end()) origin = node->second.areaID;
        }
        setFocus(std::nullopt, mapModel_->neighbourArea(origin, *direction(decision.key)));
        revealFocus();
        announceFocus();
        return true;
    }
    case A::focusProject: {
        std::optional<std::string> next = focusedID_;
        if (focusedID_) {
            if (auto neighbour = mapModel_->neighbour(*focusedID_, *direction(decision.key))) next = neighbour;
        } else if (const auto& order = mapModel_->readingOrder.get(); !order.empty()) {
            next = order.front();
        }
        setFocus(next, std::nullopt);
        revealFocus();
        announceFocus();
        return true;
    }
    case A::escape:
        if (hoverCard_->send({Kind::escape})) return true;
        if (!found) return false;
        screen.query.set("");
        return true;
    case A::renameArea: screen.renamingArea.set(decision.target); return true;
    case A::open:
    case A::sendTyped: {
        const AgentProject* target = project(*decision.target);
        if (!target) return false;
        if (decision.action == A::open) services_.map.workspace.openProject(*target);
        else services_.map.workspace.sendTyped(*target);
        return true;
    }
    case A::toggleCard: return hoverCard_->send({Kind::toggle, decision.target});
    case A::newTask:
    case A::moveMenu: {
        const AgentProject* target = project(*decision.target);
        if (!target) return false;
        if (decision.action == A::newTask) services_.map.workspace.newTask(*target);
        else showMoveMenu(*decision.target);
        return true;
    }
    }
    return false;
}

void ProjectsView::send(HoverCardState::Event event) {
    if (hoverCard_) hoverCard_->send(event);
}

void ProjectsView::block(HoverCardState::Block which, bool on) { send({Kind::block, std::nullopt, on, 0, which}); }

MapActions ProjectsView::actions() {
    MapActions made;
    auto& screen = services_.screen;
    made.click = [this](const std::string& id) {
        send({Kind::used, id});
        setFocus(id, std::nullopt);
        if (const AgentProject* found = project(id)) services_.map.workspace.clickProject(*found);
    };
    // The card's drag block follows the model's drag: a drag cancelled with Escape stays over while
    // the pointer goes on moving with the button held.
    made.dragChanged = [this](const std::string& id, Point point) {
        bool idle = !mapModel_->drag.get();
        mapModel_->dragChanged(id, {point.x - MapDocument::leading, point.y - MapDocument::top});
        if (idle && mapModel_->drag.get()) hovered_.reset();
    };
    made.dragEnded = [this](const std::string&) { mapModel_->endDrag(); };
    made.rename = [&screen](const std::string& areaID) { screen.renamingArea.set(areaID); };
    made.commitRename = [this, &screen](const std::string& areaID, const std::string& name) {
        screen.renamingArea.set(std::nullopt);
        services_.map.areas.rename(areaID, name);
    };
    made.cancelRename = [&screen] { screen.renamingArea.set(std::nullopt); };
    made.menu = [this](const std::string& id) { return projectMenu(id); };
    made.areaMenu = [this](const std::string& id) { return areaMenu(id); };
    made.mapMenu = [this] { return mapMenu(); };
    made.hover = [this](const std::optional<std::string>& id) {
        if (!mapModel_->drag.get() && id != hovered_) hovered_ = id;
    };
    made.pointer = [this](const std::optional<Point>& point) {
        if (point) hoverCard_->pointerMoved(Point{point->x - MapDocument::leading, point->y - MapDocument::top});
        else hoverCard_->pointerMoved(std::nullopt);
    };
    made.pressMap = [this] { send({Kind::used}); };
    made.cardHover = [this](const std::string& id, bool inside) { send({Kind::cardHover, id, inside}); };
    made.cardDismissed = [this](const std::string& id) { send({Kind::dismissed, id}); };
    made.cardUsed = [this](const std::string& id) { send({Kind::used, id}); };
    return made;
}

void ProjectsView::showMoveMenu(const std::string& id) {
    Gtk::Widget* node = map_ ? map_->nodeWidget(id) : nullptr;
    const AgentProject* found = project(id);
    if (!node || !found || !documentRect(id)) return;
    const auto& file = services_.map.areas.file.get();
    auto current = areaOfIn(file, id);
    auto menu = Gio::Menu::create();
    auto choices = Gio::Menu::create();
    for (const auto& area : file.areas) {
        if (current == area.id) continue;
        auto made = Gio::MenuItem::create(menu_label::verbatim(area.name), "");
        made->set_action_and_target("projects.move", Glib::Variant<std::vector<Glib::ustring>>::create({id, area.id}));
        choices->append_item(made);
    }
    if (choices->get_n_items() > 0) menu->append_section(choices);
    auto fresh = Gio::Menu::create();
    auto item = Gio::MenuItem::create("New area\u2026", "");
    item->set_action_and_target("projects.new-area", Glib::Variant<Glib::ustring>::create(id));
    fresh->append_item(item);
    menu->append_section(fresh);
    block(Block::menu, true);
    auto& popover = context_menu::popUp(*node, menu, 0, node->get_height() + 4);
    auto alive = life_.watch();
    popover.signal_closed().connect([this, alive] {
        if (!alive.isOver()) block(Block::menu, false);
    });
}

void ProjectsView::move(const std::string& id, const std::string& areaID) {
    if (const AgentProject* found = project(id)) services_.map.areas.move(id, areaID, std::nullopt, found->name);
}

void ProjectsView::newArea(const std::optional<std::string>& moving) {
    const AgentProject* found = moving ? project(*moving) : nullptr;
    auto id = services_.map.areas.newArea("New area", found ? moving : std::nullopt, found ? found->name : "");
    services_.screen.renamingArea.set(id);
}

void ProjectsView::routeDidChange(bool initial) {
    const auto& route = services_.screen.routePreview.get();
    std::optional<std::string> best = route ? route->best : std::nullopt;
    if (best != mapModel_->routeTarget) {
        mapModel_->routeTarget = best;
        mapModel_->schedule();
    }
    if (initial) {
        announcedBest_ = best;
        return;
    }
    // The note names the new destination on its next turn; the line starts under that name.
    auto alive = life_.watch();
    after_frame::once(*this, [this, alive] {
        if (!alive.isOver()) placeRouteStart();
    });
    if (best && services_.screen.mode.get() == ProjectsScreenState::Mode::map) reveal(*best, false);
    const auto& nodes = mapModel_->nodes.get();
    if (best && best != announcedBest_ && nodes.contains(*best)) {
        std::vector<std::string> alternates;
        for (const auto& id : route->alternates) {
            if (auto node = nodes.find(id); node != nodes.end()) alternates.push_back(node->second.name);
        }
        announcement::post(ps::routeAnnouncement(nodes.at(*best).name, alternates), announcement::kMedium);
    }
    announcedBest_ = best;
}

}  // namespace vesk

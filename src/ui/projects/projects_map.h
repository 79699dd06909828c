#pragma once
// The Projects surface's map: the map view under its edge fades and route line, its keys, the focus
// they move, the find's current match, the hover card's inputs from the map and the send flight's
// landing frames.

#include <optional>
#include <string>

#include <gtkmm/overlay.h>

#include "core/base/lifetime.h"
#include "core/projectmap/hover_card.h"
#include "core/projectsscreen/map_keys.h"
#include "ui/design/children.h"
#include "ui/projects/projects_find.h"
#include "ui/projects/projects_menus.h"
#include "ui/projects/projects_services.h"

namespace vesk {

class ComposerNote;
class ProjectMapView;
class RouteLineLayer;
struct MapActions;

// Where the keys and the find have come to on the map, kept while maps come and go.
struct MapFocus {
    std::optional<std::string> project;
    std::optional<std::string> area;
    std::optional<std::string> currentMatch;
};

class ProjectsMap : public Gtk::Overlay {
public:
    // What the map shares with the surface that holds it.
    struct Parts {
        ProjectsServices services;
        ProjectMapModel& model;
        HoverCardController& hoverCard;
        const ProjectsFind& find;
        ProjectsMenus& menus;
        MapFocus& focus;
        // The route line starts under the docked note's destination.
        ComposerNote& note;
    };

    ProjectsMap(Parts parts, bool arranging);

    ProjectMapView& view() const { return *map_; }
    RouteLineLayer& routeLayer() const { return *routeLayer_; }
    void setArranging(bool arranging);

    // The map's keys while it has the focus: whether the press was used.
    bool handleKey(const map_keys::Press& press);
    // The first match in the map's order becomes the current one, brought into view.
    void chooseCurrentMatch();
    // A project's node in the window's content coordinates; none when it is not on screen.
    std::optional<Rect> cardFrame(const std::string& id) const;
    // The move-to-area pop-up under the project's node.
    void showMoveMenu(const std::string& id);
    // The route's best project, brought into view; the line starts under the note's new destination.
    void followRoute(const std::optional<std::string>& best);
    // The route line starts just under the docked note, at its middle.
    void placeRouteStart();
    // The key press being handled, for the card to tell which key closed it.
    const std::optional<HoverCardController::KeyPress>& currentKey() const { return currentKey_; }
    // Another content takes the map's place: it fades out, taking no more marks and no send flight.
    void retire();

private:
    MapActions actions();
    void watchInput();
    void installKeys();
    void lendCardFrames(bool lend);
    void focusChanged(bool focused);
    void setFocus(std::optional<std::string> project, std::optional<std::string> area);
    void refreshMarks();
    void stepMatch(int delta);
    void revealFocus();
    void announceFocus();
    void reveal(const std::string& id, bool force);
    std::optional<Rect> documentRect(const std::string& id) const;
    void send(HoverCardState::Event event);
    void block(HoverCardState::Block which, bool on);
    void release();

    Parts parts_;
    ProjectMapView* map_ = nullptr;
    RouteLineLayer* routeLayer_ = nullptr;
    std::optional<HoverCardController::KeyPress> currentKey_;
    bool focused_ = false;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

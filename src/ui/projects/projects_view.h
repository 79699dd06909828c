#pragma once
// The Projects surface of one window: the header, the docked composer and the content (the notice,
// and the map, the list or the empty state), each a part of its own, wired here to the models they
// share. Made while the window shows Projects, dropped when it leaves.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/projectmap/hover_card.h"
#include "core/projectsscreen/map_keys.h"
#include "ui/design/children.h"
#include "ui/projects/projects_content.h"
#include "ui/projects/projects_find.h"
#include "ui/projects/projects_header.h"
#include "ui/projects/projects_map.h"
#include "ui/projects/projects_menus.h"
#include "ui/projects/projects_services.h"

namespace vesk {

class ComposerNote;
class CountingLabel;
class ProjectList;
class ProjectMapView;
class RouteLineLayer;
class VeskField;
class VeskSegmented;

class ProjectsView : public Gtk::Box, ProjectsHeader::Host, ProjectsContent::Host {
public:
    struct Options {
        // Asks the user for a folder to add ("Add folder").
        std::function<void()> addFolder;
        // Measures the map's texts; the system font at the user's text size when none.
        std::shared_ptr<TextMeasure> measure;
        // Room the window's own buttons take over the view's leading and trailing top corners.
        std::function<double()> leadingRoom;
        std::function<double()> trailingRoom;
        // Opens the settings window on a pane, for the docked note's "Open Settings".
        std::function<void(const std::string& pane)> openSettings;
        // Makes the composer note docked under the header.
        std::function<ComposerNote*()> dockedNote;
    };

    ProjectsView(ProjectsServices services, std::shared_ptr<BrowserModel> browser, Options options);

    // The find matches by project id; none while the trimmed query is empty.
    const ProjectsFind::Matches& matches() const { return find_.matches(); }
    // The map's keys while it has the focus: whether the press was used.
    bool handleKey(const map_keys::Press& press);
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const { return menus_.areaMenu(id); }
    Glib::RefPtr<Gio::MenuModel> mapMenu() const { return menus_.mapMenu(); }
    // The move-to-area pop-up under the project's node.
    void showMoveMenu(const std::string& id);

    const std::optional<std::string>& focusedID() const { return mapFocus_.project; }
    const std::optional<std::string>& focusedArea() const { return mapFocus_.area; }
    const std::optional<std::string>& currentMatch() const { return mapFocus_.currentMatch; }
    ProjectMapModel& mapModel() { return *mapModel_; }
    HoverCardController& hoverCard() { return hoverCard_; }
    ProjectMapView* map() const;
    RouteLineLayer* routeLayer() const;

    // Parts, for tests.
    VeskField* findField() const { return header_.findField(); }
    Gtk::Box* findFrame() const { return header_.findFrame(); }
    Gtk::Label* findHint() const { return header_.findHint(); }
    // The map/list switch on screen: with titles or icons only.
    VeskSegmented* modeSwitch() const { return header_.modeSwitch(); }
    ProjectList* list() const { return content_.list(); }
    // The subtitle's text as drawn, its numbers rolling to each new value.
    CountingLabel& subtitleText() { return header_.statusRow().subtitleText(); }
    // The status capsule shown or coming, none while the subtitle shows.
    Gtk::Widget* statusCapsule() { return header_.statusRow().capsule(); }
    // What the status line shows now and what fades out beside it, in the order drawn.
    std::vector<Gtk::Widget*> statusShown() { return header_.statusRow().shown(); }
    ProjectsStatusLine& statusLine() { return header_.statusRow().line(); }
    bool arranging() const { return arrangingTimer_.isPending(); }
    // The 1.2 s that a new arrangement shows as arranging.
    std::chrono::milliseconds arrangingFor{1200};

private:
    void addFolder() override;
    void leaveFind() override;
    void allocated(int width);
    void followWidth(int width);
    void observeScreen();
    void observeMap();
    void observeProjects();
    // What else closes the map's card or keeps it shut: pages over the screen, another window,
    // zoom commands and typing in the composer.
    void installCardInputs();
    void refreshAll();
    void refreshContent();
    void chooseCurrentMatch();
    void routeDidChange(bool initial);
    void arrangementDidChange();
    // The slip sets off from the row naming where the task goes, measured as it is sent.
    void lendNoteFrame(bool lend);
    void send(HoverCardState::Event event) { hoverCard_.send(event); }
    void block(HoverCardState::Block which, bool on);
    void release();

    ProjectsServices services_;
    std::shared_ptr<BrowserModel> browser_;
    Options options_;
    std::unique_ptr<ProjectMapModel> mapModel_;
    HoverCardController hoverCard_;
    ProjectsFind find_;
    ProjectsMenus menus_;
    MapFocus mapFocus_;
    std::optional<std::string> announcedBest_;
    ProjectsHeader header_;
    Gtk::Box band_{Gtk::Orientation::VERTICAL};
    ComposerNote* note_;
    ProjectsContent content_;
    OwnedTimer arrangingTimer_;
    Subscriptions observations_;
    Subscriptions widthFollow_;
    int width_ = 0;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

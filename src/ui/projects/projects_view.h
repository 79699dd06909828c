#pragma once
// The Projects surface of one window: the header (title, find field, map/list switch, zoom group,
// add folder, status line), the docked composer, the notice or no-match row, and the content: the
// map, the list, or the empty state. Made while the window shows Projects, dropped when it leaves.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/projectmap/hover_card.h"
#include "core/projectmap/map_search.h"
#include "core/projectmap/project_map_model.h"
#include "core/projectsscreen/map_keys.h"
#include "core/projectsscreen/project_sections.h"
#include "core/projectsscreen/screen_layout.h"
#include "core/projectsscreen/status_line.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class AtWorkModel;
class ComposerModel;
class ComposerNote;
class Preferences;
class ThreadsNavigator;
class RouteLineLayer;
class ProjectList;
class ProjectMapView;
struct MapActions;
class VeskField;
class VeskSegmented;
class CountingLabel;

// What the Projects surface reads and drives besides the map's services.
struct ProjectsServices {
    ProjectMapServices map;
    ProjectsScreenState& screen;
    Preferences& preferences;
    ComposerModel& composer;
    ThreadsNavigator& threadsNavigator;
    AtWorkModel& atWork;
};

class ProjectsView : public Gtk::Box {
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
    std::optional<std::map<std::string, MapSearch::Match>> matches() const;
    // The map projects' list nodes, in map-project order.
    std::vector<projects_screen::ListNode> nodes() const;
    std::string subtitle() const;
    std::optional<projects_screen::NoticeKind> notice() const;

    // The map's keys while it has the focus: whether the press was used.
    bool handleKey(const map_keys::Press& press);
    void chooseCurrentMatch();
    void stepMatch(int delta);
    void revealFocus();
    void announceFocus();
    // A project's node in the window's content coordinates; none when it is not on screen.
    std::optional<Rect> cardFrame(const std::string& id) const;
    // What the map reports, answered as the screen does.
    MapActions actions();
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const;
    Glib::RefPtr<Gio::MenuModel> mapMenu() const;
    // The move-to-area pop-up under the project's node.
    void showMoveMenu(const std::string& id);
    void move(const std::string& id, const std::string& areaID);
    void newArea(const std::optional<std::string>& moving);

    const std::optional<std::string>& focusedID() const { return focusedID_; }
    const std::optional<std::string>& focusedArea() const { return focusedArea_; }
    const std::optional<std::string>& currentMatch() const { return currentMatch_; }
    const std::optional<std::string>& hovered() const { return hovered_; }
    ProjectMapModel& mapModel() { return *mapModel_; }
    HoverCardController& hoverCard() { return *hoverCard_; }
    ProjectMapView* map() const { return map_; }
    RouteLineLayer* routeLayer() const { return routeLayer_; }

    // Parts, for tests.
    VeskField* findField() const { return findField_; }
    Gtk::Box* findFrame() const { return findFrame_; }
    Gtk::Label* findHint() const { return findHint_; }
    // The map/list switch on screen: with titles or icons only.
    VeskSegmented* modeSwitch() const;
    ProjectList* list() const { return list_; }
    // The subtitle's text as drawn, its numbers rolling to each new value.
    CountingLabel& subtitleText() { return *subtitle_; }
    // The status capsule shown or coming, none while the subtitle shows.
    Gtk::Widget* statusCapsule() const { return capsule_; }
    // What the status line shows now and what fades out beside it, in the order drawn.
    std::vector<Gtk::Widget*> statusShown() const;
    ProjectsStatusLine& statusLine() { return *statusLine_; }
    bool arranging() const { return arrangingTimer_.isPending(); }
    // The 1.2 s that a new arrangement shows as arranging.
    std::chrono::milliseconds arrangingFor{1200};

private:
    void allocated(int width);
    void makeModels();
    void buildBody();
    void observeScreen();
    void observeMap();
    void observeProjects();
    void refreshAll();
    void buildHeader();
    void buildFindField();
    void buildModeSwitches();
    void buildStatusRow();
    Gtk::Widget* zoomGroup();
    void refreshStatus();
    void refreshContent();
    void refreshMatchCount(const std::optional<std::map<std::string, MapSearch::Match>>& found);
    void swapContent(const std::string& kind);
    Gtk::Widget* emptyContent(bool finding);
    void showMap();
    void showList();
    void feedList(const std::vector<projects_screen::ListNode>& listed,
                  const std::optional<std::map<std::string, MapSearch::Match>>& found);
    void refreshNotice();
    void openAgentSettings();
    void addFolder();
    void refreshZoom();
    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const;
    ProjectMapView* makeMap();
    void watchMapInput(ProjectMapView& map);
    static std::optional<Rect> boundsInContent(Gtk::Widget& widget);
    // The send flight lands on the project's node while the map shows.
    void lendCardFrames(bool lend);
    void lendNoteFrame(bool lend);
    void installMapKeys(ProjectMapView& map);
    void refreshMapMarks();
    void setFocus(std::optional<std::string> project, std::optional<std::string> area);
    void mapFocusChanged(bool focused);
    void routeDidChange(bool initial);
    // The route line starts just under the docked note, at its middle.
    void placeRouteStart();
    void send(HoverCardState::Event event);
    void block(HoverCardState::Block which, bool on);
    void reveal(const std::string& id, bool force);
    std::optional<Rect> documentRect(const std::string& id) const;
    std::optional<std::string> areaOf(const std::string& id) const;
    void installMenuActions();
    void followWidth(int width);
    void followRoom();
    void installCardInputs();
    void focusFindField();
    void refreshFindHint();
    // Return in the find field opens the project when the query matches that one alone.
    bool openOnlyMatch();
    void release();
    void arrangementDidChange();
    // Shows new content; `morph` (a change of mode) fades the one before out as this fades in.
    void showContent(Gtk::Widget* made, bool morph);
    void morphFrame();
    void endMorph();
    const AgentProject* project(const std::string& id) const;

    ProjectsServices services_;
    std::shared_ptr<BrowserModel> browser_;
    Options options_;
    std::unique_ptr<ProjectsStatusLine> statusLine_;

    Gtk::Box header_{Gtk::Orientation::VERTICAL};
    Gtk::Box* titleRow_ = nullptr;
    Gtk::Box controls_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box statusRow_{Gtk::Orientation::HORIZONTAL, 7};
    // The subtitle or the capsule; on a change of status the one before fades out as the next fades
    // in, a capsule sliding 4 points from the leading side (fading only under reduced motion).
    Gtk::Overlay statusStage_;
    Gtk::Box* subtitleLine_ = nullptr;  // spoken as the subtitle's text
    CountingLabel* subtitle_ = nullptr;
    Gtk::Widget* capsule_ = nullptr;
    std::optional<ProjectsStatusLine::Status> shownStatus_;
    bool statusShownOnce_ = false;
    struct StatusFade {
        Gtk::Widget* widget;
        bool slides;
        bool leaving;
        VeskFade fade;
    };
    std::vector<StatusFade> statusFades_;
    FrameTick statusTick_;
    void swapStatus(Gtk::Widget* next, bool nextSlides);
    void statusFrame();
    VeskField* findField_ = nullptr;
    Gtk::Box* findFrame_ = nullptr;
    Gtk::Label* matchCount_ = nullptr;
    Gtk::Label* findHint_ = nullptr;
    VeskSegmented* modeSwitch_ = nullptr;
    VeskSegmented* modeIcons_ = nullptr;
    Gtk::Widget* zoom_ = nullptr;
    Gtk::Label* percent_ = nullptr;
    Gtk::Box band_{Gtk::Orientation::VERTICAL};
    ComposerNote* note_ = nullptr;
    Gtk::Box noticeSlot_{Gtk::Orientation::VERTICAL};
    // The content; while the mode changes, the one before fades out over it as it fades in.
    Gtk::Overlay content_;
    Gtk::Widget* leaving_ = nullptr;
    VeskFade morph_{1};
    FrameTick morphTick_;
    ProjectList* list_ = nullptr;
    ProjectMapView* map_ = nullptr;
    RouteLineLayer* routeLayer_ = nullptr;
    std::unique_ptr<ProjectMapModel> mapModel_;
    std::unique_ptr<HoverCardController> hoverCard_;
    std::optional<HoverCardController::KeyPress> currentKey_;  // the key press being handled
    std::optional<std::string> focusedID_, focusedArea_, currentMatch_, hovered_;
    std::optional<std::string> announcedBest_;
    bool mapFocused_ = false;
    std::optional<int> widthClass_;
    bool findFocusWaiting_ = false;
    std::string shownContent_;
    // Bumped by whatever changes the list's projects; the list is fed again only then.
    std::uint64_t listInputs_ = 0;
    std::optional<std::uint64_t> shownListInputs_;
    // The last query's matches, kept while neither the query nor the projects change.
    struct MatchesMemo {
        std::string query;
        std::uint64_t inputs = 0;
        std::optional<std::map<std::string, MapSearch::Match>> matches;
    };
    mutable std::optional<MatchesMemo> matchesMemo_;
    // The matches without a copy, good until the query or the projects change.
    const std::optional<std::map<std::string, MapSearch::Match>>& currentMatches() const;
    // The projects the map shows as find entries, in their order, kept while the projects do not change.
    const std::vector<MapSearch::Entry>& findEntries() const;
    mutable std::optional<std::pair<std::uint64_t, std::vector<MapSearch::Entry>>> findEntries_;
    OwnedTimer arrangingTimer_;
    bool updatingQuery_ = false;
    Subscriptions observations_;
    Subscriptions deferred_;
    Subscriptions widthFollow_;
    int width_ = 0;
    vesk::Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

#pragma once
// The model behind the projects map: one node per shown project with its tier, live agent state,
// pigment and area, laid out on a worker and published with the scene and the reading order;
// the drag of a project between areas and the arrow-key neighbours. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>

#include "core/areas/areas_file.h"
#include "core/atwork/at_work.h"
#include "core/base/async.h"
#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/projectmap/map_layout.h"
#include "core/seals/seal_pigment.h"
#include "core/sessions/records.h"

namespace vesk {

class AgentHub;
class ProjectAreasModel;
class ProjectLibrary;
class ProjectsWorkspace;

// The shared models the map reads and drives, and what the workspace makes of them.
struct ProjectMapServices {
    AgentHub& hub;
    ProjectLibrary& library;
    ProjectAreasModel& areas;
    ProjectsWorkspace& workspace;
};

struct ProjectLive {
    enum class Kind { running, quiet, needsYou, done, failed, stopped };
    Kind kind = Kind::running;
    Date since{};                          // running, quiet
    std::string step;                      // running
    std::optional<std::string> question;   // needsYou
    bool approval = false;                 // needsYou: waits for a permission, not an answer
    std::optional<int> files;              // done
    int failedSteps = 0;                   // done
    std::string reason;                    // failed
    bool isWorking() const { return kind == Kind::running || kind == Kind::quiet; }
    // Done with failed steps looks failed, as the task's tone does everywhere.
    bool looksFailed() const { return kind == Kind::failed || (kind == Kind::done && failedSteps > 0); }
    bool operator==(const ProjectLive&) const = default;
};

struct ProjectNode {
    std::string id;
    std::string name;
    std::string path;
    MapTier tier = MapTier::label;
    std::optional<ProjectLive> live;
    std::optional<std::string> liveThread;
    std::optional<std::string> liveTitle;
    std::optional<std::string> liveAgent;
    int completedSteps = 0;
    SealPigment pigment = SealPigment::ultramarine;
    std::string monogram;
    Date lastActivity{};
    std::string age;
    std::optional<std::string> lastThread;
    int sessionCount = 0;
    std::optional<std::string> areaID;
    bool operator==(const ProjectNode&) const = default;
};

struct MapScene {
    struct Area {
        std::string id;
        std::string name;
        int count = 0;
        Rect frame;
        std::int64_t washIndex = 0;
        double nameWidth = 0;
        int hidden = 0;
        bool operator==(const Area&) const = default;
    };
    Size canvas = ProjectMapLayout::baseCanvas;
    std::vector<Area> areas;
    MapRects rects;
    bool isField = true;
    std::optional<Rect> justAdded;
    bool operator==(const MapScene&) const = default;

    // The first area whose frame, grown 10 points sideways and 6 up and down, holds the point.
    const Area* area(Point point) const;
};

// Points of the map document are map points offset by the leading and top insets.
struct MapDocument {
    static constexpr double leading = 28;
    static constexpr double top = 8;
};

// The fonts the map measures its texts in.
enum class MapFont { label, cardName, litName, areaName, small, status };

// Measures one line of text; the views measure with their fonts, tests with fixed widths.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double width(std::string_view text, MapFont font) = 0;
};

struct MapMetrics {
    // The width reserved for the status glyph of a lit node.
    static double statusGlyph(const std::optional<ProjectLive>& live);
    static Size size(const ProjectNode& node, const std::string& liveStatus, TextMeasure& measure);
};

struct ProjectAge {
    // "now", "5 min", "3 h", "2 d", "1 wk", else "Mar 4" (this year) or "Mar 4, 2025"; "" without activity.
    static std::string shortForm(Date date, Date now);
};

enum class MapDirection { up, down, left, right };

// A project being dragged: where the pointer is, the area under it and where it would land.
struct MapDrag {
    std::string id;
    Rect origin;
    Point pointer;
    Size grab;  // the pointer's offset from the node's top-left corner at pick-up
    std::optional<std::string> targetArea;
    std::optional<Rect> slot;
    Point slotPointer{-1000, -1000};
    // Where the node is drawn now.
    Rect current() const { return {pointer.x - grab.width, pointer.y - grab.height, origin.width, origin.height}; }
    bool operator==(const MapDrag&) const = default;
};

class ProjectMapModel {
public:
    struct Counts {
        int atWork = 0;
        int waiting = 0;
        bool operator==(const Counts&) const = default;
    };
    struct Landing {
        std::string id;
        Rect rect;
        bool operator==(const Landing&) const = default;
    };

    static constexpr auto kRebuildDelay = std::chrono::milliseconds(50);
    static constexpr double kMinimumFieldHeight = 486;

    ProjectMapModel(
        ProjectMapServices services, std::shared_ptr<TextMeasure> measure,
        std::function<Date()> now = [] { return vesk::now(); });
    ~ProjectMapModel();
    ProjectMapModel(const ProjectMapModel&) = delete;
    ProjectMapModel& operator=(const ProjectMapModel&) = delete;

    Published<std::map<std::string, ProjectNode>> nodes;
    Published<MapScene> scene;
    Published<Counts> counts;
    Published<std::vector<std::string>> readingOrder;
    Published<std::vector<std::string>> justAdded;
    Published<int> arrangementID{0};
    // The tray rows' event counts by project, for the nodes' activity flicker.
    Published<std::map<std::string, int>> activityEvents;
    // The project the route preview points at; set it, then schedule.
    std::optional<std::string> routeTarget;

    Published<std::optional<MapDrag>> drag;
    Published<std::optional<Landing>> landing;
    Published<std::optional<std::string>> returning;

    // A rebuild 50 ms after the last of a burst of calls.
    void schedule();
    void rebuild();
    // Whether a layout job is running; tests wait for it.
    bool isLayingOut() const { return inFlight_.has_value(); }
    AtWorkModel& atWork() { return *tray_; }

    static ProjectLive live(const AtWorkRow& row, const AgentThread* thread);
    // The status line of a lit node; running is measured with at least ten minutes elapsed.
    static std::string status(const std::optional<ProjectLive>& live, Date now);
    // The open question of the thread's last "AskUserQuestion" call.
    static std::optional<std::string> question(const AgentThread& thread);

    // Keyboard neighbours: the nearest project or area in a direction.
    std::optional<std::string> neighbour(const std::string& id, MapDirection direction) const;
    std::optional<std::string> neighbourArea(const std::optional<std::string>& areaID, MapDirection direction) const;

    // Dragging, with points in map coordinates. A drop moves the project through the areas model;
    // anything else springs the node back. `leaving`: the screen goes away.
    void dragChanged(const std::string& id, Point point);
    void endDrag();
    void cancelDrag(bool leaving);
    std::optional<Rect> landingSlot(const MapDrag& drag, const MapScene::Area& area) const;
    static constexpr auto kReturnTime = std::chrono::milliseconds(600);

    // The project under a point of the scene: the dragged node, then the brightest tier.
    std::optional<std::string> project(Point point) const;
    static std::optional<std::string> project(Point point, const MapRects& rects,
                                              const std::function<std::optional<MapTier>(const std::string&)>& tier,
                                              const std::optional<MapDrag>& drag, const std::optional<Landing>& landing);
    // What a screen reader says for a node.
    static std::string accessibility(const ProjectNode& node, Date now);
    // Reading priorities, higher first: projects in reading order, each area's name just before its first project.
    static std::map<std::string, int> accessibilityRank(const std::vector<std::string>& order,
                                                        const std::function<std::optional<std::string>(const std::string&)>& areaOf,
                                                        const std::vector<std::string>& areas);

    struct LayoutInput {
        bool isField = true;
        std::vector<MapNodeInput> field;
        std::vector<MapAreaInput> areas;
        AreasFile file;
        std::vector<MapNodeInput> unplaced;
        bool operator==(const LayoutInput&) const = default;
    };

private:
    struct AreaFacts {
        std::string name;
        int count = 0;
        std::int64_t washIndex = 0;
    };
    void layout(std::map<std::string, ProjectNode> built, const std::vector<AgentProject>& projects,
                const AreasFile& file);
    void finished(std::uint64_t generation, LayoutInput input, MapScene next, std::optional<ProjectMapLayout::Result> result);
    void publish(std::map<std::string, ProjectNode> built, MapScene next, std::vector<std::string> added);
    void springBack(std::string id);
    double measured(std::string_view text, MapFont font);
    Size nodeSize(const ProjectNode& node, Date now);

    ProjectMapServices services_;
    std::shared_ptr<TextMeasure> measure_;
    std::map<std::string, double> widths_;
    std::function<Date()> now_;
    std::unique_ptr<AtWorkModel> tray_;
    Subscriptions observations_;
    OwnedTimer pending_;
    Generation generation_;
    std::optional<LayoutInput> laidOut_;
    std::optional<LayoutInput> inFlight_;
    std::map<std::string, ProjectNode> latestBuilt_;
    std::map<std::string, AreaFacts> areaFacts_;
    std::optional<std::string> cancelledDragID_;
    OwnedTimer returnTimer_;
    SerialQueue worker_{"Vesk.map.layout"};
    Lifetime life_;
};

}  // namespace vesk

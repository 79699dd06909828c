#pragma once
// What the composer uses of neighbours that are small or not built yet: the overlay flags, the
// projects map's route line, the send animation's state, the network, the keyboard focus to give
// back, local dev servers and the at-work tray. Each unbuilt one answers "nothing" by default.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/geometry.h"
#include "core/base/identifiers.h"
#include "core/base/published.h"
#include "core/files/preferences.h"
#include "core/records/agent_types.h"
#include "core/sessions/records.h"

namespace vesk {

// The floating composer note is shown; the user points at page elements for it.
struct ComposerOverlayState {
    Published<bool> isPresented{false};
    Published<bool> isPointing{false};
};

// The route line of the task being composed, drawn on the projects map.
struct MapRoute {
    std::optional<std::string> best;
    std::vector<std::string> alternates;
    // The best id and the alternates.
    std::set<std::string> candidates() const;
    bool operator==(const MapRoute&) const = default;
};

// The Projects screen's state for the whole run: one instance, made by the workspace.
class ProjectsScreenState {
public:
    enum class Mode { map, list };
    struct ZoomCommand {
        enum class Kind { to, zoomIn, zoomOut, fit };
        Kind kind = Kind::fit;
        double level = 1.0;  // for `to`
        static ZoomCommand to(double level) { return {Kind::to, level}; }
        bool operator==(const ZoomCommand&) const = default;
    };
    // A fresh id makes two equal commands in a row two requests.
    struct ZoomRequest {
        std::string id;
        ZoomCommand command;
        bool operator==(const ZoomRequest&) const = default;
    };
    struct Viewport {
        Point origin;  // document coordinates
        double zoom = 1.0;
        bool operator==(const Viewport&) const = default;
    };

    static constexpr const char* kModeKey = "VeskProjectsView";

    // Reads the mode from the preferences; without a store the mode is the map and is not kept.
    explicit ProjectsScreenState(Preferences* preferences = nullptr);

    // Map or list; every assignment, also of the current value, stores "map" or "list".
    class StoredMode : public Published<Mode> {
    public:
        StoredMode(Mode initial, Preferences* preferences) : Published<Mode>(initial), preferences_(preferences) {}
        void set(Mode next);

    private:
        Preferences* preferences_;
    };

    StoredMode mode;
    Published<std::optional<ZoomRequest>> zoomRequest;
    // The map's magnification as its scroll view reports it.
    Published<double> zoom{1.0};
    Published<std::optional<MapRoute>> routePreview;
    // Where the map was last scrolled and zoomed; not published.
    std::optional<Viewport> savedViewport;
    // The area whose name field is open.
    Published<std::optional<std::string>> renamingArea;

    // Sets `zoomRequest` to the command under a fresh id.
    void requestZoom(ZoomCommand command);
    // The next zoom step up or down from the magnification, within 0.5 and 2.0.
    static double step(double magnification, bool up);
    static std::string_view rawValue(Mode mode);

    // The find field's text; each new `findFocus` token asks the field to take the focus.
    Published<std::string> query;
    Published<std::string> findFocus{newUUID()};
    // True while at least one projects screen is on screen.
    Published<bool> isVisible{false};
    // The status line's undo, called by the window's Undo while a screen is visible; true when it undid.
    std::function<bool()> statusUndo;

    // Counts one screen shown (true) or gone (false); `isVisible` changes only at the first and last.
    void setVisible(bool visible) {
        visibleCount = visible ? visibleCount + 1 : (visibleCount > 0 ? visibleCount - 1 : 0);
        isVisible.set(visibleCount > 0);
    }
    int visibleCount = 0;
};

// Reports which agents' model services cannot be reached, on the main loop.
class NetworkSource {
public:
    using Unreachable = std::set<AgentProvider>;
    virtual ~NetworkSource() = default;
    // Calls `changed(unreachable)` with the current state soon, then on every change.
    virtual void start(std::function<void(const Unreachable& unreachable)> changed) = 0;
    virtual void cancel() = 0;
    // The desktop's network monitor. Without a network (no default route) an agent may still reach
    // its model service: while its endpoint (an address with a scheme) is on this machine or accepts
    // a connection, that agent is not cut off. While one is cut off and there is still no network,
    // its endpoint is tried again every `recheck`.
    static std::unique_ptr<NetworkSource> system(std::map<AgentProvider, std::string> endpoints = {},
                                                 std::chrono::milliseconds recheck = std::chrono::seconds(15));
    // Whether one of the addresses names this machine ("localhost", 127.0.0.0/8, ::1).
    static bool onThisMachine(const std::vector<std::string>& endpoints);
};

// Gives the keyboard focus back to what had it before the composer was summoned.
class FocusKeeper {
public:
    virtual ~FocusKeeper() = default;
    virtual void remember() {}
    // Focuses what was remembered when it still can take the focus; else, when `resigning`, the window itself.
    virtual void restore(bool /*resigning*/) {}
    virtual void forget() {}
};

// Local development servers: facts for routing and the project a local page belongs to.
class DevServerFacts {
public:
    virtual ~DevServerFacts() = default;
    virtual void poll() {}
    // The id of the project whose dev server serves the address, when one does.
    virtual std::optional<std::string> projectID(const std::string& /*url*/) { return std::nullopt; }
    virtual std::vector<std::string> routingFacts() { return {}; }
};

// The at-work tray's rows, as far as the composer needs them.
class AtWorkRows {
public:
    virtual ~AtWorkRows() = default;
    virtual void refresh() {}
    // The row of a thread, in display order; none without one.
    virtual std::optional<int> rowIndex(const std::string& /*threadID*/) { return std::nullopt; }
};

}  // namespace vesk

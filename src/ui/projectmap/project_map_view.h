#pragma once
// The projects map on screen: the laid-out scene in a scrolling, zooming canvas. Area washes are
// drawn, area names and project nodes are children (nodes are buttons, names headings, both in
// reading order). Every click, drag and menu request goes to the host through `MapActions`;
// the view keeps no model state.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/composer/composer_services.h"
#include "core/projectmap/map_search.h"
#include "core/projectmap/project_map_model.h"
#include "core/projectmap/route_line.h"
#include "ui/design/frame_tick.h"
#include "ui/design/timing_curve.h"

namespace vesk {

// What the map reports to its host; points are in document coordinates.
struct MapActions {
    std::function<void(const std::string& id)> click;
    std::function<void(const std::string& id, Point point)> dragChanged;
    std::function<void(const std::string& id)> dragEnded;
    std::function<void(const std::string& areaID)> rename;
    std::function<void(const std::string& areaID, const std::string& name)> commitRename;
    std::function<void()> cancelRename;
    std::function<Glib::RefPtr<Gio::MenuModel>(const std::string& id)> menu;
    std::function<Glib::RefPtr<Gio::MenuModel>(const std::string& areaID)> areaMenu;
    std::function<Glib::RefPtr<Gio::MenuModel>()> mapMenu;
    std::function<void(const std::optional<Point>& point)> pointer;
    std::function<void()> pressMap;
    std::function<void(const std::string& id, bool inside)> cardHover;
    std::function<void(const std::string& id)> cardDismissed;
    std::function<void(const std::string& id)> cardUsed;
};

// Widths of the map's texts in the system font at the user's text size.
struct ScaledTextMeasure : TextMeasure {
    double width(std::string_view text, MapFont font) override;
};

class MapContent;

class ProjectMapView : public Gtk::ScrolledWindow {
public:
    static constexpr double kMinimumZoom = 0.5;
    static constexpr double kMaximumZoom = 2.0;
    static constexpr double kRevealGuard = 2.0;  // seconds after a scroll or zoom by hand

    ProjectMapView(ProjectMapModel& model, ProjectsScreenState& state, ProjectMapServices services, MapActions actions);
    ~ProjectMapView() override;

    // Find matches and the current match, drawn on the nodes.
    void setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches, std::optional<std::string> current);
    // The keyboard focus ring: a project or an area.
    void setFocus(std::optional<std::string> project, std::optional<std::string> area);
    // The project whose card is open (the host's hover card); none closes it. Labels get none.
    void setCard(std::optional<std::string> id);
    Gtk::Widget* cardWidget() const;
    // Scrolls the least that shows a rectangle of the document with an inset around it; unless
    // forced, nothing within two seconds of a scroll or zoom by hand.
    void reveal(Rect rect, double inset, bool force);

    // The zoom drawn now; during a zoom animation it moves towards `ProjectsScreenState::zoom`.
    double magnification() const { return zoom_; }
    // Whether a zoom or a reveal is on its way.
    bool viewMoving() const { return motion_.has_value(); }
    Rect visibleBounds() const;  // in document coordinates
    // The document's part under the view, its origin not clamped (negative while centred), and the zoom.
    MapViewport viewport() const;
    // Emitted after a scroll, a zoom or a new size of the view.
    sigc::signal<void()>& signalViewportChanged() { return viewportChanged_; }
    // Once for every scroll, pinch or press on the empty map by the user.
    sigc::signal<void()>& signalTouches() { return touches_; }
    // True as a context menu of the map opens, false as it closes.
    sigc::signal<void(bool)>& signalMenuShown() { return menuShown_; }
    // While a new arrangement is applied nodes move in a wave out of each area's middle.
    void setArranging(bool arranging);
    // Whether a node is on its way to a new place, rising or fading.
    bool moving() const;
    // The document's size at zoom 1.
    Size documentSize() const;
    // The zoom that fits the whole document, to hundredths: never above 1, never below 0.75.
    double fitMagnification() const;
    static double fitting(Size view, Size document);
    // Whether the map follows the fit when the window changes size.
    bool atFit() const { return atFit_; }
    // The node widget of a project, for tests and the host's popovers.
    Gtk::Widget* nodeWidget(const std::string& id) const;
    // The opacity an area's wash is drawn at now, also while it fades out; none without one.
    std::optional<double> washOpacity(const std::string& areaID) const;
    // The content's children in the order they are drawn, the last on top.
    std::vector<Gtk::Widget*> drawingOrder() const;
    // The paper and the washes the map lies on, as the one texture kept for them; none while they
    // are drawn as they are.
    Glib::RefPtr<Gdk::Texture> groundTexture() const;

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // A zoom or scroll on its way: the zoom and the document point at the view's centre, from and to.
    struct Motion {
        struct Curve {
            TimingCurve timing;
            double duration;
        };
        Curve curve;
        double fromZoom, toZoom;
        Point fromCentre, toCentre;
        gint64 start = -1;
    };
    static constexpr Motion::Curve kZoomMotion{{0.2, 0.9, 0.3, 1.0}, 0.3}, kRevealMotion{{0.42, 0, 0.58, 1}, 0.38};

    void apply(const ProjectsScreenState::ZoomRequest& request);
    // Zooms around a document point brought to the view's centre (the current centre when none).
    void zoomTo(double magnification, std::optional<Point> anchor, bool animated);
    // Shows the document at a zoom with a point at the view's centre, as far as the edges allow.
    void place(double zoom, Point centre);
    void move(double zoom, Point centre, std::optional<Motion::Curve> curve);
    void stopMotion();
    // Where the document starts in the content: centred across while narrower than the view, at the top.
    Point origin() const;
    void saveViewport();
    void restoreViewport();
    void touched();
    bool nearFit() const;

    ProjectMapModel& model_;
    ProjectsScreenState& state_;
    MapContent* content_;
    double zoom_ = 1.0;
    double lastTouched_ = -1e9;
    std::optional<std::string> lastRequest_;
    bool restored_ = false;
    bool atFit_ = true;
    // A zoom command given before the first layout: a fit, or a level.
    struct EarlyZoom {
        bool fit = false;
        double level = 1;
    };
    std::optional<EarlyZoom> early_;
    std::optional<Motion> motion_;
    FrameTick motionTick_;
    int allocatedWidth_ = 0, allocatedHeight_ = 0;
    Subscriptions observations_;
    sigc::signal<void()> viewportChanged_;
    sigc::signal<void()> touches_;
    sigc::signal<void(bool)> menuShown_;
    friend class MapContent;
    friend class MapContentInput;
    Lifetime life_;
};

}  // namespace vesk

#pragma once
// The route line over the Projects screen: while a typed task is being routed, a dashed brass line
// grows from a point under the composer band through the map's gaps into the best project's left
// side and ends in a landing dot; without a clear path it runs along a band under the composer to
// a button that scrolls the map to the project. Hidden from accessibility; only the button takes
// the pointer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/composer/composer_services.h"
#include "core/projectmap/route_line.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/pass_through_layer.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

class RouteLineLayer : public PassThroughLayer {
public:
    // Lay it over the whole screen (a `Gtk::Overlay` child) while the map shows; it must not outlive
    // the map. The map's top and left in the layer come from where the map widget sits.
    RouteLineLayer(ProjectMapModel& model, ProjectsScreenState& state, ProjectMapView& map);

    // Where the line starts, in the layer's points (just under the composer band).
    void setStart(Point start);
    // Restarts the drawing for a project; the one drawn last again does nothing.
    void draw(const std::optional<std::string>& id);

    // The question as it stands now, in the layer's points.
    RouteLine line() const;
    // The line as it is drawn now; none draws nothing.
    const std::optional<RouteLine::Plan>& plan() const;
    double progress() const { return progress_; }
    double landingScale() const { return landingScale_; }
    // Shown with the fallback line.
    Gtk::Button& revealButton() { return *reveal_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void changed();
    void release();
    void animate();
    void revealTarget();
    void fadeTo(bool shown);
    void drawLine(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const RouteLine::Plan& line);

    ProjectMapModel& model_;
    ProjectsScreenState& state_;
    ProjectMapView& map_;
    Point start_;
    double progress_ = 0;
    double landingScale_ = 0.01;
    std::optional<std::string> drawn_;
    gint64 growStart_ = -1;
    gint64 landStart_ = -1;
    FrameTick tick_;
    mutable std::optional<std::optional<RouteLine::Plan>> plan_;
    std::optional<RouteLine::Plan> lastPlan_;  // drawn while the line fades out
    VeskFade shown_{0};
    FrameTick fadeTick_;
    std::unique_ptr<Gtk::Button> reveal_;
    Gtk::Label* revealName_ = nullptr;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

/*
 * Turns the current route preview, the map's scene and its viewport into one cached plan, then
 * paints that plan and places the reveal button from it. A change in any of these inputs drops the
 * plan through changed(), and the next allocation or snapshot builds it again. Two frame ticks run
 * apart from the plan: one moves progress_ and landingScale_, the other carries the opacity in
 * shown_. Neither touches the plan, so animating costs repaints but no new routing.
 */
#include "ui/projectmap/route_line_layer.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {

namespace {

constexpr VeskAnimation kLanding{VeskAnimation::Curve::spring, 0, 0.25, 0.6};
constexpr double kRevealInset = 40;

// Handed to the design system as a function rather than a finished string, because the font and
// icon sizes depend on the text scale at the time it is called.
std::string styles() {
    using vesk_text_scale::pt;
    return ".vesk-route-reveal { padding: 0 8px; min-height: 22px; border-radius: 11px; background: @vesk_paperRaised;"
           " border: 1px solid alpha(@vesk_brass, 0.6); color: @vesk_brassInk; box-shadow: none; }\n"
           ".vesk-route-reveal image { -gtk-icon-size: " + std::to_string(pt(10)) + "px; }\n"
           ".vesk-route-reveal label { font-size: " + std::to_string(pt(11.5)) + "px; font-weight: 500; }\n";
}

// A single point has no segment to draw, so a line that has not started growing leaves only its
// dots.
void stroke(const Cairo::RefPtr<Cairo::Context>& cairo, const std::vector<Point>& line) {
    if (line.size() < 2) return;
    cairo->move_to(line.front().x, line.front().y);
    for (std::size_t i = 1; i < line.size(); ++i) cairo->line_to(line[i].x, line[i].y);
    cairo->stroke();
}

void dot(const Cairo::RefPtr<Cairo::Context>& cairo, Point centre, double diameter) {
    cairo->arc(centre.x, centre.y, diameter / 2, 0, 2 * M_PI);
    cairo->fill();
}

// The whole points around a line and its dots, grown by `margin`, within the layer: only that much
// is rasterised.
Gdk::Rectangle around(const std::vector<Point>& points, double margin, int width, int height) {
    double left = points.front().x, top = points.front().y, right = left, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // Floors the near edges and ceils the far ones so no partly covered pixel is lost. With margin
    // 4, a line from x 10.5 to 20.2 gives 6 and 25, a width of 19. Clamping can leave a zero width
    // or height when the line lies outside the layer, which the caller must check. `points` must
    // not be empty.
    int x0 = std::clamp(static_cast<int>(std::floor(left - margin)), 0, width);
    int y0 = std::clamp(static_cast<int>(std::floor(top - margin)), 0, height);
    int x1 = std::clamp(static_cast<int>(std::ceil(right + margin)), 0, width);
    int y1 = std::clamp(static_cast<int>(std::ceil(bottom + margin)), 0, height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

RouteLineLayer::RouteLineLayer(ProjectMapModel& model, ProjectsScreenState& state, ProjectMapView& map)
    : model_(model), state_(state), map_(map) {
    DesignSystem::install(FeatureStyles::routeLine, styles);
    accessibility::hide(*this);
    set_can_focus(false);
    reveal_ = std::make_unique<Gtk::Button>();
    reveal_->add_css_class("vesk-route-reveal");
    reveal_->set_focus_on_click(false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    row->set_halign(Gtk::Align::CENTER);
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name(symbols::iconName("arrow.right"));
    row->append(*arrow);
    revealName_ = Gtk::make_managed<Gtk::Label>();
    row->append(*revealName_);
    reveal_->set_child(*row);
    reveal_->set_visible(false);
    // The button is parented by hand, not through a container, so this class must allocate it,
    // snapshot it and unparent it itself.
    reveal_->set_parent(*this);
    reveal_->signal_clicked().connect(life_.guard([this] { revealTarget(); }));
    // These observers hold a bare `this`; release() cuts observations_ to keep them from running
    // after teardown.
    auto later = [this] { changed(); };
    observations_ += model_.scene.observe(later);
    observations_ += model_.nodes.observe(later);
    observations_ += map_.signalViewportChanged().connect(later);
    observations_ += state_.routePreview.observe([this] {
        // The cached plan belongs to the previous route, so it is dropped before the drawing
        // restarts.
        changed();
        const auto& route = state_.routePreview.get();
        draw(route ? route->best : std::nullopt);
    });
    // Picks up a route that is already set when the layer gets mapped. If that project is the one
    // drawn last, draw() leaves its growth alone.
    signal_map().connect(life_.guard([this] {
        const auto& route = state_.routePreview.get();
        draw(route ? route->best : std::nullopt);
    }));
}

// Runs from teardown_. Callbacks and ticks are stopped before the button goes, so none of them can
// reach it afterwards. The button must be unparented before its owner is reset. revealName_ dies
// with it, which is why later code tests reveal_ before using either.
void RouteLineLayer::release() {
    observations_.cut();
    life_.renew();
    tick_.stop();
    fadeTick_.stop();
    if (reveal_) reveal_->unparent();
    reveal_.reset();
}

void RouteLineLayer::setStart(Point start) {
    if (start == start_) return;
    start_ = start;
    changed();
}

// Gathers the inputs of the plan. The map's position in the layer is found by mapping its origin
// across; if the two widgets share no ancestor, the offset counts as zero.
RouteLine RouteLineLayer::line() const {
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), at = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(GTK_WIDGET(map_.gobj()), GTK_WIDGET(gobj()), &origin, &at)) at = origin;
    MapViewport viewport = map_.viewport();
    // The horizontal offset is in layer points and the viewport's bounds are scaled by the
    // magnification, so it is divided first: a map sitting 30 points in at magnification 2 moves
    // the bounds by 15. The vertical offset is passed on separately as at.y.
    viewport.bounds.x -= at.x / viewport.magnification;
    const auto& route = state_.routePreview.get();
    return {route ? route->best : std::nullopt,
            model_.scene.get(),
            viewport,
            at.y,
            {static_cast<double>(get_width()), static_cast<double>(get_height())},
            start_,
            model_.nodes.get()};
}

// The outer optional says whether a plan has been computed, the inner one whether there is a line
// at all, so "no line" is cached too. The returned reference holds only until the plan is next
// reset.
const std::optional<RouteLine::Plan>& RouteLineLayer::plan() const {
    if (!plan_) plan_ = line().plan();
    return *plan_;
}

void RouteLineLayer::changed() {
    plan_.reset();
    // A redraw alone would move the line but not the button, whose place and visibility are
    // settled during allocation.
    queue_allocate();
    queue_draw();
}

void RouteLineLayer::draw(const std::optional<std::string>& id) {
    // Runs before the early return, so the opacity follows the route even when the project is
    // unchanged.
    fadeTo(id.has_value());
    if (id == drawn_) return;
    drawn_ = id;
    landStart_ = -1;
    if (DesignSystem::shared().reduceMotion()) {
        progress_ = 1;
        landingScale_ = 1;
        queue_draw();
        return;
    }
    progress_ = 0;
    landingScale_ = 0.01;
    // -1 means "not started": the next frame's time becomes the start. A tick that is still
    // running therefore begins the growth again without being restarted.
    growStart_ = -1;
    animate();
    queue_draw();
}

// Grows the line over the route animation, then springs the landing dot in.
void RouteLineLayer::animate() {
    tick_.startIfIdle(*this, life_.guard([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        gint64 now = clock->get_frame_time();
        if (growStart_ < 0) growStart_ = now;
        // Frame times are in microseconds, the animations in seconds.
        double grown = static_cast<double>(now - growStart_) / 1e6;
        // Past the duration the value is set to exactly 1, so the landing phase begins whatever
        // the curve returns near its end.
        progress_ = grown >= VeskMotion::route.duration ? 1.0 : std::clamp(VeskMotion::route.progress(grown), 0.0, 1.0);
        if (progress_ >= 0.999) {
            if (landStart_ < 0) landStart_ = now;
            double landed = static_cast<double>(now - landStart_) / 1e6;
            bool rest = landed >= kLanding.settlingTime();
            // Maps the spring's progress onto 0.01 to 1, so halfway gives 0.505. The result is not
            // clamped, which lets the spring overshoot; at rest it is set to exactly 1.
            landingScale_ = rest ? 1.0 : 0.01 + 0.99 * kLanding.progress(landed);
            if (rest) {
                queue_draw();
                return false;
            }
        }
        queue_draw();
        return true;
    }));
}

// The line shows at once (its growth is its animation) and fades out quickly; under reduced
// motion it fades both ways.
void RouteLineLayer::fadeTo(bool shown) {
    bool reduced = DesignSystem::shared().reduceMotion();
    std::optional<VeskAnimation> animation;
    if (reduced) animation = VeskMotion::reduced;
    else if (!shown) animation = VeskAnimation{VeskAnimation::Curve::easeIn, 0.12};
    // One reading of the clock serves both set() and moving(), so the test below judges the fade
    // from the moment it began.
    double now = VeskFade::now();
    shown_.set(shown ? 1 : 0, animation, now);
    queue_draw();
    if (fadeTick_.running() || !shown_.moving(now)) return;
    fadeTick_.start(*this, life_.guard([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before the test, so the frame on which the fade ends is painted too.
        queue_draw();
        if (shown_.moving(VeskFade::now())) return true;
        fadeTick_.stop();
        return false;
    }));
}

void RouteLineLayer::revealTarget() {
    const auto& route = state_.routePreview.get();
    // The route can change or the project can leave the scene before a click arrives; in either
    // case the click does nothing.
    if (!route || !route->best) return;
    const auto& rects = model_.scene.get().rects;
    auto found = rects.find(*route->best);
    if (found == rects.end()) return;
    map_.reveal(found->second.offsetBy(MapDocument::leading, MapDocument::top), kRevealInset, true);
}

// The layer's size and the map's position both feed the plan, so a new allocation makes it anew.
// The button shows only when the line has points but stops short of its target.
void RouteLineLayer::size_allocate_vfunc(int, int, int) {
    plan_.reset();
    if (!reveal_) return;
    const auto& line = plan();
    bool fallback = line && !line->reachesTarget && !line->points.empty();
    reveal_->set_visible(fallback);
    if (!fallback) return;
    const auto& route = state_.routePreview.get();
    const auto& nodes = model_.nodes.get();
    auto node = route && route->best ? nodes.find(*route->best) : nodes.end();
    // The name is set before measuring, since it decides the width. A project missing from the
    // nodes gives an empty label.
    revealName_->set_text(node == nodes.end() ? "" : node->second.name);
    int width = 0, height = 0, ignored = 0;
    reveal_->measure(Gtk::Orientation::HORIZONTAL, -1, ignored, width, ignored, ignored);
    reveal_->measure(Gtk::Orientation::VERTICAL, width, ignored, height, ignored, ignored);
    Point end = line->points.back();
    // Centres the button 40 points right of the line's end and level with it. An end at (300, 120)
    // with a 90 by 22 button gives x = 300 + 40 - 45 = 295 and y = 120 - 11 = 109.
    Gtk::Allocation box(static_cast<int>(std::round(end.x + 40 - width / 2.0)), static_cast<int>(std::round(end.y - height / 2.0)),
                        width, height);
    reveal_->size_allocate(box, -1);
}

void RouteLineLayer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double opacity = shown_.level(VeskFade::now());
    // A drawable plan replaces the remembered one. Without one, the old plan stays while the fade
    // is moving and still visible, since the route it came from may already be gone.
    if (const auto& planned = plan(); planned && !planned->points.empty()) lastPlan_ = planned;
    else if (opacity <= 0 || !shown_.moving(VeskFade::now())) lastPlan_.reset();
    const auto& line = lastPlan_;
    if (!line || line->points.empty() || opacity <= 0) return;
    // The button is painted inside this group as well, so it takes the line's opacity. The push
    // and the pop must stay under the same condition.
    if (opacity < 1) snapshot->push_opacity(opacity);
    drawLine(snapshot, *line);
    if (opacity < 1) snapshot->pop();
}

void RouteLineLayer::drawLine(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const RouteLine::Plan& planned) {
    const RouteLine::Plan* line = &planned;
    VeskAppearance appearance = VeskWindowRoot::appearanceOf(*this);
    VeskRGBA brass = VeskColor{VeskColor::Token::brass}.resolved(appearance);
    std::vector<Point> drawn = trimmed(RoutePlanner::path(line->points, RouteLine::radius).flattened(), progress_);
    std::vector<Point> reach = drawn;
    // The trimmed line may not reach its ends yet, but the dots sit there, so their centres are
    // added. This also guarantees around() at least one point.
    reach.push_back(line->points.front());
    if (line->reachesTarget) reach.push_back(line->points.back());
    // The margin of 4 covers the start dot's radius of 3 and the landing dot's 3.2, with room for
    // that dot to overshoot to 1.25 times its size.
    Gdk::Rectangle bounds = around(reach, 4, get_width(), get_height());
    if (bounds.get_width() <= 0 || bounds.get_height() <= 0) {
        // With nothing of the line to rasterise, the button still has to be painted, as GTK leaves
        // children to this snapshot.
        if (reveal_) snapshot_child(*reveal_, snapshot);
        return;
    }
    auto cairo = snapshot->append_cairo(bounds);
    cairo->set_source_rgba(brass.red, brass.green, brass.blue, brass.alpha);
    cairo->set_line_width(1.6);
    cairo->set_line_cap(Cairo::Context::LineCap::ROUND);
    cairo->set_line_join(Cairo::Context::LineJoin::ROUND);
    cairo->set_miter_limit(10);
    std::vector<double> dashes(VeskStroke::routeDash.begin(), VeskStroke::routeDash.end());
    cairo->set_dash(dashes, 0);
    stroke(cairo, drawn);
    cairo->unset_dash();
    dot(cairo, line->points.front(), 6);
    if (line->reachesTarget) {
        // While the line grows, the landing dot is held at 0.064 across, in effect unseen.
        double scale = progress_ >= 0.999 ? landingScale_ : 0.01;
        dot(cairo, line->points.back(), 6.4 * scale);
    }
    if (reveal_) snapshot_child(*reveal_, snapshot);
}

}  // namespace vesk

/*
 * Shows the map content in a scrolled window and turns wheel, pinch and zoom requests into a zoom
 * level and a centre point. Zoom changes go through `zoomTo`, which clamps and publishes the
 * level, then `move`, which jumps there or steps a `Motion` on each frame, and `place`, which
 * writes `zoom_` and both adjustments; `reveal` enters at `move`. Until `restoreViewport` has run,
 * zoom requests are only remembered in `early_`, and scrolling is not saved. `atFit_` decides
 * whether a resize fits the map again.
 */
#include "ui/projectmap/project_map_view.h"

#include "ui/projectmap/map_layers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <pango/pangocairo.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gesturezoom.h>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"
#include "ui/design/after_frame.h"
#include "core/base/next_turn.h"

namespace vesk {

namespace {

// Declared ahead because `nodeStyles` appends this text, while its definition follows further
// down.
std::string staticStyles();

// Shadows of the nodes' plates follow the wall and the appearance.
std::string nodeStyles() {
    VeskAppearance look = DesignSystem::shared().appearance();
    std::string e1 = vesk_elevation::css(VeskElevation::e1, look), e3 = vesk_elevation::css(VeskElevation::e3, look);
    // CSS does not allow "none" inside a list of shadows, so it is left out: "A" with "none" gives
    // "A", and "A" with "B" gives "A, B".
    auto with = [](const std::string& first, const std::string& rest) { return rest == "none" ? first : first + ", " + rest; };
    bool linen = look.wall == VeskWall::linen;
    // Darkness is tested before the wall, so a dark look gets the black shadow on linen too.
    std::string under = look.dark ? "rgba(0,0,0,0.5)" : linen ? "rgba(110,72,20,0.18)" : "rgba(15,26,45,0.18)";
    std::string lifted = linen ? "rgba(110,72,20,0.16)" : "rgba(15,26,45,0.16)";
    std::string litPlate = "0 6px 8px -6px " + under;
    std::string out;
    auto rule = [&out](const std::string& selector, const std::string& body) { out += selector + " { " + body + " }\n"; };
    rule(".vesk-map-node", "padding: 0 10px 0 6px; min-height: 0; min-width: 0; border-radius: 9px; background: @vesk_paperRaised; "
                           "color: @vesk_ink; border: none; box-shadow: " + e1 + "; outline: none;");
    rule(".vesk-map-node.lit", "padding: 0 12px 0 10px; border-radius: 12px; box-shadow: " + with(litPlate, e1) + ";");
    rule(".vesk-map-node.label", "background: transparent; box-shadow: none; border-radius: 8px; padding: 0; color: @vesk_mapLabel;");
    // The 7px left padding and the 7px shift to the left cancel out, so the name starts where it
    // did while a plate appears around it.
    rule(".vesk-map-node.label:not(.near):hover, .vesk-map-node.label.match",
         "background: @vesk_paperRaised; padding: 0 9px 0 7px; min-height: 24px; color: @vesk_ink; transform: translateX(-7px); "
         "box-shadow: " + with("inset 0 0 0 0.5px @vesk_line2", e1) + ";");
    // Opacity hides the name but keeps its room in the layout, so a compact label does not change
    // its width for this.
    rule(".vesk-map-node.label.compact:not(:hover):not(.match) .name", "opacity: 0;");
    rule(".vesk-map-node.match:not(.label)", "box-shadow: " + with("inset 0 0 0 0.5px @vesk_line2", e1) + ";");
    rule(".vesk-map-node.route-alternate", "box-shadow: " + with("0 0 0 1px alpha(@vesk_brass, 0.6)", e1) + ";");
    rule(".vesk-map-node.route-best", "box-shadow: 0 0 0 1.5px @vesk_brass, 0 0 6px 6px alpha(@vesk_brass, 0.13), 0 12px 13px " + lifted + ";");
    rule(".vesk-map-node.lifted", "box-shadow: " + e3 + ";");
    rule(".vesk-map-node.focused", "outline: 2px solid @vesk_focus; outline-offset: 2px;");
    // The sizes 13, 14 and 11.5 are also the ones `ScaledTextMeasure::width` measures card, lit
    // and label names with. Change them together, or the measured widths no longer match the drawn
    // text.
    out += css::sized(".vesk-map-node .name", 13, " font-family: serif; font-weight: 600;");
    out += css::sized(".vesk-map-node.lit .name", 14, " font-family: serif; font-weight: 600;");
    out += css::sized(".vesk-map-node.label .name", 11.5, " font-family: sans-serif; font-weight: 400;");
    out += css::sized(".vesk-map-node.label:not(.near):hover .name, .vesk-map-node.label.match .name", 12);
    out += css::sized(".vesk-map-node .age", 11, " font-feature-settings: \"tnum\"; color: @vesk_ink3;");
    return out + staticStyles();
}

std::string staticStyles() {
    // Colours are given by their `@` names and nothing is computed here, so this part needs no
    // look passed in.
    return R"(
.vesk-map-popover > contents { background-color: @vesk_paperRaised; padding: 14px; }
.vesk-map-card { margin: 0; }
.vesk-map-card .name { font-family: serif; font-weight: 600; font-size: 14px; color: @vesk_ink; }
.vesk-map-card .folder { font-family: monospace; font-size: 10.5px; color: @vesk_ink3; }
.vesk-map-card .title { font-size: 12.5px; color: @vesk_ink2; }
.vesk-map-card .age { font-size: 11.5px; font-feature-settings: "tnum"; color: @vesk_ink3; }
.vesk-map-card .agents { font-size: 11.5px; color: @vesk_ink3; }
.vesk-map-card .dot { min-width: 6px; min-height: 6px; border-radius: 3px; background-color: @vesk_ink3; }
.vesk-map-card .dot.working { background-color: @vesk_brass; }
.vesk-map-card .dot.ok { background-color: @vesk_ok; }
.vesk-map-card .dot.bad { background-color: @vesk_bad; }
.vesk-map-area-name { padding: 0 6px; min-height: 22px; border-radius: 11px; background-color: transparent;
  transition: background-color 150ms ease-out; }
.vesk-map-area-name:hover { background-color: alpha(@vesk_paperSunk, 0.6); }
.vesk-map-just-added { color: @vesk_ink2; }
.vesk-map-area-name .title { font-family: serif; font-style: italic; font-size: 14px; color: @vesk_ink2; }
.vesk-map-rename { font-style: italic; font-size: 14px; color: @vesk_ink; min-height: 28px; padding: 0 8px;
  border-radius: 7px; background: @vesk_paperRaised; border: 0.5px solid @vesk_line2; box-shadow: 0 0 0 3.5px @vesk_focusGlow; }
.vesk-map-rename-count { font-size: 11px; font-feature-settings: "tnum"; color: @vesk_ink3; }
.vesk-map-more { padding: 0; min-height: 0; background: none; border: none; box-shadow: none; font-size: 11.5px; color: @vesk_ink3; }
.vesk-map-more:hover { color: @vesk_ink2; text-decoration: underline; }
.vesk-map-move { padding: 0 10px; min-height: 26px; border-radius: 8px; background: @vesk_primary; color: @vesk_onPrimary;
  font-size: 12px; font-weight: 600; box-shadow: 0 4px 6px rgba(0, 0, 0, 0.2); }
.vesk-map-move image { -gtk-icon-size: 11px; }
.vesk-map-area-name.focused { outline: 2px solid @vesk_focus; outline-offset: 2px; }
)";
}

// Marks the map's nodes and lights, which are drawn by their own levels.

// Card and lit names are set in the serif face; their frames are measured in it.
double serifWidth(const std::string& text, double size, Pango::Weight weight) {
    // The context and the layout are owned here and released below; the default font map belongs
    // to Pango and must not be.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    auto font = vesk_font::system(size, weight, true);
    pango_layout_set_font_description(layout, font.gobj());
    pango_layout_set_text(layout, text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    g_object_unref(layout);
    g_object_unref(context);
    // Pango gives sizes in units of 1/1024, so a width of 51200 becomes 50.
    return width / double(PANGO_SCALE);
}

}  // namespace

double ScaledTextMeasure::width(std::string_view text, MapFont font) {
    // A `string_view` need not end in a zero byte, while `serifWidth` passes a C string to Pango,
    // so the text is copied first.
    std::string line(text);
    switch (font) {
        case MapFont::cardName: return serifWidth(line, 13, Pango::Weight::SEMIBOLD);
        case MapFont::litName: return serifWidth(line, 14, Pango::Weight::SEMIBOLD);
        case MapFont::label: return vesk_text_scale::width(line, vesk_text_scale::pt(11.5), Pango::Weight::NORMAL);
        case MapFont::areaName: return vesk_text_scale::width(line, vesk_text_scale::pt(14), Pango::Weight::NORMAL);
        case MapFont::small: return vesk_text_scale::width(line, vesk_text_scale::pt(11), Pango::Weight::NORMAL);
        case MapFont::status: return vesk_text_scale::width(line, vesk_text_scale::pt(11.5), Pango::Weight::MEDIUM);
    }
    return 0;
}

ProjectMapView::ProjectMapView(ProjectMapModel& model, ProjectsScreenState& state, ProjectMapServices services,
                               MapActions actions)
    : model_(model), state_(state) {
    // Handed over as a function, not as finished text, because `nodeStyles` reads the current
    // appearance each time it runs.
    DesignSystem::install(FeatureStyles::projectMap, nodeStyles);
    add_css_class("vesk-paper");
    set_kinetic_scrolling(false);
    set_overlay_scrolling(true);
    auto* layers = Gtk::make_managed<MapLayers>();
    content_ = Gtk::make_managed<MapContent>(*this, model, services, std::move(actions), *layers);
    layers->hold(*content_);
    set_child(*layers);
    // Only the zoom is taken over here. The saved position needs the size of the view and of the
    // document, so it waits for `restoreViewport`.
    if (state_.savedViewport) zoom_ = std::clamp(state_.savedViewport->zoom, kMinimumZoom, kMaximumZoom);
    content_->zoomChanged();
    // A request already in the state counts as handled, so a newly built view does not repeat the
    // last zoom. Only a request with another id reaches `apply`.
    lastRequest_ = state_.zoomRequest.get() ? std::optional(state_.zoomRequest.get()->id) : std::nullopt;
    observations_ += state_.zoomRequest.observe([this] {
        if (const auto& request = state_.zoomRequest.get(); request && request->id != lastRequest_) apply(*request);
    });
    observations_ += model_.scene.observe([this] {
        // An empty scene has nothing to restore to, so the first scene with rectangles triggers
        // it. Several changes may queue several callbacks before the frame, which is why
        // `restored_` is tested again inside.
        if (restored_ || model_.scene.get().rects.empty()) return;
        after_frame::once(*this, life_.guard([this] {
            if (!restored_) restoreViewport();
        }));
    });
    for (auto adjustment : {get_hadjustment(), get_vadjustment()}) {
        adjustment->signal_value_changed().connect(life_.guard([this] {
            // Before the restore, saving would overwrite the very viewport still to be restored.
            // During a motion `place` changes the values on each frame, and the end position is
            // saved once when it arrives.
            if (restored_ && !motion_) saveViewport();
            content_->viewportMoved();
            viewportChanged_.emit();
        }));
        adjustment->signal_changed().connect(life_.guard([this] {
            content_->viewportMoved();
            viewportChanged_.emit();
        }));
    }

    auto scroll = Gtk::EventControllerScroll::create();
    // Discrete steps make one call stand for one notch, which fits the fixed steps of
    // `ProjectsScreenState::step`.
    scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES | Gtk::EventControllerScroll::Flags::DISCRETE);
    // In the capture phase this runs before the scrolled window's own handling, so returning true
    // makes Ctrl with the wheel zoom without scrolling as well.
    scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    scroll->signal_scroll().connect(
        [this, raw = scroll.get()](double, double dy) {
            bool control = (raw->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
            if (!control || dy == 0) {
                // A plain scroll still ends a running motion, but false lets the event go on so
                // that the window scrolls.
                touched();
                return false;
            }
            zoomTo(ProjectsScreenState::step(zoom_, dy < 0), std::nullopt, false);
            // Has to follow `zoomTo`, since `nearFit` compares the `zoom_` that was just placed.
            atFit_ = nearFit();
            touched();
            return true;
        },
        false);
    add_controller(scroll);

    // The Menu key and Shift+F10 open the menu of the focused project or area (its Rename among them).
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType modifiers) {
            bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            if (key != GDK_KEY_Menu && !(key == GDK_KEY_F10 && shift)) return false;
            return content_->openFocusedMenu();
        },
        false);
    add_controller(keys);

    auto pinch = Gtk::GestureZoom::create();
    // The gesture reports its scale relative to its beginning, so both handlers share the zoom it
    // began at: from 1.2, a scale of 1.5 asks for 1.8. Multiplying the current zoom instead would
    // compound with every event.
    auto startZoom = std::make_shared<double>(1.0);
    pinch->signal_begin().connect([this, startZoom](Gdk::EventSequence*) { *startZoom = zoom_; });
    pinch->signal_scale_changed().connect([this, startZoom](double scale) {
        zoomTo(*startZoom * scale, std::nullopt, false);
        touched();
    });
    // A pinch back to the fit keeps the map fitted.
    pinch->signal_end().connect([this](Gdk::EventSequence*) {
        atFit_ = nearFit();
        touched();
    });
    add_controller(pinch);
    // The scene may have been filled before this view began to observe it; without this the
    // restore would wait for the next change of the scene.
    if (!model_.scene.get().rects.empty()) {
        after_frame::once(*this, life_.guard([this] {
            if (!restored_) restoreViewport();
        }));
    }
}

ProjectMapView::~ProjectMapView() {
    // The observers capture `this`, so they are cut before any member they use is destroyed.
    observations_.cut();
}

// A fitted map is fitted again when the view changes size.
void ProjectMapView::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    // The first allocation only records the size: with `allocatedWidth_` still 0 it does not count
    // as a resize.
    bool resized = (width != allocatedWidth_ || height != allocatedHeight_) && allocatedWidth_ > 0;
    allocatedWidth_ = width;
    allocatedHeight_ = height;
    if (!resized || !restored_ || !atFit_) return;
    // Put off to a later turn because `place` queues a resize and this runs inside an allocation.
    // The user may zoom in between, so `atFit_` is tested again.
    main_loop::soon(life_, [this] {
        if (!atFit_) return;
        Size doc = content_->document();
        zoomTo(fitMagnification(), Point{doc.width / 2, doc.height / 2}, false);
    });
}

std::vector<Gtk::Widget*> ProjectMapView::drawingOrder() const { return content_->drawingOrder(); }

std::optional<double> ProjectMapView::washOpacity(const std::string& areaID) const { return content_->washLevel(areaID); }

Glib::RefPtr<Gdk::Texture> ProjectMapView::groundTexture() const { return content_->ground().texture(); }

void ProjectMapView::setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches,
                                std::optional<std::string> current) {
    content_->setMatches(std::move(matches), std::move(current));
}

void ProjectMapView::setFocus(std::optional<std::string> project, std::optional<std::string> area) {
    content_->setFocus(std::move(project), std::move(area));
}

Gtk::Widget* ProjectMapView::nodeWidget(const std::string& id) const { return content_->node(id); }

void ProjectMapView::setCard(std::optional<std::string> id) { content_->showCard(std::move(id)); }

Gtk::Widget* ProjectMapView::cardWidget() const { return content_->card(); }

Point ProjectMapView::origin() const {
    double page = get_hadjustment()->get_page_size();
    if (!(page > 0)) page = get_width();
    // In view pixels, not document units. With a page of 1000 and a document 800 wide, zoom 1
    // gives 100; at zoom 1.5 the document is 1200 wide and the result is 0.
    return {std::max(0.0, (page - content_->document().width * zoom_) / 2), 0};
}

Rect ProjectMapView::visibleBounds() const {
    Point o = origin();
    double x = (get_hadjustment()->get_value() - o.x) / zoom_, y = (get_vadjustment()->get_value() - o.y) / zoom_;
    // A centred document would start at a negative x, which is cut to 0 here and kept in
    // `viewport`: for a view of 1000 and a document of 800 at zoom 1, this gives 0 and `viewport`
    // gives -100.
    return {std::max(0.0, x), std::max(0.0, y), get_width() / zoom_, get_height() / zoom_};
}

Size ProjectMapView::documentSize() const { return content_->document(); }

void ProjectMapView::setArranging(bool arranging) { content_->setArranging(arranging); }

bool ProjectMapView::moving() const { return content_->moving(); }

MapViewport ProjectMapView::viewport() const {
    Point o = origin();
    return {{(get_hadjustment()->get_value() - o.x) / zoom_, (get_vadjustment()->get_value() - o.y) / zoom_,
             get_width() / zoom_, get_height() / zoom_},
            zoom_};
}

double ProjectMapView::fitMagnification() const {
    return fitting({static_cast<double>(get_width()), static_cast<double>(get_height())}, content_->document());
}

double ProjectMapView::fitting(Size view, Size document) {
    // Sizes that are zero, negative or not a number give 1, so the division below never sees them.
    if (!(document.width > 0) || !(document.height > 0) || !(view.width > 0) || !(view.height > 0)) return 1.0;
    // Rounded down so that the rounding never makes the document larger than the view. A view of
    // 1000 by 700 and a document of 1100 by 800 give 0.909 and 0.875, hence 0.87. The tiny
    // addition keeps a ratio that falls just under a whole hundredth from losing a step.
    double fit = std::floor(std::min(view.width / document.width, view.height / document.height) * 100 + 1e-9) / 100;
    return std::clamp(fit, 0.75, 1.0);
}

// One hundredth either way counts as fitted: with a fit of 0.87, a zoom of 0.88 does and 0.89 does
// not. The small extra absorbs floating-point error at the limit.
bool ProjectMapView::nearFit() const { return std::abs(zoom_ - fitMagnification()) <= 0.01 + 1e-9; }

void ProjectMapView::apply(const ProjectsScreenState::ZoomRequest& request) {
    lastRequest_ = request.id;
    using Kind = ProjectsScreenState::ZoomCommand::Kind;
    // Steps go from where the zoom is heading.
    double current = motion_ ? motion_->toZoom : early_ && !early_->fit ? early_->level : zoom_;
    // Taken from the kind of command alone: unlike the wheel and the pinch, a step that happens to
    // land on the fit does not make the map follow it.
    atFit_ = request.command.kind == Kind::fit;
    if (!restored_) {
        // Before the first layout the view has no size to fit or animate in: the last command
        // stands in for the saved viewport.
        double level = request.command.kind == Kind::zoomIn    ? ProjectsScreenState::step(current, true)
                       : request.command.kind == Kind::zoomOut ? ProjectsScreenState::step(current, false)
                                                               : request.command.level;
        early_ = EarlyZoom{atFit_, std::clamp(level, kMinimumZoom, kMaximumZoom)};
        // A fit publishes nothing yet, as its level depends on the view's size; `zoomTo` does that
        // during the restore.
        if (!atFit_ && std::abs(early_->level - state_.zoom.get()) > 0.004) state_.zoom.set(early_->level);
        return;
    }
    switch (request.command.kind) {
        case Kind::zoomIn: zoomTo(ProjectsScreenState::step(current, true), std::nullopt, true); break;
        case Kind::zoomOut: zoomTo(ProjectsScreenState::step(current, false), std::nullopt, true); break;
        case Kind::to: zoomTo(request.command.level, std::nullopt, true); break;
        case Kind::fit: {
            Size doc = content_->document();
            zoomTo(fitMagnification(), Point{doc.width / 2, doc.height / 2}, true);
            break;
        }
    }
}

void ProjectMapView::zoomTo(double magnification, std::optional<Point> anchor, bool animated) {
    // During a motion the centre is the one it is heading for, so a zoom asked for in the middle
    // of a reveal still ends at the revealed place.
    Point here = motion_ ? motion_->toCentre : visibleBounds().center();
    double next = std::clamp(magnification, kMinimumZoom, kMaximumZoom);
    // Published before the view moves, so observers hear the target first. Differences up to 0.004
    // are not announced, which keeps rounding from causing notifications.
    if (std::abs(next - state_.zoom.get()) > 0.004) state_.zoom.set(next);
    move(next, anchor.value_or(here), animated ? std::optional(kZoomMotion) : std::nullopt);
}

// Goes to a zoom and centre at once, or along a curve; the viewport is saved once there.
void ProjectMapView::move(double zoom, Point centre, std::optional<Motion::Curve> curve) {
    // The position drawn now, so a motion that replaces another starts where that one had got to,
    // without a jump.
    Point here = visibleBounds().center();
    stopMotion();
    // With nothing to travel, or with reduced motion, the place is set at once; the viewport is
    // still saved and the signal still sent.
    if (!curve || DesignSystem::shared().reduceMotion() || (zoom == zoom_ && centre == here)) {
        place(zoom, centre);
        saveViewport();
        viewportChanged_.emit();
        return;
    }
    motion_ = Motion{*curve, zoom_, zoom, here, centre};
    motionTick_.start(*this, life_.guard([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        if (!motion_) return false;
        Motion& motion = *motion_;
        gint64 now = clock->get_frame_time();
        // The clock starts at the first frame, not at the call, so a delay before that frame does
        // not skip the beginning of the curve.
        if (motion.start < 0) motion.start = now;
        // Frame times are in microseconds: 150000 after the start, with a duration of 0.3 seconds,
        // gives 0.5.
        double x = static_cast<double>(now - motion.start) / 1e6 / motion.curve.duration;
        double p = motion.curve.timing.at(x);
        Point between{motion.fromCentre.x + (motion.toCentre.x - motion.fromCentre.x) * p,
                      motion.fromCentre.y + (motion.toCentre.y - motion.fromCentre.y) * p};
        // The last frame may come late, with x above 1, so the exact target is placed instead of
        // an interpolated value.
        if (x >= 1) place(motion.toZoom, motion.toCentre);
        else place(motion.fromZoom + (motion.toZoom - motion.fromZoom) * p, between);
        viewportChanged_.emit();
        if (x < 1) return true;
        // Cleared before `settled`, so `viewMoving` already answers false when the content is
        // told.
        motion_.reset();
        motionTick_.stop();
        saveViewport();
        content_->settled();
        return false;
    }));
}

void ProjectMapView::stopMotion() {
    // Without a running motion nothing happens, so `settled` is not called for every touch. An
    // interrupted map stays at the zoom and place it had reached.
    if (!motionTick_.running()) return;
    motionTick_.stop();
    motion_.reset();
    content_->settled();
}

// The adjustments take the new length at once, so the point stays put through the next allocation.
void ProjectMapView::place(double zoom, Point centre) {
    // Set before `zoomChanged` and before the adjustments, whose handlers compute the visible part
    // from `zoom_`.
    zoom_ = zoom;
    content_->zoomChanged();
    content_->queue_resize();
    Size doc = content_->document();
    auto fit = [zoom](const Glib::RefPtr<Gtk::Adjustment>& adjustment, double length, double middle, double fallback, bool across) {
        double page = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : fallback;
        double upper = std::max(length * zoom, page);
        // The same centring as in `origin`; down the page there is none, as the document begins at
        // the top.
        double offset = across ? std::max(0.0, (page - length * zoom) / 2) : 0;
        // Puts the wanted point in the middle of the page, as far as the ends allow. A document of
        // 2000 at zoom 0.5 with a page of 800 and the centre at 1000 gives 500 - 400 = 100, within
        // the limit of 1000 - 800 = 200.
        double value = std::clamp(middle * zoom + offset - page / 2, 0.0, std::max(upper - page, 0.0));
        // All values go in together: a new value set on its own would be clamped to the old
        // length.
        adjustment->configure(value, 0, upper, adjustment->get_step_increment(), adjustment->get_page_increment(), page);
    };
    fit(get_hadjustment(), doc.width, centre.x, get_width(), true);
    fit(get_vadjustment(), doc.height, centre.y, get_height(), false);
}

void ProjectMapView::saveViewport() {
    Rect visible = visibleBounds();
    state_.savedViewport = ProjectsScreenState::Viewport{{visible.x, visible.y}, zoom_};
}

// Back where the user left the map, when that still lies near the document; else the whole map.
void ProjectMapView::restoreViewport() {
    // Set first, so that the scrolling caused below is handled as normal from here on and a second
    // queued callback does nothing.
    restored_ = true;
    Size doc = content_->document();
    Point middle{doc.width / 2, doc.height / 2};
    // A command given before the layout wins over the saved viewport, and taking it out of
    // `early_` means it is used once.
    if (auto early = std::exchange(early_, std::nullopt)) {
        zoomTo(early->fit ? fitMagnification() : early->level, middle, false);
        atFit_ = early->fit || nearFit();
        return;
    }
    // Reaches one document size beyond each side: for a width of 1000, from -1000 to 2000. A saved
    // origin outside it falls through to the fit, for instance after the document has shrunk a
    // lot.
    Rect near{-doc.width, -doc.height, doc.width * 3, doc.height * 3};
    if (state_.savedViewport && near.contains(state_.savedViewport->origin)) {
        Point origin = state_.savedViewport->origin;
        double zoom = state_.savedViewport->zoom;
        Rect visible = visibleBounds();
        // Turns the saved top left corner into a centre by adding half of what the view shows at
        // the saved zoom. A view 800 wide, now at zoom 1, shows 1600 at zoom 0.5, so 800 is added.
        zoomTo(zoom, Point{origin.x + visible.width / 2 * zoom_ / zoom, origin.y + visible.height / 2 * zoom_ / zoom}, false);
        atFit_ = nearFit();
        return;
    }
    zoomTo(fitMagnification(), middle, false);
    atFit_ = true;
}

// A scroll or zoom by hand stops a zoom or reveal on its way.
void ProjectMapView::touched() {
    // `reveal` compares against this time, so an unforced one does not pull the map away from
    // under the user's hand.
    lastTouched_ = MapContent::monotonicSeconds();
    stopMotion();
    touches_.emit();
}

void ProjectMapView::reveal(Rect rect, double inset, bool force) {
    if (!force && MapContent::monotonicSeconds() - lastTouched_ < kRevealGuard) return;
    // The inset is given in view pixels and divided into document units: 24 at zoom 2 becomes 12.
    double margin = std::max(inset / zoom_, 0.01);
    Rect visible = visibleBounds();
    Rect wanted = rect.insetBy(-margin, -margin);
    Point origin{visible.x, visible.y};
    // Moves by one edge for each axis. With 100 to 500 visible and 450 to 560 wanted, the origin
    // goes to 160. If the wanted part sticks out on both sides, its start wins.
    if (wanted.x < visible.x) origin.x = wanted.x;
    else if (wanted.maxX() > visible.maxX()) origin.x = wanted.maxX() - visible.width;
    if (wanted.y < visible.y) origin.y = wanted.y;
    else if (wanted.maxY() > visible.maxY()) origin.y = wanted.maxY() - visible.height;
    // Already in view: returning here also leaves a running motion alone, which `move` would stop.
    if (origin == Point{visible.x, visible.y}) return;
    move(zoom_, {origin.x + visible.width / 2, origin.y + visible.height / 2}, kRevealMotion);
}

}  // namespace vesk

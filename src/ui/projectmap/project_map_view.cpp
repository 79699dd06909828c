#include "ui/projectmap/project_map_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <locale>
#include <sstream>
#include <tuple>
#include <utility>

#include <glibmm/main.h>
#include <pango/pangocairo.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>
#include <gdkmm/texture.h>

#include "core/commands/vesk_command.h"
#include "core/projectmap/project_card.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "core/wording/path_format.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/fade.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/seal_view.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projectmap/map_lights.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"
#include "ui/design/after_frame.h"
#include "core/base/next_turn.h"

namespace vesk {

namespace {

double monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

std::string escaped(const std::string& text) { return Glib::Markup::escape_text(text); }

// The name with its find marks in bold ink over a faint ink ground; marks are byte ranges of the name.
std::string markedName(const std::string& name, const std::vector<MapSearch::Range>& marks, const VeskRGBA& ink) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", static_cast<int>(std::lround(ink.red * 255)),
                  static_cast<int>(std::lround(ink.green * 255)), static_cast<int>(std::lround(ink.blue * 255)));
    std::string open = std::string("<span weight=\"bold\" foreground=\"") + colour + "\" background=\"" + colour + "\" bgalpha=\"9%\">";
    std::string out;
    std::size_t at = 0;
    for (const auto& mark : marks) {
        if (mark.location < at || mark.end() > name.size()) continue;
        out += escaped(name.substr(at, mark.location - at));
        out += open + escaped(name.substr(mark.location, mark.length)) + "</span>";
        at = mark.end();
    }
    return out + escaped(name.substr(at));
}

// "1,234 more in the list", grouped as the user's locale groups digits.
std::string moreInTheList(int count) {
    std::ostringstream text;
    try {
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
    }
    text << count;
    return text.str() + " more in the list";
}

std::string staticStyles();

// Shadows of the nodes' plates follow the wall and the appearance.
std::string nodeStyles() {
    VeskAppearance look = DesignSystem::shared().appearance();
    std::string e1 = vesk_elevation::css(VeskElevation::e1, look), e3 = vesk_elevation::css(VeskElevation::e3, look);
    auto with = [](const std::string& first, const std::string& rest) { return rest == "none" ? first : first + ", " + rest; };
    bool linen = look.wall == VeskWall::linen;
    std::string under = look.dark ? "rgba(0,0,0,0.5)" : linen ? "rgba(110,72,20,0.18)" : "rgba(15,26,45,0.18)";
    std::string lifted = linen ? "rgba(110,72,20,0.16)" : "rgba(15,26,45,0.16)";
    std::string litPlate = "0 6px 8px -6px " + under;
    std::string out;
    auto rule = [&out](const std::string& selector, const std::string& body) { out += selector + " { " + body + " }\n"; };
    rule(".vesk-map-node", "padding: 0 10px 0 6px; min-height: 0; min-width: 0; border-radius: 9px; background: @vesk_paperRaised; "
                           "color: @vesk_ink; border: none; box-shadow: " + e1 + "; outline: none;");
    rule(".vesk-map-node.lit", "padding: 0 12px 0 10px; border-radius: 12px; box-shadow: " + with(litPlate, e1) + ";");
    rule(".vesk-map-node.label", "background: transparent; box-shadow: none; border-radius: 8px; padding: 0; color: @vesk_mapLabel;");
    rule(".vesk-map-node.label:not(.near):hover, .vesk-map-node.label.match",
         "background: @vesk_paperRaised; padding: 0 9px 0 7px; min-height: 24px; color: @vesk_ink; transform: translateX(-7px); "
         "box-shadow: " + with("inset 0 0 0 0.5px @vesk_line2", e1) + ";");
    rule(".vesk-map-node.label.compact:not(:hover):not(.match) .name", "opacity: 0;");
    rule(".vesk-map-node.match:not(.label)", "box-shadow: " + with("inset 0 0 0 0.5px @vesk_line2", e1) + ";");
    rule(".vesk-map-node.route-alternate", "box-shadow: " + with("0 0 0 1px alpha(@vesk_brass, 0.6)", e1) + ";");
    rule(".vesk-map-node.route-best", "box-shadow: 0 0 0 1.5px @vesk_brass, 0 0 6px 6px alpha(@vesk_brass, 0.13), 0 12px 13px " + lifted + ";");
    rule(".vesk-map-node.lifted", "box-shadow: " + e3 + ";");
    rule(".vesk-map-node.focused", "outline: 2px solid @vesk_focus; outline-offset: 2px;");
    out += css::sized(".vesk-map-node .name", 13, " font-family: serif; font-weight: 600;");
    out += css::sized(".vesk-map-node.lit .name", 14, " font-family: serif; font-weight: 600;");
    out += css::sized(".vesk-map-node.label .name", 11.5, " font-family: sans-serif; font-weight: 400;");
    out += css::sized(".vesk-map-node.label:not(.near):hover .name, .vesk-map-node.label.match .name", 12);
    out += css::sized(".vesk-map-node .age", 11, " font-feature-settings: \"tnum\"; color: @vesk_ink3;");
    return out + staticStyles();
}

std::string staticStyles() {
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
GQuark layeredChild() {
    static const GQuark quark = g_quark_from_static_string("vesk-map-layered");
    return quark;
}
void markLayered(Gtk::Widget& widget) { g_object_set_qdata(G_OBJECT(widget.gobj()), layeredChild(), GINT_TO_POINTER(1)); }

// An area's wash: a circle of the frame's half diagonal from its middle, fading out, over the frame.
// The gradient is smooth, so a small texture scaled to the area draws it as the gradient would.
Glib::RefPtr<Gdk::Texture> washTexture(const std::array<VeskColor::Stop, 3>& stops, Size frame) {
    constexpr double kLongSide = 192;
    double scale = kLongSide / std::max({frame.width, frame.height, 1.0});
    int w = std::max(2, static_cast<int>(std::ceil(frame.width * scale))), h = std::max(2, static_cast<int>(std::ceil(frame.height * scale)));
    return Glib::wrap(cairo_shapes::texture(w, h, [&](cairo_t* cairo) {
        cairo_pattern_t* gradient = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, std::hypot(w, h) / 2);
        for (const auto& stop : stops)
            cairo_pattern_add_color_stop_rgba(gradient, stop.location, stop.color.red, stop.color.green, stop.color.blue, stop.color.alpha);
        cairo_set_source(cairo, gradient);
        cairo_paint(cairo);
        cairo_pattern_destroy(gradient);
    }));
}

}  // namespace

namespace {

// Card and lit names are set in the serif face; their frames are measured in it.
double serifWidth(const std::string& text, double size, Pango::Weight weight) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    auto font = vesk_font::system(size, weight, true);
    pango_layout_set_font_description(layout, font.gobj());
    pango_layout_set_text(layout, text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    g_object_unref(layout);
    g_object_unref(context);
    return width / double(PANGO_SCALE);
}

}  // namespace

double ScaledTextMeasure::width(std::string_view text, MapFont font) {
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

// The document: washes drawn, names and nodes as children, scaled by the zoom. The working
// projects' lights are children of `layers`, around this widget, and placed by it.
class MapContent : public Gtk::Widget {
public:
    MapContent(ProjectMapView& view, ProjectMapModel& model, MapActions actions, Gtk::Widget& layers)
        : view_(view), model_(model), actions_(std::move(actions)), layers_(layers) {
        set_parent(layers);
        set_overflow(Gtk::Overflow::HIDDEN);
        gtk_widget_set_cursor_from_name(gobj(), "grab");
        auto later = [this] { sync(); };
        observations_ += model_.scene.observe(later);
        // New nodes may lie in other areas: their reading order is worked out again.
        observations_ += model_.nodes.observe([this] { restack_ = true; });
        observations_ += model_.nodes.observe(later);
        observations_ += model_.activityEvents.observe(later);
        observations_ += model_.drag.observe([this] {
            syncCaption();
            syncLifted();
            relayout();
            queue_draw();
        });
        observations_ += model_.landing.observe([this] { relayout(); });
        observations_ += view_.state_.routePreview.observe(later);
        observations_ += view_.state_.renamingArea.observe(later);
        installDrag();
        installMotion();
        installMapMenu();
        sync();
        children::releaseOnDestroy(*this, [this] { release(); });
    }
    ~MapContent() override { release(); }

    // Lets go of the children and the models; safe to call twice.
    void release() {
        observations_.cut();
        life_.renew();
        moveTick_ = 0;
        moves_.clear();
        lifts_.clear();
        opacities_.clear();
        tilts_.clear();
        removeEscape();
        if (gobj()) context_menu::dropAll(*this);
        hideCard();
        for (auto& [id, button] : nodes_) button->unparent();
        nodes_.clear();
        dressed_.clear();
        parts_.clear();
        for (auto& [id, pair] : lights_) {
            pair.first->unparent();
            pair.second->unparent();
        }
        lights_.clear();
        lightFrames_.clear();
        dropOver();
        for (auto& [id, label] : names_) label->unparent();
        names_.clear();
        for (auto& name : leavingNames_) name.label->unparent();
        leavingNames_.clear();
        nameFades_.clear();
        washFades_.clear();
        if (caption_) caption_->unparent();
        caption_.reset();
        if (justAdded_) justAdded_->unparent();
        justAdded_.reset();
        for (auto& [id, more] : more_) more->unparent();
        more_.clear();
        endRenameField();
    }

    Size document() const {
        const Size& canvas = model_.scene.get().canvas;
        return {canvas.width + MapDocument::leading * 2, canvas.height + MapDocument::top * 2};
    }
    // Where the document starts inside the widget: centred across when narrower than the view, at the top.
    Point offset() const {
        return {std::max(0.0, (get_width() - document().width * view_.zoom_) / 2), 0};
    }
    Point toDocument(double x, double y) const {
        Point o = offset();
        return {(x - o.x) / view_.zoom_, (y - o.y) / view_.zoom_};
    }
    static Point toMap(Point document) { return {document.x - MapDocument::leading, document.y - MapDocument::top}; }

    void setMatches(std::optional<std::map<std::string, MapSearch::Match>> matches, std::optional<std::string> current) {
        matches_ = std::move(matches);
        current_ = std::move(current);
        sync();
    }
    void setFocus(std::optional<std::string> project, std::optional<std::string> area) {
        focusedProject_ = std::move(project);
        focusedArea_ = std::move(area);
        sync();
    }
    // A node on its way to a new place: from where it was drawn, with its animation and delay.
    struct Move {
        Rect from, to;
        double start = 0, delay = 0;
        VeskAnimation animation;
        bool done(double now) const { return now - start - delay >= animation.settlingTime(); }
        Rect at(double now) const {
            double p = animation.progress(std::max(0.0, now - start - delay));
            return {from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p, to.width, to.height};
        }
    };

    // Where a node is drawn now. A new place is reached by a spring: springing back after a refused
    // drop, in a wave out of each area's middle while a new arrangement is applied, else landing.
    // The dragged node and reduced motion move at once.
    Rect moved(const std::string& id, Rect target, bool dragged, const MapScene& scene) {
        double now = monotonicSeconds();
        auto last = targets_.find(id);
        bool changed = last != targets_.end() && last->second != target;
        targets_[id] = target;
        if (dragged || DesignSystem::shared().reduceMotion()) {
            moves_.erase(id);
        } else if (changed) {
            Rect from = drawn_.contains(id) ? drawn_.at(id) : target;
            Move move{from, target, now, 0, VeskMotion::land};
            if (model_.returning.get() == id) {
                move.animation = VeskAnimation{VeskAnimation::Curve::spring, 0, 0.35, 0.85};
            } else if (arranging_) {
                move.animation = VeskMotion::tidy;
                move.delay = tidyDelay(id, target, scene);
            }
            moves_[id] = move;
            watchMoves();
        }
        Rect drawn = target;
        if (auto move = moves_.find(id); move != moves_.end()) {
            if (move->second.done(now)) moves_.erase(move);
            else drawn = move->second.at(now);
        }
        drawn_[id] = drawn;
        return drawn;
    }
    // 8 ms per 24 points from the middle of the node's area, at most 0.24 s.
    double tidyDelay(const std::string& id, const Rect& target, const MapScene& scene) const {
        Rect frame{0, 0, scene.canvas.width, scene.canvas.height};
        const auto& all = model_.nodes.get();
        auto node = all.find(id);
        if (node != all.end() && node->second.areaID) {
            for (const auto& area : scene.areas)
                if (area.id == *node->second.areaID) frame = area.frame;
        }
        double d = std::hypot(target.midX() - frame.midX(), target.midY() - frame.midY());
        return std::min(std::round(d / 24) * 0.008, 0.24);
    }
    // The route's best project rises 2 points on its own spring (1 is risen); at once under reduced motion.
    double lift(const std::string& id, double now) {
        bool best = isLiftedBest(id);
        auto found = lifts_.find(id);
        if (found == lifts_.end()) {
            if (!best) return 0;
            found = lifts_.emplace(id, VeskFade(0)).first;
        }
        VeskFade& fade = found->second;
        fade.set(best ? 1 : 0, DesignSystem::shared().reduceMotion() ? std::nullopt : std::optional(VeskMotion::lift), now);
        double level = fade.level(now);
        if (fade.moving(now)) watchMoves();
        else if (!best) lifts_.erase(found);
        return level;
    }
    // Node opacity eases to each new value: quickly while finding, else with the swap; at once under reduced motion.
    void fade(const std::string& id, Gtk::Widget& button, double opacity) {
        double now = monotonicSeconds();
        auto [found, fresh] = opacities_.try_emplace(id, VeskFade(opacity));
        std::optional<VeskAnimation> animation;
        if (!DesignSystem::shared().reduceMotion())
            animation = matches_ ? VeskAnimation{VeskAnimation::Curve::easeOut, 0.15} : VeskMotion::swap;
        found->second.set(opacity, animation, now);
        button.set_opacity(found->second.level(now));
        if (found->second.moving(now)) watchMoves();
    }
    bool fading(double now) const {
        return std::any_of(opacities_.begin(), opacities_.end(), [now](const auto& each) { return each.second.moving(now); });
    }
    bool tilting(double now) const {
        return std::any_of(tilts_.begin(), tilts_.end(), [now](const auto& each) { return each.second.moving(now); });
    }
    bool lifting(double now) const {
        return std::any_of(lifts_.begin(), lifts_.end(), [now](const auto& each) { return each.second.moving(now); });
    }
    // Frames while nodes move, lift or fade.
    void watchMoves() {
        if (moveTick_) return;
        auto alive = life_.watch();
        moveTick_ = add_tick_callback([this, alive](const Glib::RefPtr<Gdk::FrameClock>&) {
            if (alive.isOver()) return false;
            double now = monotonicSeconds();
            bool washed = washing(now);
            bool busy = !moves_.empty() || lifting(now) || fading(now) || tilting(now) || washed;
            for (auto& [id, opacity] : opacities_)
                if (auto node = nodes_.find(id); node != nodes_.end()) node->second->set_opacity(opacity.level(now));
            for (auto& [id, fade] : nameFades_)
                if (auto name = names_.find(id); name != names_.end()) name->second->set_opacity(std::clamp(fade.level(now), 0.0, 1.0));
            for (auto& name : leavingNames_) name.label->set_opacity(std::clamp(name.fade.level(now), 0.0, 1.0));
            dropFaded(now);
            relayout();
            if (washed || settling_) queue_draw();
            // One more frame puts what just came to rest at its last place.
            if (busy || settling_) {
                settling_ = busy;
                return true;
            }
            moveTick_ = 0;
            settled();
            return false;
        });
    }

public:
    void setArranging(bool arranging) { arranging_ = arranging; }
    // Frames run until what moved, rose or faded is drawn at rest.
    bool moving() const { return moveTick_ != 0 || !moves_.empty(); }

    // The dragged node takes the lifted plate; the one let go loses it.
    void syncLifted() {
        const auto& drag = model_.drag.get();
        std::optional<std::string> lifted = drag ? std::optional(drag->id) : std::nullopt;
        if (lifted == liftedID_) return;
        std::optional<std::string> before = std::exchange(liftedID_, lifted);
        Date now = vesk::now();
        for (const auto& id : {before, lifted, focusedProject_}) {
            if (!id || !nodes_.contains(*id) || !model_.nodes.get().contains(*id)) continue;
            dress(*nodes_.at(*id), model_.nodes.get().at(*id), now, VeskWindowRoot::appearanceOf(*this));
        }
    }
    // A zoom across 0.75 shows labels as dots or names.
    // Above 140 % labels show only their find marks.
    void zoomChanged() {
        bool compact = view_.zoom_ < 0.75, near = view_.zoom_ > 1.4;
        if (compact == compact_ && near == near_) return;
        compact_ = compact;
        near_ = near;
        sync();
    }
    Gtk::Widget* node(const std::string& id) const {
        auto found = nodes_.find(id);
        return found == nodes_.end() ? nullptr : found->second.get();
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        Size doc = document();
        double length = orientation == Gtk::Orientation::HORIZONTAL ? doc.width : doc.height;
        minimum = natural = static_cast<int>(std::ceil(length * view_.zoom_));
        minimumBaseline = naturalBaseline = -1;
    }

    // A child at a document rectangle, scaled by the zoom; at least its own size.
    // The field, then 12 points on, the member count centred on its line.
    void placeRenameField(const Rect& frame) const {
        int fieldWidth = 0, countHeight = 0, ignored = 0;
        renameField_->measure(Gtk::Orientation::HORIZONTAL, -1, ignored, fieldWidth, ignored, ignored);
        renameCount_->measure(Gtk::Orientation::VERTICAL, -1, ignored, countHeight, ignored, ignored);
        place(*renameField_, {frame.x, frame.y + 3, 80, 28});
        place(*renameCount_, {frame.x + fieldWidth + 12, frame.y + 3 + (28 - countHeight) / 2.0, 0, 0});
    }

    // Optionally scaled by `scale` and turned by `degrees` about the child's middle.
    void place(Gtk::Widget& child, Rect rect, double scale = 1, double degrees = 0) const {
        Point o = offset();
        double zoom = view_.zoom_;
        int w = 0, h = 0, ignored = 0;
        child.measure(Gtk::Orientation::HORIZONTAL, -1, w, ignored, ignored, ignored);
        child.measure(Gtk::Orientation::VERTICAL, -1, h, ignored, ignored, ignored);
        w = std::max(w, static_cast<int>(rect.width));
        h = std::max(h, static_cast<int>(rect.height));
        graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(o.x + (rect.x + MapDocument::leading) * zoom),
                                                  static_cast<float>(o.y + (rect.y + MapDocument::top) * zoom));
        auto* transform = gsk_transform_scale(gsk_transform_translate(nullptr, &at), static_cast<float>(zoom), static_cast<float>(zoom));
        if (scale != 1 || degrees != 0) {
            graphene_point_t middle = GRAPHENE_POINT_INIT(w / 2.0f, h / 2.0f), back = GRAPHENE_POINT_INIT(-w / 2.0f, -h / 2.0f);
            transform = gsk_transform_translate(transform, &middle);
            transform = gsk_transform_rotate(transform, static_cast<float>(degrees));
            transform = gsk_transform_scale(transform, static_cast<float>(scale), static_cast<float>(scale));
            transform = gsk_transform_translate(transform, &back);
        }
        gtk_widget_allocate(child.gobj(), w, h, -1, transform);
    }
    // Lit and card nodes keep a readable size on a map zoomed out below 85 %.
    double readableScale(const std::string& id) const {
        const auto& all = model_.nodes.get();
        auto node = all.find(id);
        if (node == all.end() || node->second.tier == MapTier::label) return 1;
        double zoom = view_.zoom_;
        if (zoom >= 0.85) return 1;
        return zoom < 0.5 ? 1.4 : std::min(0.85 / zoom, 1.4);
    }
    // A label carried as a card is as wide as its name and age need on a card.
    double carriedWidth(const std::string& id) const {
        const auto& all = model_.nodes.get();
        auto node = all.find(id);
        if (node == all.end() || node->second.tier != MapTier::label) return 0;
        ScaledTextMeasure measure;
        return std::round(measure.width(node->second.name, MapFont::cardName) + 31 + 7 + measure.width(node->second.age, MapFont::small) + 10);
    }
    // The carried node tilts and grows a little (1 is carried), eased as it is picked up and let go.
    double tilt(const std::string& id, bool dragged, double now) {
        auto found = tilts_.find(id);
        if (found == tilts_.end()) {
            if (!dragged) return 0;
            found = tilts_.emplace(id, VeskFade(0)).first;
        }
        VeskFade& fade = found->second;
        fade.set(dragged ? 1 : 0, DesignSystem::shared().reduceMotion() ? std::nullopt
                                  : std::optional(dragged ? VeskMotion::lift : VeskMotion::land), now);
        double level = fade.level(now);
        if (fade.moving(now)) watchMoves();
        else if (!dragged) tilts_.erase(found);
        return level;
    }

    void size_allocate_vfunc(int, int, int) override {
        double zoom = view_.zoom_;
        const MapScene& scene = model_.scene.get();
        const auto& drag = model_.drag.get();
        const auto& landing = model_.landing.get();
        lightFrames_.clear();
        double now = monotonicSeconds();
        for (auto& [id, button] : nodes_) {
            auto found = scene.rects.find(id);
            if (found == scene.rects.end()) continue;
            bool dragged = drag && drag->id == id;
            Rect rect = dragged ? drag->current() : landing && landing->id == id ? landing->rect : found->second;
            if (dragged) rect.width = std::max(rect.width, carriedWidth(id));
            rect = moved(id, rect, dragged, scene);
            Rect lifted = rect.offsetBy(0, -2 * lift(id, now));
            double carried = DesignSystem::shared().reduceMotion() ? 0 : tilt(id, dragged, now);
            double scale = dragged ? 1 : readableScale(id);
            place(*button, lifted, scale * (1 + 0.03 * carried), -1.2 * carried);
            if (lights_.contains(id)) lightFrames_[id] = {MapLight::frame(rect), MapLight::frame(lifted)};
        }
        if (caption_ && caption_->get_visible() && drag) {
            int w = 0, ignored = 0;
            caption_->measure(Gtk::Orientation::HORIZONTAL, -1, ignored, w, ignored, ignored);
            place(*caption_, {drag->pointer.x + 20 - w / zoom, drag->pointer.y + 24, 0, 0});
        }
        for (const auto& name : leavingNames_) place(*name.label, name.box);
        if (justAdded_ && scene.justAdded) place(*justAdded_, {scene.justAdded->x + 6, scene.justAdded->y + 2, 0, 0});
        for (const auto& area : scene.areas) {
            auto found = names_.find(area.id);
            if (found != names_.end()) {
                Rect box = ProjectMapLayout::nameBox(area.frame, area.nameWidth);
                place(*found->second, box);
                nameBoxes_[area.id] = box;
            }
            if (renameField_ && renamingID_ == area.id) placeRenameField(area.frame);
            if (auto more = more_.find(area.id); more != more_.end() && more->second)
                place(*more->second, {area.frame.x + 10, area.frame.maxY() - 22, 0, 0});
        }
    }

    // Drawn once into a texture around what the view shows, so a pan draws the texture; while the
    // zoom, a node or a drag moves, the content is drawn as it is.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        cachedRegion_.reset();
        GtkNative* native = gtk_widget_get_native(gobj());
        GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
        std::optional<graphene_rect_t> region = renderer ? cacheRegion() : std::nullopt;
        // Only what the view can show is drawn: a texture's region, or while nodes move (each
        // frame draws again) what the view shows now; a pan past it draws again.
        drawnRegion_ = region ? region : movingRegion();
        if (!region) {
            draw(snapshot);
            return;
        }
        auto aside = Gtk::Snapshot::create();
        draw(aside);
        GskRenderNode* node = gtk_snapshot_to_node(aside->gobj());
        if (!node) return;
        auto scale = static_cast<float>(get_scale_factor());
        GskTransform* scaling = gsk_transform_scale(nullptr, scale, scale);  // none at scale 1
        GskRenderNode* scaled = scaling ? gsk_transform_node_new(node, scaling) : gsk_render_node_ref(node);
        gsk_transform_unref(scaling);
        graphene_rect_t pixels;
        graphene_rect_scale(&*region, scale, scale, &pixels);
        GdkTexture* texture = gsk_renderer_render_texture(renderer, scaled, &pixels);
        gsk_render_node_unref(scaled);
        if (!texture) {  // a renderer that cannot draw aside: the content as it is
            gtk_snapshot_append_node(snapshot->gobj(), node);
            gsk_render_node_unref(node);
            return;
        }
        gsk_render_node_unref(node);
        gtk_snapshot_append_texture(snapshot->gobj(), texture, &*region);
        g_object_unref(texture);
        cachedRegion_ = region;
    }

public:
    // A pan beyond the drawn texture draws the content again.
    void viewportMoved() {
        if (!drawnRegion_) return;
        graphene_rect_t shown = this->shown();
        if (!graphene_rect_contains_rect(&*drawnRegion_, &shown)) queue_draw();
    }
    // Once the zoom or the nodes are still, the content drawn as it was goes into a texture.
    void settled() {
        if (!cachedRegion_) queue_draw();
    }

private:
    static constexpr double kCacheMargin = 256;  // points around what the view shows
    static constexpr float kMovingMargin = 32;   // points around it while nodes move
    static constexpr float kShadowReach = 40;    // points a node's shadow, lift or glow reaches
    static constexpr float kCacheSide = 4096;     // pixels, at most
    static constexpr std::size_t kStoneWash = 3;  // of the six washes

    // What the view shows of this widget, in its points.
    graphene_rect_t shown() const {
        auto h = view_.get_hadjustment(), v = view_.get_vadjustment();
        double width = h->get_page_size() > 0 ? h->get_page_size() : view_.get_width();
        double height = v->get_page_size() > 0 ? v->get_page_size() : view_.get_height();
        graphene_rect_t visible = GRAPHENE_RECT_INIT(static_cast<float>(h->get_value()), static_cast<float>(v->get_value()),
                                                     static_cast<float>(width), static_cast<float>(height));
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
        graphene_rect_t out;
        graphene_rect_intersection(&visible, &bounds, &out);
        return out;
    }
    // While only nodes move, what the view shows and a little more, in whole points; the whole
    // content while the view moves or a node is carried.
    std::optional<graphene_rect_t> movingRegion() const {
        if (!moving() || view_.viewMoving() || model_.drag.get()) return std::nullopt;
        graphene_rect_t around = shown();
        graphene_rect_inset(&around, -kMovingMargin, -kMovingMargin);
        graphene_rect_round_extents(&around, &around);
        return around;
    }
    // Whether a child drawn with its shadow meets the region drawn.
    bool inDrawnRegion(Gtk::Widget& child) const {
        if (!drawnRegion_) return true;
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(child.gobj(), const_cast<MapContent*>(this)->gobj(), &bounds)) return true;
        graphene_rect_inset(&bounds, -kShadowReach, -kShadowReach);
        return graphene_rect_intersection(&bounds, &*drawnRegion_, nullptr);
    }
    // The texture's part of this widget: what the view shows and a margin, in whole points.
    std::optional<graphene_rect_t> cacheRegion() const {
        if (view_.viewMoving() || moving() || model_.drag.get()) return std::nullopt;
        graphene_rect_t around = shown(), bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
        graphene_rect_inset(&around, -static_cast<float>(kCacheMargin), -static_cast<float>(kCacheMargin));
        graphene_rect_round_extents(&around, &around);
        graphene_rect_t region;
        if (!graphene_rect_intersection(&around, &bounds, &region)) return std::nullopt;
        float scale = static_cast<float>(get_scale_factor());
        if (region.size.width * scale > kCacheSide || region.size.height * scale > kCacheSide) return std::nullopt;
        return region;
    }

    void draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
        Point o = offset();
        double zoom = view_.zoom_;
        VeskAppearance appearance = VeskWindowRoot::appearanceOf(*this);
        const MapScene& scene = model_.scene.get();
        // Document rectangles in widget points.
        auto place = [&](const Rect& r) {
            return GRAPHENE_RECT_INIT(static_cast<float>(o.x + (r.x + MapDocument::leading) * zoom),
                                      static_cast<float>(o.y + (r.y + MapDocument::top) * zoom),
                                      static_cast<float>(r.width * zoom), static_cast<float>(r.height * zoom));
        };
        // Washes are drawn once per wash, appearance and area size, and kept while drawn.
        const auto& washes = VeskColor::washes();
        std::map<WashKey, Glib::RefPtr<Gdk::Texture>> kept;
        auto drawWash = [&](std::size_t index, const Rect& rect, double opacity) {
            WashKey key{index, appearance.dark, rect.width, rect.height};
            auto& texture = kept[key];
            if (!texture) {
                auto found = washTextures_.find(key);
                auto stops = VeskColor::washStops(washes[index], appearance.dark);
                texture = found != washTextures_.end() ? found->second : washTexture(stops, {rect.width, rect.height});
            }
            graphene_rect_t bounds = place(rect);
            if (drawnRegion_ && !graphene_rect_intersection(&bounds, &*drawnRegion_, nullptr)) return;
            if (opacity < 1) gtk_snapshot_push_opacity(snapshot->gobj(), opacity);
            gtk_snapshot_append_texture(snapshot->gobj(), texture->gobj(), &bounds);
            if (opacity < 1) gtk_snapshot_pop(snapshot->gobj());
        };
        // The field first, then the areas in scene order, then those fading out.
        double now = monotonicSeconds();
        auto drawFaded = [&](const WashFade& wash) {
            double opacity = std::clamp(wash.fade.level(now), 0.0, 1.0);
            if (opacity > 0.002) drawWash(wash.index, wash.rect, opacity);
        };
        if (auto field = washFades_.find(kFieldWash); field != washFades_.end()) drawFaded(field->second);
        for (const auto& area : scene.areas)
            if (auto found = washFades_.find(area.id); found != washFades_.end() && !found->second.leaving) drawFaded(found->second);
        for (const auto& [id, wash] : washFades_)
            if (wash.leaving && id != kFieldWash) drawFaded(wash);
        washTextures_ = std::move(kept);
        if (const auto& drag = model_.drag.get()) drawDragLayer(snapshot, *drag, scene, appearance, place);
        Layers order = layers();
        if (GskRenderNode* node = drawZoomed(order.content, order.dots, order.labelsEnd, appearance.dark)) {
            gtk_snapshot_append_node(snapshot->gobj(), node);
            gsk_render_node_unref(node);
        }
        // What draws over the lamps is drawn aside, for the layers to lay over them.
        dropOver();
        for (std::size_t i = 0; i < order.over.size(); ++i)
            if (GskRenderNode* node = drawZoomed({order.over[i]}, {order.overDots[i]}, 0, appearance.dark)) over_.push_back(node);
    }
    // Under the nodes while a project is carried: the dashed hole it came from, the target area's
    // highlight and the rounded slot it would land in.
    template <typename Place>
    void drawDragLayer(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const MapDrag& drag, const MapScene& scene,
                       const VeskAppearance& appearance, const Place& place) const {
        double zoom = view_.zoom_;
        VeskRGBA ink = VeskColor{VeskColor::Token::ink}.resolved(appearance);
        auto outline = [&](const Rect& rect, double radius, double inkAlpha, double width, double on, double off,
                           std::optional<VeskRGBA> fill) {
            graphene_rect_t bounds = place(rect);
            auto cairo = snapshot->append_cairo(&bounds);
            cairo_t* c = cairo->cobj();
            double inset = width * zoom / 2;
            cairo_shapes::roundedRect(c, bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                                      bounds.size.height - 2 * inset, radius * zoom);
            if (fill) {
                cairo_shapes::setSource(c, *fill);
                cairo_fill_preserve(c);
            }
            cairo_shapes::setSource(c, ink, inkAlpha);
            cairo_set_line_width(c, width * zoom);
            double dashes[] = {on * zoom, off * zoom};
            cairo_set_dash(c, dashes, 2, 0);
            cairo_stroke(c);
        };
        outline(drag.origin, 10, 0.3, 1, 4, 3, std::nullopt);
        if (!drag.targetArea) return;
        auto target = std::find_if(scene.areas.begin(), scene.areas.end(), [&](const auto& a) { return a.id == *drag.targetArea; });
        if (target == scene.areas.end()) return;
        const auto& washes = VeskColor::washes();
        VeskColor wash = washes[static_cast<std::size_t>(std::max<std::int64_t>(target->washIndex, 0)) % washes.size()];
        wash.alpha *= 0.08;
        const Rect& f = target->frame;
        outline({f.x - 6, f.y - 4, f.width + 10, f.height - 2}, 28, 0.28, 1.5, 5, 4, wash.resolved(appearance));
        if (drag.slot) {
            VeskRGBA faint = ink;
            faint.alpha *= 0.035;
            outline(*drag.slot, 10, 0.36, 1.5, 5, 4, faint);
        }
    }
    // Children under one zoom, each only moved: the renderer keeps one transform for all of them and
    // draws their text and dots in few batches. The dots of the children before `labelsEnd` go over
    // them all at once, the others' over their own child.
    GskRenderNode* drawZoomed(const std::vector<Gtk::Widget*>& children, const std::vector<const PigmentDot*>& dots, std::size_t labelsEnd,
                              bool dark) {
        double zoom = view_.zoom_, pixels = get_scale_factor() * zoom;
        GtkSnapshot* zoomed = gtk_snapshot_new();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i == labelsEnd) dots_.draw(zoomed, dark, pixels);
            if (!inDrawnRegion(*children[i])) continue;
            snapshotZoomed(*children[i], zoomed);
            addDot(dots[i], *children[i]);
            if (i >= labelsEnd) dots_.draw(zoomed, dark, pixels);
        }
        dots_.draw(zoomed, dark, pixels);
        GskRenderNode* drawn = gtk_snapshot_free_to_node(zoomed);
        GskTransform* scaling = gsk_transform_scale(nullptr, static_cast<float>(zoom), static_cast<float>(zoom));
        if (!drawn || !scaling) return drawn;
        GskRenderNode* node = gsk_transform_node_new(drawn, scaling);
        gsk_transform_unref(scaling);
        gsk_render_node_unref(drawn);
        return node;
    }
    // A child placed at a move and the zoom, drawn into a snapshot already under the zoom: only moved.
    void snapshotZoomed(Gtk::Widget& child, GtkSnapshot* snapshot) {
        GtkSnapshot* aside = gtk_snapshot_new();
        gtk_widget_snapshot_child(gobj(), child.gobj(), aside);
        GskRenderNode* node = gtk_snapshot_free_to_node(aside);
        if (!node) return;
        auto zoom = static_cast<float>(view_.zoom_);
        float sx = 1, sy = 1, dx = 0, dy = 0;
        GskTransform* transform = gsk_render_node_get_node_type(node) == GSK_TRANSFORM_NODE ? gsk_transform_node_get_transform(node) : nullptr;
        // Only a child merely scaled and moved is redrawn without its transform; a turned one keeps it.
        bool affine = transform && gsk_transform_get_category(transform) >= GSK_TRANSFORM_CATEGORY_2D_AFFINE;
        if (affine) gsk_transform_to_affine(transform, &sx, &sy, &dx, &dy);
        gtk_snapshot_save(snapshot);
        if (affine && std::abs(sx - zoom) < 1e-5f && std::abs(sy - zoom) < 1e-5f) {
            graphene_point_t by = GRAPHENE_POINT_INIT(dx / zoom, dy / zoom);
            gtk_snapshot_translate(snapshot, &by);
            gtk_snapshot_append_node(snapshot, gsk_transform_node_get_child(node));
        } else {
            gtk_snapshot_scale(snapshot, 1 / zoom, 1 / zoom);
            gtk_snapshot_append_node(snapshot, node);
        }
        gtk_snapshot_restore(snapshot);
        gsk_render_node_unref(node);
    }
    // A drawn label's dot, where it lies under the zoom, with its node's opacity.
    void addDot(const PigmentDot* dot, const Gtk::Widget& node) {
        if (!dot || !gtk_widget_is_drawable(const_cast<Gtk::Widget&>(node).gobj())) return;
        graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), at = zero;
        if (!gtk_widget_compute_point(const_cast<PigmentDot*>(dot)->gobj(), gobj(), &zero, &at)) return;
        auto zoom = static_cast<float>(view_.zoom_);
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(at.x / zoom, at.y / zoom, static_cast<float>(dot->get_width()), static_cast<float>(dot->get_height()));
        dots_.add(*dot, bounds, node.get_opacity());
    }

public:
    // Children by stacking level, in child order within a level: pools, names and links at 0,
    // labels 1, cards 2, hovered or matched nodes 2.5, lit nodes 3, lamps 4, the move caption 11.5
    // and the dragged node 12 on top. Pools and lamps are the layers' children; what lies over the
    // lamps is drawn by the layers from this widget's nodes.
    struct Layers {
        std::vector<Gtk::Widget*> pools, content, lamps, over;
        // Each content and over child's label dot, if it has one; content from `labelsEnd` lies over labels.
        std::vector<const PigmentDot*> dots, overDots;
        std::size_t labelsEnd = 0;
    };
    Layers layers() const {
        Layers out;
        struct Layered {
            double level;
            Gtk::Widget* child;
            const PigmentDot* dot;
        };
        std::vector<Layered> layered;
        layered.reserve(nodes_.size() + names_.size() + 4);
        // Nodes are marked when made; only the few other children are wrapped.
        for (GtkWidget* child = gtk_widget_get_first_child(const_cast<MapContent*>(this)->gobj()); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (g_object_get_qdata(G_OBJECT(child), layeredChild())) continue;
            Gtk::Widget* other = Glib::wrap(child);
            layered.push_back({other == caption_.get() ? 11.5 : 0, other, nullptr});
        }
        for (const auto& [id, button] : nodes_) {
            auto parts = parts_.find(id);
            layered.push_back({stackingLevel(id, *button), button.get(), parts != parts_.end() ? parts->second.dot : nullptr});
        }
        std::stable_sort(layered.begin(), layered.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
        for (const auto& [level, child, dot] : layered) {
            bool over = level > 4;
            (over ? out.over : out.content).push_back(child);
            (over ? out.overDots : out.dots).push_back(dot);
            if (level <= 1) out.labelsEnd = out.content.size();
        }
        for (const auto& [id, pair] : lights_) {
            out.pools.push_back(pair.first.get());
            out.lamps.push_back(pair.second.get());
        }
        return out;
    }
    std::vector<Gtk::Widget*> drawingOrder() const {
        Layers order = layers();
        std::vector<Gtk::Widget*> all;
        for (const auto* part : {&order.pools, &order.content, &order.lamps, &order.over}) all.insert(all.end(), part->begin(), part->end());
        return all;
    }
    const auto& lights() const { return lights_; }
    std::optional<double> washLevel(const std::string& areaID) const {
        auto found = washFades_.find(areaID);
        if (found == washFades_.end()) return std::nullopt;
        return std::clamp(found->second.fade.level(monotonicSeconds()), 0.0, 1.0);
    }
    // The nodes of what lies over the lamps, as this widget last drew them.
    const std::vector<GskRenderNode*>& over() const { return over_; }
    // The lights at their nodes' places; called as the layers are allocated, after this widget.
    void placeLights() {
        for (const auto& [id, frames] : lightFrames_) {
            auto light = lights_.find(id);
            if (light == lights_.end()) continue;
            place(*light->second.first, frames.first);
            place(*light->second.second, frames.second);
        }
    }

private:
    void dropOver() {
        for (GskRenderNode* node : over_) gsk_render_node_unref(node);
        over_.clear();
    }
    // New places for the children and the lights around them.
    void relayout() {
        queue_allocate();
        layers_.queue_allocate();
    }

    // Children follow the scene: one heading per area, one button per placed node, in reading order.
    void sync() {
        const MapScene& scene = model_.scene.get();
        const auto& all = model_.nodes.get();
        std::optional<std::string> cardGone;
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            if (scene.rects.contains(it->first) && all.contains(it->first)) {
                ++it;
                continue;
            }
            // The card is parented to the node: it closes first.
            if (cardID_ == it->first) {
                cardGone = cardID_;
                hideCard();
            }
            it->second->unparent();
            dressed_.erase(it->first);
            parts_.erase(it->first);
            targets_.erase(it->first);
            drawn_.erase(it->first);
            moves_.erase(it->first);
            lifts_.erase(it->first);
            opacities_.erase(it->first);
            tilts_.erase(it->first);
            it = nodes_.erase(it);
            restack_ = true;
        }
        std::set<std::string> areaIDs;
        for (const auto& area : scene.areas) areaIDs.insert(area.id);
        for (auto it = names_.begin(); it != names_.end();) {
            if (areaIDs.contains(it->first)) {
                ++it;
                continue;
            }
            nameLeaves(it->first, it->second);
            it = names_.erase(it);
            restack_ = true;
        }
        for (const auto& area : scene.areas) {
            auto& label = names_[area.id];
            bool fresh = !label;
            if (!label) {
                restack_ = true;
                // A heading: the role can only be given at construction.
                label = Glib::wrap(GTK_BOX(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, "spacing", 7, nullptr)));
                label->add_css_class("vesk-map-area-name");
                auto* title = Gtk::make_managed<Gtk::Label>();
                title->add_css_class("title");
                title->set_valign(Gtk::Align::BASELINE);
                label->append(*title);
                auto* count = Gtk::make_managed<CountingLabel>(CountingLabelLook{11, Pango::Weight::NORMAL, VeskColor::Token::ink3, 22});
                count->set_valign(Gtk::Align::CENTER);
                label->append(*count);
                label->set_tooltip_text("Double-click to rename");
                label->set_parent(*this);
                watchName(*label, area.id);
            }
            auto* title = dynamic_cast<Gtk::Label*>(label->get_first_child());
            auto* count = dynamic_cast<CountingLabel*>(title->get_next_sibling());
            title->set_text(area.name);
            // The member count rolls to its new value.
            std::string counted = std::to_string(area.count);
            if (count->text() != counted) {
                bool first = count->text().empty();
                bool down = !first && std::stoi(count->text()) > area.count;
                count->set(counted, 60, !first, down);
            }
            accessibility::label(*label, area.name + ", area, " + std::to_string(area.count) +
                                             (area.count == 1 ? " project" : " projects"));
            if (focusedArea_ == area.id) label->add_css_class("focused");
            else label->remove_css_class("focused");
            fadeName(area.id, *label, matches_ && !areaMatches(area.id) ? 0.6 : 1, fresh);
        }
        if (!scene.areas.empty()) namesShown_ = true;
        syncWashes(scene);
        syncRename(scene);
        syncMore(scene);
        syncJustAdded(scene);
        Date now = vesk::now();
        VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
        for (const auto& [id, rect] : scene.rects) {
            auto found = all.find(id);
            if (found == all.end()) continue;
            const ProjectNode& node = found->second;
            auto& button = nodes_[id];
            if (!button) {
                button = makeNode(id);
                restack_ = true;
            }
            dress(*button, node, now, look);
        }
        syncLights(scene);
        restack(scene, all);
        // A new size of the document needs a new measure; new places only a new allocation.
        if (document() != measuredDocument_) {
            measuredDocument_ = document();
            queue_resize();
        } else {
            relayout();
        }
        queue_draw();
        if (cardGone && actions_.cardDismissed) actions_.cardDismissed(*cardGone);
    }

    // Children in reading order; worked out again only when the order, the areas or the children changed.
    void restack(const MapScene& scene, const std::map<std::string, ProjectNode>& all) {
        std::vector<std::string> areas;
        areas.reserve(scene.areas.size());
        for (const auto& area : scene.areas) areas.push_back(area.id);
        const auto& order = model_.readingOrder.get();
        if (!restack_ && order == stackedOrder_ && areas == stackedAreas_) return;
        auto ranks = ProjectMapModel::accessibilityRank(
            model_.readingOrder.get(),
            [&](const std::string& id) -> std::optional<std::string> {
                auto found = all.find(id);
                return found == all.end() ? std::nullopt : found->second.areaID;
            },
            areas);
        auto rank = [&ranks](const std::string& key) {
            auto found = ranks.find(key);
            return found == ranks.end() ? 0 : found->second;
        };
        std::vector<std::pair<int, Gtk::Widget*>> ordered;
        ordered.reserve(names_.size() + nodes_.size());
        for (auto& [id, label] : names_) ordered.emplace_back(rank("area:" + id), label);
        for (auto& [id, button] : nodes_) ordered.emplace_back(rank(id), button.get());
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Walked without wrapping each sibling.
        GtkWidget* previous = nullptr;
        for (auto& [ignored, widget] : ordered) {
            GtkWidget* expected = previous ? gtk_widget_get_next_sibling(previous) : gtk_widget_get_first_child(gobj());
            if (expected != widget->gobj()) gtk_widget_insert_after(widget->gobj(), gobj(), previous);
            previous = widget->gobj();
        }
        restack_ = false;
        stackedOrder_ = order;
        stackedAreas_ = std::move(areas);
    }

    std::unique_ptr<Gtk::Button> makeNode(const std::string& id) {
        auto button = std::make_unique<Gtk::Button>();
        button->add_css_class("vesk-map-node");
        markLayered(*button);
        button->set_focus_on_click(false);
        auto alive = life_.watch();
        button->signal_clicked().connect([this, alive, id] {
            if (!alive.isOver() && actions_.click && !dragging_) actions_.click(id);
        });
        context_menu::attach(*button, [this, alive, id] { return alive.isOver() ? nullptr : projectMenu(id); }, {}, menuWatch());
        button->set_parent(*this);
        return button;
    }

    // Tells the view while one of the map's menus is open.
    context_menu::Decorate menuWatch() {
        auto alive = life_.watch();
        return [this, alive](Gtk::PopoverMenu& menu) {
            if (alive.isOver()) return;
            view_.menuShown_.emit(true);
            menu.signal_closed().connect([this, alive] {
                if (!alive.isOver()) view_.menuShown_.emit(false);
            });
        };
    }
    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const { return actions_.menu ? actions_.menu(id) : nullptr; }
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const { return actions_.areaMenu ? actions_.areaMenu(id) : nullptr; }

public:
    // The menu of the project or area that has the map's focus, at its middle; false without one.
    bool openFocusedMenu() {
        Gtk::Widget* anchor = nullptr;
        Glib::RefPtr<Gio::MenuModel> menu;
        if (focusedProject_ && nodes_.contains(*focusedProject_)) {
            anchor = nodes_.at(*focusedProject_).get();
            menu = projectMenu(*focusedProject_);
        } else if (focusedArea_ && names_.contains(*focusedArea_)) {
            anchor = names_.at(*focusedArea_);
            menu = areaMenu(*focusedArea_);
        }
        if (!anchor || !menu) return false;
        context_menu::popUp(*anchor, menu, anchor->get_width() / 2.0, anchor->get_height() / 2.0, menuWatch());
        return true;
    }

private:

    // What a node's content is made of; a change rebuilds it.
    struct NodeLook {
        MapTier tier = MapTier::label;
        SealPigment pigment = SealPigment::ultramarine;
        std::string monogram;
        SealState state = SealState::plain;
        bool operator==(const NodeLook&) const = default;
    };
    struct NodeParts {
        NodeLook look;
        Gtk::Label* name = nullptr;
        PigmentDot* dot = nullptr;
        Gtk::Label* age = nullptr;
        LitStatus* status = nullptr;
    };

    // A label: pigment dot and name. A card: seal, name and age. Lit: a larger seal in the agent's
    // state over the name and the status line.
    void build(Gtk::Button& button, NodeParts& parts, const ProjectNode& node) {
        const NodeLook& look = parts.look;
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->add_css_class("name");
        name->set_xalign(0);
        name->set_single_line_mode(true);
        parts.name = name;
        parts.dot = nullptr;
        parts.age = nullptr;
        parts.status = nullptr;
        auto seal = [&](double size, SealState state) {
            seal_view::Options options;
            options.monogram = look.monogram;
            options.size = size;
            options.state = state;
            options.surface = VeskColor{VeskColor::Token::paperRaised};
            auto* made = Gtk::make_managed<Seal>(look.pigment, options);
            made->set_valign(Gtk::Align::CENTER);
            return made;
        };
        Gtk::Box* row = nullptr;
        switch (look.tier) {
            case MapTier::label: {
                row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
                auto* dot = Gtk::make_managed<PigmentDot>(look.pigment);
                dot->set_valign(Gtk::Align::CENTER);
                row->append(*dot);
                row->append(*name);
                parts.dot = dot;
                break;
            }
            case MapTier::card: {
                row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
                row->append(*seal(18, SealState::plain));
                name->set_hexpand(true);
                row->append(*name);
                auto* age = Gtk::make_managed<Gtk::Label>();
                age->add_css_class("age");
                row->append(*age);
                parts.age = age;
                break;
            }
            case MapTier::lit: {
                row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 11);
                row->append(*seal(28, look.state));
                auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
                column->set_valign(Gtk::Align::CENTER);
                column->append(*name);
                parts.status = Gtk::make_managed<LitStatus>();
                column->append(*parts.status);
                row->append(*column);
                break;
            }
        }
        row->set_valign(Gtk::Align::CENTER);
        button.set_child(*row);
        (void)node;
    }

    void dress(Gtk::Button& button, const ProjectNode& node, Date now, const VeskAppearance& look) {
        bool matched = matches_ && matches_->contains(node.id);
        bool lifted = model_.drag.get() && model_.drag.get()->id == node.id;
        // A carried label lifts as a card; close up, a label keeps only its find marks.
        MapTier drawnTier = lifted && node.tier == MapTier::label ? MapTier::card : node.tier;
        bool near = near_ && drawnTier == MapTier::label;
        NodeLook shape{drawnTier, node.pigment, node.monogram, sealState(node.live)};
        auto& parts = parts_[node.id];
        if (!parts.name || !(parts.look == shape)) {
            parts.look = shape;
            build(button, parts, node);
            dressed_.erase(node.id);
        }
        if (parts.status) parts.status->setLive(node.live);
        bool running = node.live && node.live->kind == ProjectLive::Kind::running;
        Dressing context{matched ? matches_->at(node.id).marks : std::vector<MapSearch::Range>{},
                         current_ == node.id && !near,
                         focusedProject_ == node.id && !model_.drag.get(),
                         view_.zoom_ < 0.75,
                         lifted,
                         look,
                         near ? std::string() : routeMark(node.id),
                         near,
                         lifted ? 0.96 : nodeOpacity(node, matched),
                         running ? static_cast<long long>((now - node.live->since).count() / 60) : 0};
        // Unchanged: nothing to write (the spoken text counts running minutes, so they are part of it).
        auto last = dressed_.find(node.id);
        if (last != dressed_.end() && last->second.first == context && last->second.second == node) return;
        if (last == dressed_.end()) last = dressed_.emplace(node.id, std::pair{context, node}).first;
        else last->second = {context, node};
        const auto& marks = context.marks;
        std::string text = markedName(node.name, marks, VeskColor{VeskColor::Token::ink}.resolved(look));
        std::string spoken = ProjectMapModel::accessibility(node, now);
        const std::string& route = context.route;
        double opacity = context.opacity;
        for (const char* tier : {"lit", "card", "label"}) button.remove_css_class(tier);
        button.add_css_class(drawnTier == MapTier::lit ? "lit" : drawnTier == MapTier::card ? "card" : "label");
        auto mark = [&button](const char* name, bool on) { on ? button.add_css_class(name) : button.remove_css_class(name); };
        mark("match", matched);
        mark("current", context.current);
        mark("near", context.near);
        mark("focused", context.focused);
        mark("compact", context.compact);
        mark("lifted", lifted);
        for (const char* each : {"route-best", "route-alternate", "route-dimmed"}) button.remove_css_class(each);
        if (!route.empty() && !lifted) button.add_css_class(route);
        fade(node.id, button, opacity);
        parts.name->set_markup(text);
        // A name with marks keeps its whole width; others may shorten.
        parts.name->set_ellipsize(matched || drawnTier == MapTier::label ? Pango::EllipsizeMode::NONE : Pango::EllipsizeMode::END);
        if (parts.age) parts.age->set_text(node.age);
        if (drawnTier == MapTier::label) button.set_tooltip_text(node.name);
        else button.set_has_tooltip(false);
        accessibility::label(button, spoken);
    }

    // The pool under and the lamp over each working project, flickering with its agent's events.
    void syncLights(const MapScene& scene) {
        const auto& all = model_.nodes.get();
        const auto& events = model_.activityEvents.get();
        for (auto it = lights_.begin(); it != lights_.end();) {
            auto node = all.find(it->first);
            bool working = node != all.end() && node->second.live && node->second.live->isWorking() && scene.rects.contains(it->first);
            if (working) {
                ++it;
                continue;
            }
            it->second.first->unparent();
            it->second.second->unparent();
            it = lights_.erase(it);
        }
        for (const auto& [id, rect] : scene.rects) {
            auto node = all.find(id);
            if (node == all.end() || !node->second.live || !node->second.live->isWorking()) continue;
            auto count = events.find(id);
            int token = count == events.end() ? 0 : count->second;
            auto& pair = lights_[id];
            if (!pair.first) {
                pair.first = std::make_unique<MapLight>(MapLight::Kind::pool, token);
                pair.second = std::make_unique<MapLight>(MapLight::Kind::fixture, token);
                markLayered(*pair.first);
                markLayered(*pair.second);
                pair.first->set_parent(layers_);
                pair.second->set_parent(layers_);
            }
            // While finding, the pools of projects that do not match dim.
            pair.first->set_opacity(matches_ && !matches_->contains(id) ? 0.55 : 1);
            for (auto* light : {pair.first.get(), pair.second.get()}) {
                light->setNode({rect.width, rect.height});
                light->setQuiet(node->second.live->kind == ProjectLive::Kind::quiet);
                light->setFlickerToken(token);
            }
        }
    }

    // A double click renames the area; its menu opens as any context menu.
    void watchName(Gtk::Widget& label, const std::string& areaID) {
        auto alive = life_.watch();
        auto click = Gtk::GestureClick::create();
        click->set_button(GDK_BUTTON_PRIMARY);
        click->signal_pressed().connect([this, alive, areaID](int presses, double, double) {
            if (!alive.isOver() && presses == 2 && actions_.rename) actions_.rename(areaID);
        });
        label.add_controller(click);
        context_menu::attach(label, [this, alive, areaID] { return alive.isOver() ? nullptr : areaMenu(areaID); }, {}, menuWatch());
    }

    // The rename field stands in for the area's name while the screen renames that area.
    void syncRename(const MapScene& scene) {
        const auto& renaming = view_.state_.renamingArea.get();
        auto area = std::find_if(scene.areas.begin(), scene.areas.end(), [&](const auto& a) { return renaming == a.id; });
        if (renameField_ && (area == scene.areas.end() || renamingID_ != area->id)) {
            finishing_ = true;
            endRenameField();
            if (names_.contains(renamingID_)) names_.at(renamingID_)->set_visible(true);
            renamingID_.clear();
            finishing_ = false;
        }
        if (area == scene.areas.end() || renameField_) return;
        renamingID_ = area->id;
        names_.at(area->id)->set_visible(false);
        renameField_ = std::make_unique<Gtk::Entry>();
        renameField_->add_css_class("vesk-map-rename");
        renameField_->set_has_frame(false);
        renameField_->set_text(area->name);
        renameField_->set_width_chars(std::max<int>(8, static_cast<int>(area->name.size()) + 2));
        renameField_->set_parent(*this);
        // The member count stays beside the name being edited.
        renameCount_ = std::make_unique<Gtk::Label>(std::to_string(area->count));
        renameCount_->add_css_class("vesk-map-rename-count");
        renameCount_->set_parent(*this);
        auto alive = life_.watch();
        std::string id = area->id;
        auto cancel = [this, alive] {
            if (alive.isOver() || finishing_) return;
            finishing_ = true;
            if (actions_.cancelRename) actions_.cancelRename();
            finishing_ = false;
        };
        renameField_->signal_activate().connect([this, alive, id, cancel] {
            if (alive.isOver() || finishing_) return;
            std::string name = renameField_->get_text();
            auto first = name.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) return cancel();
            name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
            finishing_ = true;
            if (actions_.commitRename) actions_.commitRename(id, name);
            finishing_ = false;
        });
        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect(
            [cancel](guint keyval, guint, Gdk::ModifierType) {
                if (keyval != GDK_KEY_Escape) return false;
                cancel();
                return true;
            },
            false);
        renameField_->add_controller(keys);
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect(cancel);
        renameField_->add_controller(focus);
        renameField_->grab_focus();
        renameField_->select_region(0, -1);
    }

    void endRenameField() {
        for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(renameField_.get()), static_cast<Gtk::Widget*>(renameCount_.get())})
            if (part) part->unparent();
        renameField_.reset();
        renameCount_.reset();
    }

    // "Move to <area>" beside the pointer while a dragged project is over another area.
    void syncCaption() {
        const auto& drag = model_.drag.get();
        const MapScene::Area* target = nullptr;
        if (drag && drag->targetArea)
            for (const auto& area : model_.scene.get().areas)
                if (area.id == *drag->targetArea) target = &area;
        if (!target) {
            if (caption_) caption_->set_visible(false);
            return;
        }
        if (!caption_) {
            caption_ = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
            caption_->add_css_class("vesk-map-move");
            caption_->set_can_target(false);
            auto* arrow = Gtk::make_managed<Gtk::Image>();
            arrow->set_from_icon_name(symbols::iconName("arrow.right"));
            caption_->append(*arrow);
            caption_->append(*Gtk::make_managed<Gtk::Label>());
            caption_->set_parent(*this);
        }
        dynamic_cast<Gtk::Label*>(caption_->get_last_child())->set_text("Move to " + target->name);
        caption_->set_visible(true);
    }

    // "Just added" over the strip of projects that have no area yet.
    void syncJustAdded(const MapScene& scene) {
        if (!scene.justAdded) {
            if (justAdded_) justAdded_->unparent();
            justAdded_.reset();
            return;
        }
        if (justAdded_) return;
        justAdded_ = std::make_unique<Gtk::Label>("Just added");
        justAdded_->add_css_class("vesk-map-just-added");
        justAdded_->set_can_target(false);
        Pango::AttrList attributes;
        auto font = Pango::Attribute::create_attr_font_desc(vesk_font::eyebrow(14, VeskChromeType::serif));
        attributes.insert(font);
        justAdded_->set_attributes(attributes);
        justAdded_->set_parent(*this);
        restack_ = true;
    }

    // "N more in the list" under an area that hides projects; it shows the list.
    void syncMore(const MapScene& scene) {
        std::set<std::string> wanted;
        for (const auto& area : scene.areas) {
            if (area.hidden < 1) continue;
            wanted.insert(area.id);
            auto& more = more_[area.id];
            if (!more) {
                more = std::make_unique<Gtk::Button>();
                more->add_css_class("vesk-map-more");
                more->set_focus_on_click(false);
                auto list = vesk_command::shortcuts(VeskCommand::projectsList);
                more->set_tooltip_text("Show as List  " + (list.empty() ? std::string() : list.front().description()));
                auto alive = life_.watch();
                more->signal_clicked().connect([this, alive] {
                    if (!alive.isOver()) view_.state_.mode.set(ProjectsScreenState::Mode::list);
                });
                more->set_parent(*this);
            }
            more->set_label(moreInTheList(area.hidden));
        }
        for (auto it = more_.begin(); it != more_.end();) {
            if (wanted.contains(it->first)) {
                ++it;
                continue;
            }
            it->second->unparent();
            it = more_.erase(it);
        }
    }

    // The node's mark while a route preview shows: the best, an alternate, or dimmed.
    std::string routeMark(const std::string& id) const {
        const auto& route = view_.state_.routePreview.get();
        if (!route) return "";
        if (route->best == id) return "route-best";
        if (std::find(route->alternates.begin(), route->alternates.end(), id) != route->alternates.end()) return "route-alternate";
        return "route-dimmed";
    }
    double nodeOpacity(const ProjectNode& node, bool matched) const {
        if (matches_) return matched ? 1 : node.tier == MapTier::lit ? 0.55 : 0.28;
        const auto& route = view_.state_.routePreview.get();
        if (!route || node.tier == MapTier::lit || route->candidates().contains(node.id)) return 1;
        return 0.42;
    }
    double stackingLevel(const std::string& id, const Gtk::Widget& button) const {
        const auto& drag = model_.drag.get();
        if (drag && drag->id == id) return 12;
        const auto& all = model_.nodes.get();
        auto node = all.find(id);
        MapTier tier = node == all.end() ? MapTier::label : node->second.tier;
        if (tier == MapTier::lit) return 3;
        bool hovered = (button.get_state_flags() & Gtk::StateFlags::PRELIGHT) == Gtk::StateFlags::PRELIGHT;
        if (hovered || (matches_ && matches_->contains(id))) return 2.5;
        return tier == MapTier::card ? 2 : 1;
    }
    // The route's best project sits 2 points higher, unless motion is reduced.
    bool isLiftedBest(const std::string& id) const {
        const auto& route = view_.state_.routePreview.get();
        return route && route->best == id && !DesignSystem::shared().reduceMotion();
    }
    bool areaMatches(const std::string& areaID) const {
        if (!matches_) return true;
        const auto& all = model_.nodes.get();
        for (const auto& [id, match] : *matches_) {
            auto found = all.find(id);
            if (found != all.end() && found->second.areaID == areaID) return true;
        }
        return false;
    }
    double washOpacity(const std::string& areaID) const {
        if (matches_ && !areaMatches(areaID)) return 0.4;
        return view_.state_.routePreview.get() ? 0.7 : 1;
    }
    // A wash comes and goes with an ease-out of 0.4 s after 0.1 s; a find that leaves its area out
    // dims it in 0.15 s, a route preview with the swap. Under reduced motion all with `reduced`.
    void syncWashes(const MapScene& scene) {
        double now = monotonicSeconds();
        bool reduce = DesignSystem::shared().reduceMotion();
        bool routed = view_.state_.routePreview.get().has_value();
        const VeskAnimation comeAndGo = VeskMotion::chosen({VeskAnimation::Curve::easeOut, 0.4}, reduce);
        const double comeDelay = reduce ? 0 : 0.1;
        struct Wanted {
            std::size_t index;
            Rect rect;
            double opacity;
            bool noMatch;
        };
        std::map<std::string, Wanted> wanted;
        const auto& washes = VeskColor::washes();
        // A map without areas lies on one stone wash reaching past the document's edges.
        if (scene.isField && scene.areas.empty()) {
            Size doc = document();
            wanted[kFieldWash] = {kStoneWash, {-40 - MapDocument::leading, -10 - MapDocument::top, doc.width + 80, doc.height + 20}, 0.7, false};
        }
        for (const auto& area : scene.areas) {
            std::size_t index = static_cast<std::size_t>(std::max<std::int64_t>(area.washIndex, 0)) % washes.size();
            wanted[area.id] = {index, area.frame, washOpacity(area.id), matches_ && !areaMatches(area.id)};
        }
        bool first = !washesShown_;
        if (!wanted.empty()) washesShown_ = true;
        for (const auto& [id, want] : wanted) {
            auto [found, fresh] = washFades_.try_emplace(id);
            WashFade& wash = found->second;
            wash.index = want.index;
            wash.rect = want.rect;
            if (fresh || wash.leaving) {
                if (fresh) wash.fade = VeskFade(first ? want.opacity : 0);
                wash.fade.set(want.opacity, comeAndGo, now, comeDelay);
            } else {
                VeskAnimation change = wash.noMatch != want.noMatch ? VeskAnimation{VeskAnimation::Curve::easeOut, 0.15} : VeskMotion::swap;
                wash.fade.set(want.opacity, VeskMotion::chosen(change, reduce), now);
            }
            wash.noMatch = want.noMatch;
            wash.routed = routed;
            wash.leaving = false;
        }
        for (auto& [id, wash] : washFades_) {
            if (wanted.contains(id) || wash.leaving) continue;
            wash.leaving = true;
            wash.fade.set(0, comeAndGo, now, comeDelay);
        }
        if (washing(now)) watchMoves();
    }
    bool washing(double now) const {
        return std::any_of(washFades_.begin(), washFades_.end(), [now](const auto& each) { return each.second.fade.moving(now); }) ||
               std::any_of(nameFades_.begin(), nameFades_.end(), [now](const auto& each) { return each.second.moving(now); }) ||
               !leavingNames_.empty();
    }
    // Washes and names that have faded out are let go.
    void dropFaded(double now) {
        std::erase_if(washFades_, [now](const auto& each) { return each.second.leaving && !each.second.fade.moving(now); });
        std::erase_if(leavingNames_, [now](const LeavingName& name) {
            if (name.fade.moving(now)) return false;
            name.label->unparent();
            return true;
        });
    }
    // An area's name eases in with the swap 0.18 s late and out the same way; a find dims it in 0.15 s.
    void fadeName(const std::string& id, Gtk::Widget& label, double opacity, bool fresh) {
        double now = monotonicSeconds();
        bool reduce = DesignSystem::shared().reduceMotion();
        auto [found, made] = nameFades_.try_emplace(id, VeskFade(fresh && namesShown_ ? 0 : opacity));
        if (fresh && namesShown_) found->second.set(opacity, VeskMotion::chosen(VeskMotion::swap, reduce), now, reduce ? 0 : 0.18);
        else found->second.set(opacity, VeskMotion::chosen({VeskAnimation::Curve::easeOut, 0.15}, reduce), now);
        label.set_opacity(std::clamp(found->second.level(now), 0.0, 1.0));
        if (found->second.moving(now)) watchMoves();
    }
    // A name whose area went stays where it was while it fades out; it takes no input meanwhile.
    void nameLeaves(const std::string& id, Gtk::Box* label) {
        double now = monotonicSeconds();
        bool reduce = DesignSystem::shared().reduceMotion();
        Rect box;
        if (auto placed = nameBoxes_.find(id); placed != nameBoxes_.end()) box = placed->second;
        nameBoxes_.erase(id);
        VeskFade fade(label->get_opacity());
        auto known = nameFades_.find(id);
        if (known != nameFades_.end()) fade = known->second;
        nameFades_.erase(id);
        fade.set(0, VeskMotion::chosen(VeskMotion::swap, reduce), now, reduce ? 0 : 0.18);
        if (!fade.moving(now) || box.width <= 0) {
            label->unparent();
            return;
        }
        label->set_can_target(false);
        label->set_can_focus(false);
        accessibility::hide(*label);
        leavingNames_.push_back({label, box, fade});
        watchMoves();
    }

    // One drag gesture: over a node it moves the node, elsewhere it pans the map.
    void installDrag() {
        auto gesture = Gtk::GestureDrag::create();
        gesture->set_button(GDK_BUTTON_PRIMARY);
        gesture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        auto alive = life_.watch();
        gesture->signal_drag_begin().connect([this, alive](double x, double y) {
            if (alive.isOver()) return;
            dragging_ = false;
            start_ = {x, y};
            grabbed_ = model_.project(toMap(toDocument(x, y)));
            panFrom_ = {view_.get_hadjustment()->get_value(), view_.get_vadjustment()->get_value()};
            if (grabbed_) return;
            view_.touched();
            if (actions_.pressMap) actions_.pressMap();
        });
        gesture->signal_drag_update().connect([this, alive, raw = gesture.get()](double dx, double dy) {
            if (alive.isOver()) return;
            if (!dragging_ && std::hypot(dx, dy) < 4) return;
            if (!dragging_) {
                dragging_ = true;
                raw->set_state(Gtk::EventSequenceState::CLAIMED);
                if (grabbed_) installEscape();
                gtk_widget_set_cursor_from_name(gobj(), "grabbing");
            }
            if (grabbed_) {
                if (actions_.dragChanged) actions_.dragChanged(*grabbed_, toDocument(start_.x + dx, start_.y + dy));
            } else {
                view_.get_hadjustment()->set_value(panFrom_.x - dx);
                view_.get_vadjustment()->set_value(panFrom_.y - dy);
                view_.touched();
            }
        });
        gesture->signal_drag_end().connect([this, alive](double, double) {
            if (alive.isOver()) return;
            bool wasDragging = dragging_;
            removeEscape();
            gtk_widget_set_cursor_from_name(gobj(), "grab");
            if (wasDragging && grabbed_ && actions_.dragEnded) actions_.dragEnded(*grabbed_);
            grabbed_.reset();
            // The button's click arrives after the gesture; a drag is no click.
            main_loop::soon([this, alive] {
                if (!alive.isOver()) dragging_ = false;
            });
        });
        add_controller(gesture);
    }

    // A right click on the map's own ground asks for the map's menu.
    void installMapMenu() {
        auto click = Gtk::GestureClick::create();
        click->set_button(GDK_BUTTON_SECONDARY);
        auto alive = life_.watch();
        click->signal_pressed().connect([this, alive](int, double x, double y) {
            if (alive.isOver() || !actions_.mapMenu || pick(x, y) != this) return;
            if (auto menu = actions_.mapMenu()) context_menu::popUp(*this, menu, x, y, menuWatch());
        });
        add_controller(click);
    }

    void installMotion() {
        auto motion = Gtk::EventControllerMotion::create();
        auto alive = life_.watch();
        motion->signal_motion().connect([this, alive](double x, double y) {
            if (!alive.isOver() && actions_.pointer) actions_.pointer(toDocument(x, y));
        });
        motion->signal_leave().connect([this, alive] {
            if (!alive.isOver() && actions_.pointer) actions_.pointer(std::nullopt);
        });
        add_controller(motion);
    }

public:
    // The project's card beside its node: name, folder, recent work and two actions. It takes no
    // focus and does not close by itself, so keys stay with the map.
    void showCard(std::optional<std::string> id) {
        if (id == cardID_) return;
        hideCard();
        if (!id || !nodes_.contains(*id) || !model_.nodes.get().contains(*id)) return;
        const ProjectNode& node = model_.nodes.get().at(*id);
        if (node.tier == MapTier::label) return;
        cardID_ = id;
        card_ = new Gtk::Popover();
        card_->set_autohide(false);
        card_->set_can_focus(false);
        card_->set_position(Gtk::PositionType::BOTTOM);
        card_->add_css_class("vesk-map-popover");
        card_->set_child(*cardContent(node));
        card_->set_parent(*nodes_.at(*id));
        auto hover = Gtk::EventControllerMotion::create();
        auto alive = life_.watch();
        std::string project = *id;
        hover->signal_enter().connect([this, alive, project](double, double) {
            if (!alive.isOver() && actions_.cardHover) actions_.cardHover(project, true);
        });
        hover->signal_leave().connect([this, alive, project] {
            if (!alive.isOver() && actions_.cardHover) actions_.cardHover(project, false);
        });
        card_->add_controller(hover);
        card_->signal_closed().connect([this, alive, project] {
            if (!alive.isOver() && cardID_ == project && actions_.cardDismissed) actions_.cardDismissed(project);
        });
        card_->popup();
    }
    void hideCard() {
        if (!card_) return;
        Gtk::Popover* closing = card_;
        card_ = nullptr;
        cardID_.reset();
        closing->popdown();
        closing->unparent();
        delete closing;
    }
    Gtk::Widget* card() const { return card_; }

private:
    // Seal, name and "~" folder; the recent work with its dots; the agents; "New task here" and "Open".
    Gtk::Widget* cardContent(const ProjectNode& node) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
        column->add_css_class("vesk-map-card");
        column->set_size_request(280, -1);
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        seal_view::Options options;
        options.monogram = node.monogram;
        options.size = 22;
        options.state = sealState(node.live);
        options.surface = VeskColor{VeskColor::Token::paperRaised};
        auto* seal = Gtk::make_managed<Seal>(node.pigment, options);
        seal->set_valign(Gtk::Align::CENTER);
        header->append(*seal);
        auto* names = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        auto* name = Gtk::make_managed<Gtk::Label>(node.name);
        name->add_css_class("name");
        name->set_xalign(0);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        auto* folder = Gtk::make_managed<Gtk::Label>(PathFormat::middle(PathFormat::shortened(node.path, g_get_home_dir()), 40));
        folder->add_css_class("folder");
        folder->set_xalign(0);
        names->append(*name);
        names->append(*folder);
        header->append(*names);
        column->append(*header);
        WorkspaceModel& workspace = model_.workspace();
        const auto& projects = workspace.library().projects.get();
        auto project = std::find_if(projects.begin(), projects.end(), [&](const AgentProject& p) { return p.path == node.id; });
        if (project == projects.end()) return column;
        auto threads = workspace.threads(*project);
        auto items = ProjectCard::recentItems(threads, *project, vesk::now());
        if (!items.empty()) {
            auto* recent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
            for (const auto& item : items) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
                auto* dot = Gtk::make_managed<Gtk::Box>();
                dot->add_css_class("dot");
                using Tone = ProjectCard::Item::Tone;
                dot->add_css_class(item.tone == Tone::working ? "working" : item.tone == Tone::ok ? "ok" : item.tone == Tone::bad ? "bad" : "quiet");
                dot->set_valign(Gtk::Align::CENTER);
                auto* title = Gtk::make_managed<Gtk::Label>(item.title);
                title->add_css_class("title");
                title->set_xalign(0);
                title->set_hexpand(true);
                title->set_ellipsize(Pango::EllipsizeMode::END);
                auto* age = Gtk::make_managed<Gtk::Label>(item.age);
                age->add_css_class("age");
                age->set_margin_start(6);
                row->append(*dot);
                row->append(*title);
                row->append(*age);
                recent->append(*row);
            }
            column->append(*recent);
        }
        if (auto agents = ProjectCard::agentsLine(threads, *project); !agents.empty()) {
            auto* line = Gtk::make_managed<Gtk::Label>(agents);
            line->add_css_class("agents");
            line->set_xalign(0);
            column->append(*line);
        }
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto alive = life_.watch();
        AgentProject chosen = *project;
        auto action = [this, alive, chosen, &workspace](const char* title, const char* hint, VeskButtonStyle::Kind kind, bool open) {
            auto* button = vesk_controls::button({title, std::nullopt, hint}, {kind, VeskButtonStyle::Size::small});
            button->set_focusable(false);
            button->signal_clicked().connect([this, alive, chosen, &workspace, open] {
                if (alive.isOver()) return;
                if (actions_.cardUsed) actions_.cardUsed(chosen.path);
                if (open) workspace.openProject(chosen);
                else workspace.newTask(chosen);
            });
            return button;
        };
        buttons->append(*action("New task here", "N", VeskButtonStyle::Kind::secondary, false));
        buttons->append(*action("Open", "\u21A9", VeskButtonStyle::Kind::primary, true));
        column->append(*buttons);
        return column;
    }

    // Escape while dragging cancels the drag; the key never reaches the focused widget.
    void installEscape() {
        auto* root = dynamic_cast<Gtk::Widget*>(get_root());
        if (!root || escape_) return;
        escape_ = Gtk::EventControllerKey::create();
        escape_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        auto alive = life_.watch();
        escape_->signal_key_pressed().connect(
            [this, alive](guint keyval, guint, Gdk::ModifierType) {
                if (alive.isOver() || keyval != GDK_KEY_Escape) return false;
                // The gesture's end still reports, so the model forgets the cancelled drag.
                model_.cancelDrag(false);
                main_loop::soon([this, alive] {
                    if (!alive.isOver()) removeEscape();
                });
                return true;
            },
            false);
        root->add_controller(escape_);
        escapeRoot_ = root;
    }
    void removeEscape() {
        if (escape_ && escapeRoot_) escapeRoot_->remove_controller(escape_);
        escape_.reset();
        escapeRoot_ = nullptr;
    }

    ProjectMapView& view_;
    ProjectMapModel& model_;
    MapActions actions_;
    Gtk::Widget& layers_;
    std::map<std::string, std::unique_ptr<Gtk::Button>> nodes_;
    // What a node was dressed for, beside the node itself.
    struct Dressing {
        std::vector<MapSearch::Range> marks;
        bool current = false, focused = false, compact = false, lifted = false;
        VeskAppearance appearance;  // the name's ink
        std::string route;
        bool near = false;  // a label close up: find marks only
        double opacity = 1;
        long long runningMinutes = 0;
        bool operator==(const Dressing&) const = default;
    };
    std::map<std::string, std::pair<Dressing, ProjectNode>> dressed_;  // what each node shows now
    std::map<std::string, NodeParts> parts_;
    PigmentDots dots_;
    std::optional<std::string> liftedID_;
    std::map<std::string, Rect> targets_, drawn_;
    std::map<std::string, Move> moves_;
    guint moveTick_ = 0;
    bool settling_ = false;
    std::map<std::string, VeskFade> lifts_, opacities_, tilts_;
    bool arranging_ = false;
    bool compact_ = false, near_ = false;
    std::map<std::string, std::pair<std::unique_ptr<MapLight>, std::unique_ptr<MapLight>>> lights_;  // pool, fixture
    std::map<std::string, std::pair<Rect, Rect>> lightFrames_;  // pool, fixture
    using WashKey = std::tuple<std::size_t, bool, double, double>;  // wash, dark, frame size
    // A wash easing to its opacity; one whose area went keeps its place until it has faded out.
    struct WashFade {
        std::size_t index = 0;
        Rect rect;
        VeskFade fade;
        bool noMatch = false, routed = false, leaving = false;
    };
    static constexpr const char* kFieldWash = "";  // the field's key among the areas' ids
    std::map<std::string, WashFade> washFades_;
    // Washes and names there with the first scene drawn are simply shown; later ones ease in.
    bool washesShown_ = false, namesShown_ = false;
    // An area's name easing to its opacity; one whose area went fades out where it was.
    struct LeavingName {
        Gtk::Box* label = nullptr;
        Rect box;
        VeskFade fade;
    };
    std::map<std::string, VeskFade> nameFades_;
    std::map<std::string, Rect> nameBoxes_;  // where each name was placed last
    std::vector<LeavingName> leavingNames_;
    std::map<WashKey, Glib::RefPtr<Gdk::Texture>> washTextures_;
    std::optional<graphene_rect_t> cachedRegion_;  // the part drawn into the texture
    std::optional<graphene_rect_t> drawnRegion_;   // the part drawn at all; none for everything
    std::vector<GskRenderNode*> over_;
    Size measuredDocument_{-1, -1};
    bool restack_ = true;  // the children changed since they were put in reading order
    std::vector<std::string> stackedOrder_, stackedAreas_;  // what that order was worked out from
    std::map<std::string, Gtk::Box*> names_;  // owned by this widget as their parent
    std::map<std::string, std::unique_ptr<Gtk::Button>> more_;
    std::unique_ptr<Gtk::Entry> renameField_;
    std::unique_ptr<Gtk::Label> renameCount_;
    std::unique_ptr<Gtk::Box> caption_;
    std::unique_ptr<Gtk::Label> justAdded_;
    std::string renamingID_;
    bool finishing_ = false;
    std::optional<std::map<std::string, MapSearch::Match>> matches_;
    std::optional<std::string> current_, focusedProject_, focusedArea_;
    std::optional<std::string> grabbed_;
    std::optional<std::string> cardID_;
    Gtk::Popover* card_ = nullptr;
    Point start_, panFrom_;
    bool dragging_ = false;
    Glib::RefPtr<Gtk::EventControllerKey> escape_;
    Gtk::Widget* escapeRoot_ = nullptr;
    Subscriptions observations_;
    Lifetime life_;
};

// The scrolled document: the content between the working projects' pools and lamps. The lights are
// children of this widget, so a breath redraws them and this widget while GTK keeps the content's
// render node.
class MapLayers : public Gtk::Widget {
public:
    MapLayers() {
        set_overflow(Gtk::Overflow::HIDDEN);
        children::releaseOnDestroy(*this, [this] { release(); });
    }
    ~MapLayers() override { release(); }
    void hold(MapContent& content) { content_ = &content; }
    void release() {
        if (!content_) return;
        content_->release();
        if (gobj()) content_->unparent();
        content_ = nullptr;
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        if (content_) content_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        if (!content_) return;
        content_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
        content_->placeLights();
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        if (!content_) return;
        // A breath redraws this widget; the content's children are not sorted for it.
        for (const auto& [id, pair] : content_->lights()) snapshot_child(*pair.first, snapshot);
        snapshot_child(*content_, snapshot);
        for (const auto& [id, pair] : content_->lights()) snapshot_child(*pair.second, snapshot);
        for (GskRenderNode* node : content_->over()) gtk_snapshot_append_node(snapshot->gobj(), node);
    }

private:
    MapContent* content_ = nullptr;
};

ProjectMapView::ProjectMapView(ProjectMapModel& model, ProjectsScreenState& state, MapActions actions)
    : model_(model), state_(state) {
    static bool styled = false;
    if (!styled) {
        DesignSystem::shared().addStyles(nodeStyles);
        styled = true;
    }
    add_css_class("vesk-paper");
    set_kinetic_scrolling(false);
    set_overlay_scrolling(true);
    auto* layers = Gtk::make_managed<MapLayers>();
    content_ = Gtk::make_managed<MapContent>(*this, model, std::move(actions), *layers);
    layers->hold(*content_);
    set_child(*layers);
    if (state_.savedViewport) zoom_ = std::clamp(state_.savedViewport->zoom, kMinimumZoom, kMaximumZoom);
    content_->zoomChanged();
    lastRequest_ = state_.zoomRequest.get() ? std::optional(state_.zoomRequest.get()->id) : std::nullopt;
    auto alive = life_.watch();
    observations_ += state_.zoomRequest.observe([this] {
        if (const auto& request = state_.zoomRequest.get(); request && request->id != lastRequest_) apply(*request);
    });
    observations_ += model_.scene.observe([this, alive] {
        if (restored_ || model_.scene.get().rects.empty()) return;
        after_frame::once(*this, [this, alive] {
            if (!alive.isOver() && !restored_) restoreViewport();
        });
    });
    for (auto adjustment : {get_hadjustment(), get_vadjustment()}) {
        adjustment->signal_value_changed().connect([this, alive] {
            if (alive.isOver()) return;
            if (restored_ && !motion_) saveViewport();
            content_->viewportMoved();
            viewportChanged_.emit();
        });
        adjustment->signal_changed().connect([this, alive] {
            if (alive.isOver()) return;
            content_->viewportMoved();
            viewportChanged_.emit();
        });
    }

    auto scroll = Gtk::EventControllerScroll::create();
    scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES | Gtk::EventControllerScroll::Flags::DISCRETE);
    scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    scroll->signal_scroll().connect(
        [this, raw = scroll.get()](double, double dy) {
            bool control = (raw->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
            if (!control || dy == 0) {
                touched();
                return false;
            }
            zoomTo(ProjectsScreenState::step(zoom_, dy < 0), std::nullopt, false);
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
    if (!model_.scene.get().rects.empty()) {
        after_frame::once(*this, [this, alive] {
            if (!alive.isOver() && !restored_) restoreViewport();
        });
    }
}

ProjectMapView::~ProjectMapView() {
    observations_.cut();
}

// A fitted map is fitted again when the view changes size.
void ProjectMapView::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    bool resized = (width != allocatedWidth_ || height != allocatedHeight_) && allocatedWidth_ > 0;
    allocatedWidth_ = width;
    allocatedHeight_ = height;
    if (!resized || !restored_ || !atFit_) return;
    auto alive = life_.watch();
    main_loop::soon([this, alive] {
        if (alive.isOver() || !atFit_) return;
        Size doc = content_->document();
        zoomTo(fitMagnification(), Point{doc.width / 2, doc.height / 2}, false);
    });
}

std::vector<Gtk::Widget*> ProjectMapView::drawingOrder() const { return content_->drawingOrder(); }

std::optional<double> ProjectMapView::washOpacity(const std::string& areaID) const { return content_->washLevel(areaID); }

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
    return {std::max(0.0, (page - content_->document().width * zoom_) / 2), 0};
}

Rect ProjectMapView::visibleBounds() const {
    Point o = origin();
    double x = (get_hadjustment()->get_value() - o.x) / zoom_, y = (get_vadjustment()->get_value() - o.y) / zoom_;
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
    if (!(document.width > 0) || !(document.height > 0) || !(view.width > 0) || !(view.height > 0)) return 1.0;
    double fit = std::floor(std::min(view.width / document.width, view.height / document.height) * 100 + 1e-9) / 100;
    return std::clamp(fit, 0.75, 1.0);
}

bool ProjectMapView::nearFit() const { return std::abs(zoom_ - fitMagnification()) <= 0.01 + 1e-9; }

void ProjectMapView::apply(const ProjectsScreenState::ZoomRequest& request) {
    lastRequest_ = request.id;
    using Kind = ProjectsScreenState::ZoomCommand::Kind;
    // Steps go from where the zoom is heading.
    double current = motion_ ? motion_->toZoom : early_ && !early_->fit ? early_->level : zoom_;
    atFit_ = request.command.kind == Kind::fit;
    if (!restored_) {
        // Before the first layout the view has no size to fit or animate in: the last command
        // stands in for the saved viewport.
        double level = request.command.kind == Kind::zoomIn    ? ProjectsScreenState::step(current, true)
                       : request.command.kind == Kind::zoomOut ? ProjectsScreenState::step(current, false)
                                                               : request.command.level;
        early_ = EarlyZoom{atFit_, std::clamp(level, kMinimumZoom, kMaximumZoom)};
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
    Point here = motion_ ? motion_->toCentre : visibleBounds().center();
    double next = std::clamp(magnification, kMinimumZoom, kMaximumZoom);
    if (std::abs(next - state_.zoom.get()) > 0.004) state_.zoom.set(next);
    move(next, anchor.value_or(here), animated ? std::optional(kZoomMotion) : std::nullopt);
}

// Goes to a zoom and centre at once, or along a curve; the viewport is saved once there.
void ProjectMapView::move(double zoom, Point centre, std::optional<Motion::Curve> curve) {
    Point here = visibleBounds().center();
    stopMotion();
    if (!curve || DesignSystem::shared().reduceMotion() || (zoom == zoom_ && centre == here)) {
        place(zoom, centre);
        saveViewport();
        viewportChanged_.emit();
        return;
    }
    motion_ = Motion{*curve, zoom_, zoom, here, centre};
    auto alive = life_.watch();
    motionTick_ = add_tick_callback([this, alive](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        if (alive.isOver() || !motion_) return false;
        Motion& motion = *motion_;
        gint64 now = clock->get_frame_time();
        if (motion.start < 0) motion.start = now;
        double x = static_cast<double>(now - motion.start) / 1e6 / motion.curve.duration;
        double p = motion.curve.timing.at(x);
        Point between{motion.fromCentre.x + (motion.toCentre.x - motion.fromCentre.x) * p,
                      motion.fromCentre.y + (motion.toCentre.y - motion.fromCentre.y) * p};
        if (x >= 1) place(motion.toZoom, motion.toCentre);
        else place(motion.fromZoom + (motion.toZoom - motion.fromZoom) * p, between);
        viewportChanged_.emit();
        if (x < 1) return true;
        motion_.reset();
        motionTick_ = 0;
        saveViewport();
        content_->settled();
        return false;
    });
}

void ProjectMapView::stopMotion() {
    if (!motionTick_) return;
    remove_tick_callback(motionTick_);
    motionTick_ = 0;
    motion_.reset();
    content_->settled();
}

// The adjustments take the new length at once, so the point stays put through the next allocation.
void ProjectMapView::place(double zoom, Point centre) {
    zoom_ = zoom;
    content_->zoomChanged();
    content_->queue_resize();
    Size doc = content_->document();
    auto fit = [zoom](const Glib::RefPtr<Gtk::Adjustment>& adjustment, double length, double middle, double fallback, bool across) {
        double page = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : fallback;
        double upper = std::max(length * zoom, page);
        double offset = across ? std::max(0.0, (page - length * zoom) / 2) : 0;
        double value = std::clamp(middle * zoom + offset - page / 2, 0.0, std::max(upper - page, 0.0));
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
    restored_ = true;
    Size doc = content_->document();
    Point middle{doc.width / 2, doc.height / 2};
    if (auto early = std::exchange(early_, std::nullopt)) {
        zoomTo(early->fit ? fitMagnification() : early->level, middle, false);
        atFit_ = early->fit || nearFit();
        return;
    }
    Rect near{-doc.width, -doc.height, doc.width * 3, doc.height * 3};
    if (state_.savedViewport && near.contains(state_.savedViewport->origin)) {
        Point origin = state_.savedViewport->origin;
        double zoom = state_.savedViewport->zoom;
        Rect visible = visibleBounds();
        zoomTo(zoom, Point{origin.x + visible.width / 2 * zoom_ / zoom, origin.y + visible.height / 2 * zoom_ / zoom}, false);
        atFit_ = nearFit();
        return;
    }
    zoomTo(fitMagnification(), middle, false);
    atFit_ = true;
}

// A scroll or zoom by hand stops a zoom or reveal on its way.
void ProjectMapView::touched() {
    lastTouched_ = monotonicSeconds();
    stopMotion();
    touches_.emit();
}

void ProjectMapView::reveal(Rect rect, double inset, bool force) {
    if (!force && monotonicSeconds() - lastTouched_ < kRevealGuard) return;
    double margin = std::max(inset / zoom_, 0.01);
    Rect visible = visibleBounds();
    Rect wanted = rect.insetBy(-margin, -margin);
    Point origin{visible.x, visible.y};
    if (wanted.x < visible.x) origin.x = wanted.x;
    else if (wanted.maxX() > visible.maxX()) origin.x = wanted.maxX() - visible.width;
    if (wanted.y < visible.y) origin.y = wanted.y;
    else if (wanted.maxY() > visible.maxY()) origin.y = wanted.maxY() - visible.height;
    if (origin == Point{visible.x, visible.y}) return;
    move(zoom_, {origin.x + visible.width / 2, origin.y + visible.height / 2}, kRevealMotion);
}

}  // namespace vesk

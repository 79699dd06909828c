/*
 * Works out where the map's nodes, names and washes stand between what was last drawn and what is
 * wanted now. The calls that set a target start the frame tick through watch while something still
 * has to move. From then on step runs once a frame: it fades the leaving names, drops the faded
 * ones and hands the time to the host, until it finds nothing moving. Since step reads
 * VeskFade::now, callers must pass times of that same clock.
 */
#include "ui/projectmap/map_content_motion.h"

#include <algorithm>

#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"

namespace vesk {

namespace {

bool reduced() { return DesignSystem::shared().reduceMotion(); }

}  // namespace

MapContentMotion::Node& MapContentMotion::node(const std::string& id) {
    // The map is sorted by id, so after "a" a call for its successor "b" just steps on. Any other
    // id, the same one again included, is looked up or made.
    if (placed_ != nodes_.end() && std::next(placed_) != nodes_.end() && std::next(placed_)->first == id) ++placed_;
    else placed_ = nodes_.try_emplace(id).first;
    return placed_->second;
}

void MapContentMotion::forget(const std::string& id) {
    // The erased node may be the one placed_ points at, and node() would then step from a dead
    // iterator; from the end it looks the next id up instead.
    placed_ = nodes_.end();
    nodes_.erase(id);
}

MapContentMotion::Placed MapContentMotion::place(const std::string& id, Rect target, Way way, double now) {
    Node& node = this->node(id);
    Rect rect = moved(node, target, way, now);
    return {rect, lift(node, way.best && !reduced(), now), reduced() ? 0 : tilt(node, way.dragged, now)};
}

Rect MapContentMotion::moved(Node& node, Rect target, Way way, double now) {
    // Without an earlier target nothing counts as changed, so a new node does not travel.
    bool changed = node.target && *node.target != target;
    node.target = target;
    // Where the node was drawn last; a new node is drawn at its target.
    Rect drawn = node.drawn.value_or(target);
    if (way.dragged || reduced()) {
        node.move.reset();
    } else if (changed) {
        // It sets out from where it was last drawn, not from the old target: on its way from x 0
        // to 100, drawn at 40 and now sent to 200, it goes on from 40 without a jump.
        Move next{drawn, target, now, 0, VeskMotion::land};
        if (way.returning) {
            next.animation = VeskAnimation{VeskAnimation::Curve::spring, 0, 0.35, 0.85};
        } else if (arranging_) {
            next.animation = VeskMotion::tidy;
            next.delay = way.tidyDelay;
        }
        node.move = next;
        watch();
    }
    drawn = target;
    // A finished move is cleared here, on placement, so a node must go on being placed or be
    // forgotten; a move left behind would count as moving and keep the frames running.
    if (node.move) {
        if (node.move->done(now)) node.move.reset();
        else drawn = node.move->at(now);
    }
    node.drawn = drawn;
    return drawn;
}

bool MapContentMotion::nodesMoving() const {
    return std::any_of(nodes_.begin(), nodes_.end(), [](const auto& each) { return each.second.move.has_value(); });
}

double MapContentMotion::lift(Node& node, bool best, double now) {
    if (!node.lift) {
        if (!best) return 0;
        node.lift.emplace(0);
    }
    VeskFade& fade = *node.lift;
    fade.set(best ? 1 : 0, reduced() ? std::nullopt : std::optional(VeskMotion::lift), now);
    // Read before the reset below, which destroys the fade that `fade` refers to.
    double level = fade.level(now);
    if (fade.moving(now)) watch();
    else if (!best) node.lift.reset();
    return level;
}

double MapContentMotion::tilt(Node& node, bool dragged, double now) {
    if (!node.tilt) {
        if (!dragged) return 0;
        node.tilt.emplace(0);
    }
    VeskFade& fade = *node.tilt;
    fade.set(dragged ? 1 : 0, reduced() ? std::nullopt : std::optional(dragged ? VeskMotion::lift : VeskMotion::land),
             now);
    double level = fade.level(now);
    if (fade.moving(now)) watch();
    else if (!dragged) node.tilt.reset();
    return level;
}

double MapContentMotion::fade(const std::string& id, double opacity, bool finding, double now) {
    // Looked up without moving placed_, so fading between two placements does not break the
    // stepping in node().
    Node& node = nodes_[id];
    if (!node.opacity) node.opacity.emplace(opacity);
    std::optional<VeskAnimation> animation;
    if (!reduced()) animation = finding ? VeskAnimation{VeskAnimation::Curve::easeOut, 0.15} : VeskMotion::swap;
    node.opacity->set(opacity, animation, now);
    if (node.opacity->moving(now)) watch();
    return node.opacity->level(now);
}

std::optional<double> MapContentMotion::opacity(const std::string& id, double now) const {
    auto found = nodes_.find(id);
    if (found == nodes_.end() || !found->second.opacity) return std::nullopt;
    return found->second.opacity->level(now);
}

double MapContentMotion::fadeName(const std::string& id, double opacity, bool fresh, double now) {
    bool reduce = reduced();
    // try_emplace leaves an existing fade as it is, so the starting level counts just for a new
    // name.
    auto [found, made] = nameFades_.try_emplace(id, VeskFade(fresh && namesShown_ ? 0 : opacity));
    if (fresh && namesShown_)
        found->second.set(opacity, VeskMotion::chosen(VeskMotion::swap, reduce), now, reduce ? 0 : 0.18);
    else found->second.set(opacity, VeskMotion::chosen({VeskAnimation::Curve::easeOut, 0.15}, reduce), now);
    if (found->second.moving(now)) watch();
    return std::clamp(found->second.level(now), 0.0, 1.0);
}

std::optional<double> MapContentMotion::nameLevel(const std::string& id, double now) const {
    auto found = nameFades_.find(id);
    if (found == nameFades_.end()) return std::nullopt;
    return std::clamp(found->second.level(now), 0.0, 1.0);
}

void MapContentMotion::nameLeaves(const std::string& id, Gtk::Box* label, double now) {
    bool reduce = reduced();
    Rect box;
    if (auto placed = nameBoxes_.find(id); placed != nameBoxes_.end()) box = placed->second;
    nameBoxes_.erase(id);
    VeskFade fade(label->get_opacity());
    auto known = nameFades_.find(id);
    // A fade under way is carried on from its present level, so a name still easing in does not
    // jump.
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
    // The list holds a bare pointer; the label stays parented until dropFaded or clear unparents
    // it.
    leavingNames_.push_back({label, box, fade});
    watch();
}

void MapContentMotion::wantWashes(const std::map<std::string, WashFades::Wanted>& wanted, double now) {
    washes_.want(wanted, reduced(), now);
    if (washing(now)) watch();
}

void MapContentMotion::clear() {
    tick_.stop();
    placed_ = nodes_.end();
    nodes_.clear();
    for (auto& name : leavingNames_) name.label->unparent();
    leavingNames_.clear();
    nameFades_.clear();
    nameBoxes_.clear();
    washes_.clear();
}

bool MapContentMotion::animating(double now) const {
    auto easing = [now](const std::optional<VeskFade>& fade) { return fade && fade->moving(now); };
    return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& each) {
        const Node& node = each.second;
        return node.move || easing(node.lift) || easing(node.opacity) || easing(node.tilt);
    });
}

bool MapContentMotion::washing(double now) const {
    return washes_.moving(now) ||
           std::any_of(nameFades_.begin(), nameFades_.end(),
                       [now](const auto& each) { return each.second.moving(now); }) ||
           !leavingNames_.empty();
}

void MapContentMotion::dropFaded(double now) {
    washes_.dropFaded(now);
    std::erase_if(leavingNames_, [now](const LeavingName& name) {
        if (name.fade.moving(now)) return false;
        name.label->unparent();
        return true;
    });
}

void MapContentMotion::watch() {
    tick_.startIfIdle(widget_, [this](const Glib::RefPtr<Gdk::FrameClock>&) { return step(); });
}

bool MapContentMotion::step() {
    double now = VeskFade::now();
    // Taken before dropFaded, so the frame in which the last leaving name goes still asks for a
    // redraw.
    bool washed = washing(now);
    bool busy = animating(now) || washed;
    for (auto& name : leavingNames_) name.label->set_opacity(std::clamp(name.fade.level(now), 0.0, 1.0));
    dropFaded(now);
    host_.frame(now, washed || settling_);
    // One more frame puts what just came to rest at its last place.
    if (busy || settling_) {
        // If frame 1 is the last busy one, it sets settling_, frame 2 draws at rest and clears it,
        // and frame 3 stops the tick and reports settled.
        settling_ = busy;
        return true;
    }
    tick_.stop();
    host_.settled();
    return false;
}

}  // namespace vesk

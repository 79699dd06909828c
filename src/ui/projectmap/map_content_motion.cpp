// Motion on the map: nodes moving to new places, lifting, tilting and fading; area names easing in and out.

#include "ui/projectmap/map_content.h"

#include <algorithm>

#include "core/projectmap/map_motion.h"
#include "ui/design/accessibility.h"
#include "ui/design/fade.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/vesk_color.h"

namespace vesk {

Rect MapContent::moved(NodeState& node, const std::string& id, Rect target, bool dragged, const MapScene& scene) {
    double now = monotonicSeconds();
    bool changed = node.target && *node.target != target;
    node.target = target;
    // Where the node was drawn last; a new node is drawn at its target.
    Rect drawn = node.drawn.value_or(target);
    if (dragged || DesignSystem::shared().reduceMotion()) {
        node.move.reset();
    } else if (changed) {
        Move next{drawn, target, now, 0, VeskMotion::land};
        if (model_.returning.get() == id) {
            next.animation = VeskAnimation{VeskAnimation::Curve::spring, 0, 0.35, 0.85};
        } else if (arranging_) {
            next.animation = VeskMotion::tidy;
            next.delay = tidyDelay(id, target, scene);
        }
        node.move = next;
        watchMoves();
    }
    drawn = target;
    if (node.move) {
        if (node.move->done(now)) node.move.reset();
        else drawn = node.move->at(now);
    }
    node.drawn = drawn;
    return drawn;
}

bool MapContent::nodesMoving() const {
    return std::any_of(nodes_.begin(), nodes_.end(), [](const auto& each) { return each.second.move.has_value(); });
}

double MapContent::tidyDelay(const std::string& id, const Rect& target, const MapScene& scene) const {
    Rect frame{0, 0, scene.canvas.width, scene.canvas.height};
    const auto& all = model_.nodes.get();
    auto node = all.find(id);
    if (node != all.end() && node->second.areaID) {
        for (const auto& area : scene.areas)
            if (area.id == *node->second.areaID) frame = area.frame;
    }
    return map_motion::tidyDelay(target, frame);
}

double MapContent::lift(NodeState& node, const std::string& id, double now) {
    bool best = isLiftedBest(id);
    if (!node.lift) {
        if (!best) return 0;
        node.lift.emplace(0);
    }
    VeskFade& fade = *node.lift;
    fade.set(best ? 1 : 0, DesignSystem::shared().reduceMotion() ? std::nullopt : std::optional(VeskMotion::lift), now);
    double level = fade.level(now);
    if (fade.moving(now)) watchMoves();
    else if (!best) node.lift.reset();
    return level;
}

void MapContent::fade(NodeState& node, double opacity) {
    double now = monotonicSeconds();
    if (!node.opacity) node.opacity.emplace(opacity);
    std::optional<VeskAnimation> animation;
    if (!DesignSystem::shared().reduceMotion())
        animation = matches_ ? VeskAnimation{VeskAnimation::Curve::easeOut, 0.15} : VeskMotion::swap;
    node.opacity->set(opacity, animation, now);
    node.button->set_opacity(node.opacity->level(now));
    if (node.opacity->moving(now)) watchMoves();
}

bool MapContent::nodesAnimating(double now) const {
    auto easing = [now](const std::optional<VeskFade>& fade) { return fade && fade->moving(now); };
    return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& each) {
        const NodeState& node = each.second;
        return node.move || easing(node.lift) || easing(node.opacity) || easing(node.tilt);
    });
}

void MapContent::watchMoves() {
    if (moveTick_.running()) return;
    moveTick_.start(*this, life_.guard([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        double now = monotonicSeconds();
        bool washed = washing(now);
        bool busy = nodesAnimating(now) || washed;
        for (auto& [id, node] : nodes_)
            if (node.opacity) node.button->set_opacity(node.opacity->level(now));
        for (auto& [id, fade] : nameFades_)
            if (auto name = names_.find(id); name != names_.end())
                name->second->set_opacity(std::clamp(fade.level(now), 0.0, 1.0));
        for (auto& name : leavingNames_) name.label->set_opacity(std::clamp(name.fade.level(now), 0.0, 1.0));
        dropFaded(now);
        relayout();
        if (washed || settling_) queue_draw();
        // One more frame puts what just came to rest at its last place.
        if (busy || settling_) {
            settling_ = busy;
            return true;
        }
        moveTick_.stop();
        settled();
        return false;
    }));
}

double MapContent::tilt(NodeState& node, bool dragged, double now) {
    if (!node.tilt) {
        if (!dragged) return 0;
        node.tilt.emplace(0);
    }
    VeskFade& fade = *node.tilt;
    fade.set(dragged ? 1 : 0, DesignSystem::shared().reduceMotion() ? std::nullopt
                              : std::optional(dragged ? VeskMotion::lift : VeskMotion::land), now);
    double level = fade.level(now);
    if (fade.moving(now)) watchMoves();
    else if (!dragged) node.tilt.reset();
    return level;
}

std::optional<double> MapContent::washLevel(const std::string& areaID) const {
    return washes_.level(areaID, monotonicSeconds());
}

double MapContent::nodeOpacity(const ProjectNode& node, bool matched) const {
    const auto& route = view_.state_.routePreview.get();
    bool candidate = route && route->candidates().contains(node.id);
    return map_motion::nodeOpacity({node.tier, matches_.has_value(), matched, route.has_value(), candidate});
}

bool MapContent::isLiftedBest(const std::string& id) const {
    const auto& route = view_.state_.routePreview.get();
    return route && route->best == id && !DesignSystem::shared().reduceMotion();
}

double MapContent::washOpacity(const std::string& areaID) const {
    return map_motion::washOpacity(matches_.has_value(), areaMatches(areaID), view_.state_.routePreview.get().has_value());
}

void MapContent::syncWashes(const MapScene& scene) {
    std::map<std::string, WashFades::Wanted> wanted;
    const auto& washes = VeskColor::washes();
    // A map without areas lies on one stone wash reaching past the document's edges.
    if (scene.isField && scene.areas.empty()) {
        Size doc = document();
        wanted[WashFades::kField] = {
            kStoneWash,
            {-40 - MapDocument::leading, -10 - MapDocument::top, doc.width + 80, doc.height + 20},
            0.7,
            false};
    }
    for (const auto& area : scene.areas) {
        std::size_t index = static_cast<std::size_t>(std::max<std::int64_t>(area.washIndex, 0)) % washes.size();
        wanted[area.id] = {index, area.frame, washOpacity(area.id), matches_ && !areaMatches(area.id)};
    }
    double now = monotonicSeconds();
    washes_.want(wanted, DesignSystem::shared().reduceMotion(), now);
    if (washing(now)) watchMoves();
}

bool MapContent::washing(double now) const {
    return washes_.moving(now) ||
           std::any_of(nameFades_.begin(), nameFades_.end(),
                       [now](const auto& each) { return each.second.moving(now); }) ||
           !leavingNames_.empty();
}

void MapContent::dropFaded(double now) {
    washes_.dropFaded(now);
    std::erase_if(leavingNames_, [now](const LeavingName& name) {
        if (name.fade.moving(now)) return false;
        name.label->unparent();
        return true;
    });
}

void MapContent::fadeName(const std::string& id, Gtk::Widget& label, double opacity, bool fresh) {
    double now = monotonicSeconds();
    bool reduce = DesignSystem::shared().reduceMotion();
    auto [found, made] = nameFades_.try_emplace(id, VeskFade(fresh && namesShown_ ? 0 : opacity));
    if (fresh && namesShown_) found->second.set(opacity, VeskMotion::chosen(VeskMotion::swap, reduce), now, reduce ? 0 : 0.18);
    else found->second.set(opacity, VeskMotion::chosen({VeskAnimation::Curve::easeOut, 0.15}, reduce), now);
    label.set_opacity(std::clamp(found->second.level(now), 0.0, 1.0));
    if (found->second.moving(now)) watchMoves();
}

void MapContent::nameLeaves(const std::string& id, Gtk::Box* label) {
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

}  // namespace vesk

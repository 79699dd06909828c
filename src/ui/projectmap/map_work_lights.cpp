/*
 * Keeps a pair of lights for each project that is working and has a rectangle in the scene. `sync`
 * drops the pairs that no longer qualify, then creates or updates the others; `nodeAt` records
 * where a pair belongs and `place` hands those frames to the host. Lights and frames are separate
 * maps under the same ids, so `sync` has to create a pair before `nodeAt` will keep a frame for
 * it.
 */
#include "ui/projectmap/map_work_lights.h"

namespace vesk {

void MapWorkLights::sync(const MapScene& scene, const std::optional<std::map<std::string, MapSearch::Match>>& matches) {
    const auto& all = model_.nodes.get();
    const auto& events = model_.activityEvents.get();
    for (auto it = lights_.begin(); it != lights_.end();) {
        auto node = all.find(it->first);
        bool working =
            node != all.end() && node->second.live && node->second.live->isWorking() && scene.rects.contains(it->first);
        if (working) {
            ++it;
            continue;
        }
        // Both widgets leave their parent before `erase` destroys them; `erase` returns the next
        // entry, so this branch does not advance the iterator itself.
        it->second.first->unparent();
        it->second.second->unparent();
        it = lights_.erase(it);
    }
    // The scene's rectangles and the model's nodes are both in id order: walked side by side.
    auto node = all.begin();
    for (const auto& [id, rect] : scene.rects) {
        while (node != all.end() && node->first < id) ++node;
        if (node == all.end() || node->first != id || !node->second.live || !node->second.live->isWorking()) continue;
        auto count = events.find(id);
        int token = count == events.end() ? 0 : count->second;
        // Creates an empty pair for a new project, filled just below; later calls find the widgets
        // there and only update them.
        auto& pair = lights_[id];
        if (!pair.first) {
            pair.first = std::make_unique<MapLight>(MapLight::Kind::pool, token);
            pair.second = std::make_unique<MapLight>(MapLight::Kind::fixture, token);
            host_.markLayered(*pair.first);
            host_.markLayered(*pair.second);
            pair.first->set_parent(layers_);
            pair.second->set_parent(layers_);
        }
        // While finding, the pools of projects that do not match dim.
        pair.first->set_opacity(matches && !matches->contains(id) ? 0.55 : 1);
        for (auto* light : {pair.first.get(), pair.second.get()}) {
            light->setNode({rect.width, rect.height});
            light->setQuiet(node->second.live->kind == ProjectLive::Kind::quiet);
            light->setFlickerToken(token);
        }
    }
}

void MapWorkLights::nodeAt(const std::string& id, const Rect& rect, const Rect& lifted) {
    if (lights_.contains(id)) frames_[id] = {MapLight::frame(rect), MapLight::frame(lifted)};
}

void MapWorkLights::place() const {
    for (const auto& [id, frames] : frames_) {
        auto light = lights_.find(id);
        // `sync` erases lights but not frames, so a frame can outlast its light until the next
        // `clearFrames`.
        if (light == lights_.end()) continue;
        host_.placeAt(*light->second.first, frames.first);
        host_.placeAt(*light->second.second, frames.second);
    }
}

void MapWorkLights::release() {
    for (auto& [id, pair] : lights_) {
        pair.first->unparent();
        pair.second->unparent();
    }
    lights_.clear();
    frames_.clear();
}

}  // namespace vesk

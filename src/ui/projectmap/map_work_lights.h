#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "core/projectmap/map_search.h"
#include "core/projectmap/project_map_model.h"
#include "ui/projectmap/map_lights.h"

namespace vesk {

// The pool under and the lamp over each working project, children of the map's layers, flickering
// with its agent's events and placed at their nodes' places.
class MapWorkLights {
public:
    class Host {
    public:
        // A child at a document rectangle, scaled by the zoom; at least its own size.
        virtual void placeAt(Gtk::Widget& child, const Rect& rect) const = 0;
        // Marks a child the map draws by its own level.
        virtual void markLayered(Gtk::Widget& child) const = 0;

    protected:
        ~Host() = default;
    };

    using Lights = std::map<std::string, std::pair<std::unique_ptr<MapLight>, std::unique_ptr<MapLight>>>;

    MapWorkLights(Gtk::Widget& layers, Host& host, ProjectMapModel& model)
        : layers_(layers), host_(host), model_(model) {}

    // One light per working project of the scene; while finding, the pools of those not matched dim.
    void sync(const MapScene& scene, const std::optional<std::map<std::string, MapSearch::Match>>& matches);
    // The places a new allocation found: forgotten, then kept for each node drawn at `rect`, risen to `lifted`.
    void clearFrames() { frames_.clear(); }
    void nodeAt(const std::string& id, const Rect& rect, const Rect& lifted);
    // The lights at their nodes' places.
    void place() const;
    const Lights& lights() const { return lights_; }
    // Lets go of every light.
    void release();

private:
    Gtk::Widget& layers_;
    Host& host_;
    ProjectMapModel& model_;
    Lights lights_;                                        // pool, fixture
    std::map<std::string, std::pair<Rect, Rect>> frames_;  // pool, fixture
};

}  // namespace vesk

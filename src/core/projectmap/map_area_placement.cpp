// One area's nodes returned to their stored places where those are free, the others at the free
// spot nearest their stored place or the cluster's.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/projectmap/map_layout.h"
#include "core/projectmap/map_rows.h"

namespace vesk {
namespace {

using Layout = ProjectMapLayout;
using map_rows::grownUp;

constexpr double kShifts[] = {0, -4, 4, -8, 8, -12, 12};

bool inside(const Rect& rect, const Rect& bounds) {
    return rect.x >= bounds.x && rect.y >= bounds.y && rect.maxX() <= bounds.maxX() && rect.maxY() <= bounds.maxY();
}

// Sizes of nodes that found no place. The occupied rectangles only grow: a node no smaller than
// one that found no place finds none either.
class Unplaceable {
public:
    bool rulesOut(double w, double h, double z) const {
        return std::any_of(sizes_.begin(), sizes_.end(), [&](const auto& failed) {
            return w >= std::get<0>(failed) && h >= std::get<1>(failed) && z >= std::get<2>(failed);
        });
    }
    void add(double w, double h, double z) {
        // What it bounds no longer bounds anything it does not.
        std::erase_if(sizes_, [&](const auto& failed) {
            return std::get<0>(failed) >= w && std::get<1>(failed) >= h && std::get<2>(failed) >= z;
        });
        sizes_.emplace_back(w, h, z);
    }

private:
    std::vector<std::tuple<double, double, double>> sizes_;
};

// One area's nodes at their stored places where they are free, then each other at the free spot
// nearest its stored place or the cluster's; packed from scratch when a node other than a label
// finds none.
class AreaPlacement {
public:
    AreaPlacement(const MapAreaInput& area, Rect frame, const Layout::Packings::StoredPositions& stored,
                  Layout::Packings* packings)
        : area_(area), frame_(frame), packings_(packings) {
        places_.reserve(area.nodes.size());
        for (const auto& node : area.nodes) places_.push_back(remembered(stored, node));
    }

    Layout::Placed place() {
        if (std::all_of(places_.begin(), places_.end(), [](const auto* place) { return !place; }))
            return scratch(Layout::packArea(area_, frame_, packings_));
        occupied_.add(Layout::nameBox(frame_, area_.nameWidth));
        taken_.reserve(area_.nodes.size());
        for (const auto* node : placeAtStoredSpots()) {
            if (auto spot = freeSpotFor(*node)) {
                take(*node, *spot);
                if (!placeOf(*node)) result_.fresh.insert(node->id);
                continue;
            }
            if (!wholePacking_) wholePacking_ = Layout::packArea(area_, frame_, packings_);
            if (node->tier != MapTier::label || *wholePacking_) return scratch(*wholePacking_);
            ++result_.hidden;
        }
        nameTaken();
        return std::move(result_);
    }

private:
    const AreasFile::Position* remembered(const Layout::Packings::StoredPositions& stored,
                                          const MapNodeInput& node) const {
        const auto* found = packings_ ? packings_->position(stored, node.id) : Layout::Packings::find(stored, node.id);
        return found && found->areaID == area_.id ? found : nullptr;
    }
    const AreasFile::Position* placeOf(const MapNodeInput& node) const {
        return places_[static_cast<std::size_t>(&node - area_.nodes.data())];
    }

    Layout::Placed scratch(std::optional<MapRects> packed) const {
        Layout::Placed result;
        if (packed) result.nodes = std::move(*packed);
        else {
            auto fallback = Layout::fallbackPack(area_, frame_, packings_);
            result.nodes = std::move(fallback.nodes);
            result.hidden = fallback.hidden;
        }
        for (const auto& [id, rect] : result.nodes) result.fresh.insert(id);
        return result;
    }

    void take(const MapNodeInput& node, Rect rect) {
        taken_.emplace_back(&node.id, rect);
        occupied_.add(node.working ? grownUp(rect, Layout::activityZone) : rect);
    }

    Rect spotOf(const MapNodeInput& node, const AreasFile::Position& position, bool centred) const {
        double x = std::round(frame_.x + position.x * frame_.width),
               y = std::round(frame_.y + position.y * frame_.height);
        if (centred && position.height) y = std::round(y + (*position.height - node.size.height) / 2);
        return Rect{x, y, node.size.width, node.size.height};
    }

    // Each node at its stored spot, or a few points aside, where that is free; the others left aside.
    std::vector<const MapNodeInput*> placeAtStoredSpots() {
        std::vector<const MapNodeInput*> nodes;
        nodes.reserve(area_.nodes.size());
        for (const auto& node : area_.nodes) nodes.push_back(&node);
        auto byTier = [](const auto* a, const auto* b) { return a->tier < b->tier; };
        if (!std::is_sorted(nodes.begin(), nodes.end(), byTier)) std::stable_sort(nodes.begin(), nodes.end(), byTier);
        std::vector<const MapNodeInput*> aside;
        for (const auto* node : nodes) {
            const auto* position = placeOf(*node);
            auto spot = position ? freeNearStoredSpot(*node, *position) : std::nullopt;
            if (spot) take(*node, *spot);
            else aside.push_back(node);
        }
        return aside;
    }

    std::optional<Rect> freeNearStoredSpot(const MapNodeInput& node, const AreasFile::Position& position) const {
        Rect bounds = frame_.insetBy(-2, -2);
        Rect spot = spotOf(node, position, true);
        for (double shift : kShifts) {
            Rect candidate = spot.offsetBy(shift, 0);
            if (!inside(candidate, bounds)) continue;
            Rect test = node.working ? grownUp(candidate, Layout::activityZone) : candidate;
            test = {test.x - 4, test.y - 2, test.width + 8, test.height + 4};
            if (!occupied_.meets(test)) return candidate;
        }
        return std::nullopt;
    }

    // The free spot nearest where the node stood, or the cluster's slot for a node without a place.
    std::optional<Rect> freeSpotFor(const MapNodeInput& node) {
        const auto* position = placeOf(node);
        double w = node.size.width, h = node.size.height, z = node.working ? Layout::activityZone : 0;
        if (unplaceable_.rulesOut(w, h, z)) return std::nullopt;
        Point target =
            position ? spotOf(node, *position, false).center()
                     : Point{frame_.x + 12 + (frame_.width - 24) * 0.44, std::min(frame_.y + 110, frame_.maxY() - 20)};
        map_rows::Seeker seeker{node.size, z, target, frame_.x + 12, frame_.maxX() - 12 - w};
        double yMin = frame_.y + 40 + z, yMax = frame_.maxY() - 8 - h;
        std::optional<Rect> spot;
        if (seeker.xMin <= seeker.xMax && yMin <= yMax)
            spot = map_rows::nearestFree(seeker, roomFor(h, z, yMin, yMax), occupied_).spot;
        if (!spot) unplaceable_.add(w, h, z);
        return spot;
    }

    const map_rows::RowRoom& roomFor(double h, double z, double yMin, double yMax) {
        auto found = std::find_if(rooms_.begin(), rooms_.end(), [&](const auto& room) { return room.holds(h, z); });
        if (found == rooms_.end()) return rooms_.emplace_back(frame_, h, z, yMin, yMax, occupied_.all());
        found->update(occupied_.all());
        return *found;
    }

    // The places in order of id; an id placed twice keeps its last place.
    void nameTaken() {
        std::stable_sort(taken_.begin(), taken_.end(),
                         [](const auto& a, const auto& b) { return *a.first < *b.first; });
        for (auto each = taken_.begin(); each != taken_.end(); ++each) {
            auto after = std::next(each);
            if (after == taken_.end() || *after->first != *each->first)
                result_.nodes.emplace_hint(result_.nodes.end(), *each->first, each->second);
        }
    }

    const MapAreaInput& area_;
    Rect frame_;
    Layout::Packings* packings_;
    // Each node's stored place, looked up once.
    std::vector<const AreasFile::Position*> places_;
    map_rows::Occupied occupied_;
    // Places named once all are made.
    std::vector<std::pair<const std::string*, Rect>> taken_;
    std::vector<map_rows::RowRoom> rooms_;
    Unplaceable unplaceable_;
    std::optional<std::optional<MapRects>> wholePacking_;
    Layout::Placed result_;
};

}  // namespace

ProjectMapLayout::Placed ProjectMapLayout::placeArea(const MapAreaInput& area, Rect frame,
                                                     const std::map<std::string, AreasFile::Position>& stored,
                                                     Packings* packings) {
    return AreaPlacement(area, frame, stored, packings).place();
}

}  // namespace vesk

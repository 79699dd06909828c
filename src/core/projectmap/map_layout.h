#pragma once
// The layout of the projects map: area frames on a canvas, project nodes packed inside them or
// returned to their stored places, the strip of just-added projects, and the free field of a map
// without areas. Pure and deterministic; points, origin top-left, y downward.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/areas/areas_file.h"
#include "core/base/geometry.h"

namespace vesk {

// Size class of a node, brightest first.
enum class MapTier { lit, card, label };

struct MapNodeInput {
    std::string id;
    MapTier tier = MapTier::label;
    Size size;
    // An agent works on the project: the node keeps the activity band above it free.
    bool working = false;
    bool operator==(const MapNodeInput&) const = default;
};

struct MapAreaInput {
    std::string id;
    double nameWidth = 0;
    // Ordered by tier, then by project order.
    std::vector<MapNodeInput> nodes;
    bool operator==(const MapAreaInput&) const = default;
};

using MapRects = std::map<std::string, Rect>;

struct ProjectMapLayout {
    static constexpr double litHeight = 52;
    static constexpr double cardHeight = 30;
    static constexpr double labelHeight = 18;
    static constexpr double activityZone = 26;
    static constexpr Size baseCanvas{960, 552};
    static constexpr double streetX = 20;
    static constexpr double streetY = 14;
    static constexpr double gaps[] = {22, 28, 18, 26, 20, 30, 24};
    static constexpr double moreRowHeight = 24;
    // Stored geometry beyond this, negative or not finite counts as not stored.
    static constexpr double kLargestStored = 20000;

    struct Result {
        Size canvas;
        MapRects frames;
        MapRects rects;
        // Positions to store for the nodes placed afresh.
        std::map<std::string, AreasFile::Position> positions;
        bool freshFrames = true;
        std::optional<Rect> justAdded;
        // Nodes left out (labels, and a crowded cluster's rows past the frame), per area that could not show all.
        std::map<std::string, int> hidden;
        bool operator==(const Result&) const = default;
    };

    // A map with areas: canvas, frames (stored when they still fit), nodes and the just-added strip.
    static Result layout(const std::vector<MapAreaInput>& areas, const AreasFile& stored,
                         const std::vector<MapNodeInput>& justAdded);

    // What one layout learnt of its areas: each area's weight and minimum width, its nodes by
    // kind and its packings by frame. Packing is a function of the area and the frame alone, so
    // the search for frames, the placing and a fresh layout tried after stored frames pack an
    // area in a frame once.
    struct Packings {
        struct Kinds {
            std::vector<MapNodeInput> cluster, labels;
        };
        struct Measures {
            double weight = 0, minimumWidth = 0;
        };
        using Key = std::tuple<const MapAreaInput*, double, double, double, double>;
        std::map<const MapAreaInput*, Kinds> kinds;
        std::map<const MapAreaInput*, Measures> measured;
        std::map<Key, std::optional<MapRects>> packed;
        const Kinds& of(const MapAreaInput& area);
        const Measures& measures(const MapAreaInput& area);
        // A node's stored position, by a hash of the stored positions made once.
        using StoredPositions = std::map<std::string, AreasFile::Position>;
        const AreasFile::Position* position(const StoredPositions& stored, const std::string& id);
        static const AreasFile::Position* find(const StoredPositions& stored, const std::string& id);
        const StoredPositions* indexed = nullptr;
        // Open addressing over a power of two of slots, at most half of them taken.
        std::vector<std::pair<std::string_view, const AreasFile::Position*>> positions;
    };
    static MapRects frames(const std::vector<MapAreaInput>& areas, Size canvas,
                           const std::map<std::string, double>& extraWidth, Packings* packings = nullptr);
    static std::vector<int> rowCounts(int count);
    // The rows' heights on a canvas of that height, whole points, by the rows' weights.
    static std::vector<double> rowHeights(double canvasHeight, const std::vector<double>& rowWeights);
    // A crowded area's frame widens by this up to so many times before the canvas grows.
    static constexpr double kWidening = 16;
    static constexpr int kWidenings = 12;
    // The frames on that canvas, crowded areas widened, where every area packs; none when the
    // canvas must grow.
    static std::optional<MapRects> widened(const std::vector<MapAreaInput>& areas, Size canvas, Packings& packings);
    // Whether some area's labels need more rows than any frame that canvas may give it holds, so
    // that no widening packs every area.
    static bool packsNowhere(const std::vector<MapAreaInput>& areas, Size canvas, Packings& packings);
    static double minimumWidth(const MapAreaInput& area);
    static double weight(const MapAreaInput& area);
    // Splits the total in proportion to the weights, never under the minimums.
    static std::vector<double> distribute(double total, const std::vector<double>& weights,
                                          const std::vector<double>& minimums);

    // Packing one area from scratch; none when no tidy packing fits.
    static std::optional<MapRects> packArea(const MapAreaInput& area, Rect frame, Packings* packings = nullptr);
    struct Fallback {
        MapRects nodes;
        int hidden = 0;
    };
    static Fallback fallbackPack(const MapAreaInput& area, Rect frame, Packings* packings = nullptr);
    static MapRects placeCluster(Rect frame, const std::vector<MapNodeInput>& nodes, double lead, double across);
    static std::optional<MapRects> packLabels(std::vector<Rect> occupied, Rect frame,
                                              const std::vector<MapNodeInput>& labels, int seed, double topClear,
                                              double bottom);
    struct Around {
        MapRects placed;
        std::vector<MapNodeInput> left;
    };
    static Around packAround(std::vector<Rect> occupied, Rect box, const std::vector<MapNodeInput>& labels,
                             Point center, double gap, double pitch, double topClear);
    // The free horizontal runs of one label row, left to right.
    static std::vector<std::pair<double, double>> runs(double y, const std::vector<Rect>& occupied, double left,
                                                       double right, double vertical, double side);
    // Where a node of that size starts the first row of a cluster.
    static Rect clusterSlot(Rect frame, Size size);
    // The FNV-1a hash of the area id modulo 97.
    static int seed(const std::string& areaID);
    // Where the area's name label is drawn.
    static Rect nameBox(Rect frame, double nameWidth);

    // One area's nodes at their stored places where they are free, the others nearest a target.
    struct Placed {
        MapRects nodes;
        std::set<std::string> fresh;
        int hidden = 0;
    };
    static Placed placeArea(const MapAreaInput& area, Rect frame,
                            const std::map<std::string, AreasFile::Position>& stored, Packings* packings = nullptr);

    // A map without areas: lit nodes in the centre, cards above and below, labels around.
    struct Field {
        Size canvas;
        MapRects nodes;
    };
    static Field field(const std::vector<MapNodeInput>& nodes, double width, double minHeight);

    // A stored frame or canvas that can be trusted.
    static std::optional<Rect> usable(const AreasFile::Frame& frame);

private:
    static Result layout(const std::vector<MapAreaInput>& areas, const AreasFile& stored,
                         const std::vector<MapNodeInput>& justAdded, Packings& packings);
    static std::optional<MapRects> packAfresh(const MapAreaInput& area, Rect frame, const Packings::Kinds& kinds);
    // The canvas and frames of a fresh layout: the canvas grows and crowded areas widen until every area packs.
    static std::pair<Size, MapRects> searchFrames(const std::vector<MapAreaInput>& areas, Packings& packings);
    // Whether a fresh layout would leave out fewer labels than the `hidden` of the stored frames,
    // counted without laying it out; never when it would give the same frames.
    static bool freshHidesFewer(const std::vector<MapAreaInput>& areas, const MapRects& storedFrames, int hidden,
                                Packings& packings);
    // Labels placed around the centre, rows nearest it first, in the runs nearest it; the count placed.
    static std::size_t placeAround(std::vector<Rect> occupied, Rect box, const std::vector<MapNodeInput>& labels,
                                   Point center, double gap, double pitch, double topClear, MapRects* into);
    // The labels the fallback leaves out; with `into`, the area's places.
    static int fallbackLabels(const MapAreaInput& area, Rect frame, Packings& packings, MapRects* into);
};

}  // namespace vesk

#include "core/projectmap/map_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "core/seals/seal_pigment.h"

namespace vesk {

namespace {

using Layout = ProjectMapLayout;

constexpr std::pair<double, double> kClusterAttempts[] = {{30, 0.44}, {0, 0.44}, {30, 0.3}, {0, 0.3}};
constexpr std::pair<double, bool> kLabelPasses[] = {{0.72, false}, {0.84, false}, {1.0, false}, {1.0, true}};
constexpr double kPitches[] = {32, 30, 28, 26, 24};
constexpr double kLineOffsets[] = {0.5, 0.22, 0.74, 0.36, 0.64, 0.14, 0.86, 0.42, 0.58, 0.28};
constexpr double kShifts[] = {0, -4, 4, -8, 8, -12, 12};

double round(double value) { return std::round(value); }

Rect grownUp(Rect rect, double by) { return {rect.x, rect.y - by, rect.width, rect.height + by}; }

bool inside(const Rect& rect, const Rect& bounds) {
    return rect.x >= bounds.x && rect.y >= bounds.y && rect.maxX() <= bounds.maxX() && rect.maxY() <= bounds.maxY();
}

struct Split {
    std::vector<MapNodeInput> cluster;
    std::vector<MapNodeInput> labels;
};

Split split(const MapAreaInput& area) {
    Split result;
    for (const auto& node : area.nodes) (node.tier == MapTier::label ? result.labels : result.cluster).push_back(node);
    return result;
}

// The name box and the cluster, working nodes with their activity band.
std::vector<Rect> occupiedBy(const Rect& nameBox, const MapRects& cluster, const std::vector<MapNodeInput>& nodes) {
    std::vector<Rect> occupied{nameBox};
    for (const auto& node : nodes) {
        auto found = cluster.find(node.id);
        if (found == cluster.end()) continue;
        occupied.push_back(node.working ? grownUp(found->second, Layout::activityZone) : found->second);
    }
    return occupied;
}

// Rows of the attempt visited from the middle outward, the lower index first on ties.
std::vector<std::size_t> middleFirst(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    double middle = (static_cast<double>(count) - 1) / 2;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return std::abs(a - middle) < std::abs(b - middle); });
    return order;
}

std::optional<MapRects> attempt(const std::vector<double>& rows, double cap, bool tight, std::vector<Rect> occupied,
                                const Rect& frame, const std::vector<MapNodeInput>& labels, int seed) {
    // Most attempts fail: places are kept by label index and named only on success.
    std::vector<Rect> placed;
    placed.reserve(labels.size());
    std::size_t next = 0;
    int g = seed % 7;
    auto order = middleFirst(rows.size());
    for (std::size_t k = 0; k < order.size() && next < labels.size(); ++k) {
        std::size_t r = order[k];
        double y = rows[r];
        auto runs = Layout::runs(y, occupied, frame.x + 10, frame.maxX() - 10, 6, 14);
        std::stable_sort(runs.begin(), runs.end(),
                         [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
        for (const auto& [s, e] : runs) {
            if (next >= labels.size()) break;
            double length = e - s;
            double usable = length > 150 ? length * cap : length;
            double lineWidth = 0;
            std::vector<double> lineGaps;
            while (next + lineGaps.size() < labels.size()) {
                const auto& label = labels[next + lineGaps.size()];
                double gap = lineGaps.empty() ? 0 : tight ? 16 : Layout::gaps[(g + lineGaps.size()) % 7];
                if (lineWidth + gap + label.size.width > usable) break;
                lineWidth += gap + label.size.width;
                lineGaps.push_back(gap);
            }
            if (lineGaps.empty()) continue;
            g += static_cast<int>(lineGaps.size());
            double offset = kLineOffsets[(seed + 3 * r + k) % 10];
            double x = s + (length - lineWidth) * offset;
            for (double gap : lineGaps) {
                const auto& label = labels[next++];
                x += gap;
                Rect rect{round(x), y, label.size.width, label.size.height};
                placed.push_back(rect);
                occupied.push_back(rect);
                x += label.size.width;
            }
        }
    }
    if (next < labels.size()) return std::nullopt;
    MapRects result;
    for (std::size_t i = 0; i < labels.size(); ++i) result.try_emplace(labels[i].id, placed[i]);
    return result;
}

// The last row's index at a pitch, below the clear top and above the bottom margin.
double rowCount(const Rect& frame, double pitch, double topClear, double bottom) {
    return std::floor((frame.height - topClear - bottom - Layout::labelHeight) / pitch);
}

// No row offers more than the frame's inner width: fewer rows than this cannot hold the labels.
double fewestRows(const Rect& frame, const std::vector<MapNodeInput>& labels) {
    double total = 0;
    for (const auto& label : labels) total += label.size.width;
    double rowLength = std::max(frame.width - 20, 1.0);
    return std::ceil(total / rowLength);  // compared as a float: it may pass any integer
}

// Whether some pitch gives the frame that many rows.
bool someRowsHold(const Rect& frame, double rowsNeeded, double topClear, double bottom) {
    if (!std::isfinite(rowsNeeded)) return false;
    return std::any_of(std::begin(kPitches), std::end(kPitches), [&](double pitch) {
        double n = rowCount(frame, pitch, topClear, bottom);
        return !(n < 0 || n + 1 < rowsNeeded);
    });
}

int hiddenIn(const std::map<std::string, int>& hidden) {
    int total = 0;
    for (const auto& [id, count] : hidden) total += count;
    return total;
}

// The widest free run of each row a node of height h and activity zone z may stand in, rows every
// 2 points from the top. A row's band spans the frame from y - 8 - z to y + h + 8: a spot with its
// margins needs a run of its width there, so a row without one is passed by. A spot taken changes
// only the rows whose band it meets, and only those are swept again.
class RowRoom {
public:
    RowRoom(const Rect& frame, double h, double z, double yMin, double yMax, const std::vector<Rect>& occupied)
        : frame_(frame), h_(h), z_(z), taken_(occupied.size()) {
        rows_.reserve(static_cast<std::size_t>(std::max(0.0, (yMax - yMin) / 2)) + 2);
        for (double y = yMin; y <= yMax; y += 2) rows_.push_back(y);
        widest_.resize(rows_.size());
        for (const Rect& rect : occupied)
            if (auto span = meeting(rect)) spans_.push_back(*span);
        std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
        sweep(0, rows_.size());
    }
    bool holds(double h, double z) const { return h_ == h && z_ == z; }
    // Takes in what was occupied since.
    void update(const std::vector<Rect>& occupied) {
        for (; taken_ < occupied.size(); ++taken_)
            if (auto span = add(occupied[taken_])) sweep(span->first, span->end);
    }
    const std::vector<double>& rows() const { return rows_; }
    const std::vector<double>& widest() const { return widest_; }

private:
    // A rectangle's extent across and the rows whose band it meets.
    struct Span {
        std::size_t first, end;
        double x, maxX;
    };

    Rect band(double y) const { return {frame_.x, y - 8 - z_, frame_.width, h_ + 16 + z_}; }
    std::optional<Span> meeting(const Rect& rect) const {
        if (!(frame_.x < rect.maxX() && rect.x < frame_.maxX())) return std::nullopt;
        auto first =
            std::partition_point(rows_.begin(), rows_.end(), [&](double y) { return !(rect.y < band(y).maxY()); });
        auto end = std::partition_point(first, rows_.end(), [&](double y) { return band(y).y < rect.maxY(); });
        if (first == end) return std::nullopt;
        return Span{static_cast<std::size_t>(first - rows_.begin()), static_cast<std::size_t>(end - rows_.begin()),
                    rect.x, rect.maxX()};
    }
    std::optional<Span> add(const Rect& rect) {
        auto span = meeting(rect);
        if (!span) return std::nullopt;
        auto at = std::upper_bound(spans_.begin(), spans_.end(), span->first,
                                   [](std::size_t row, const Span& other) { return row < other.first; });
        spans_.insert(at, *span);
        return span;
    }
    // Rows first to end, downward, with what meets the row kept ordered by x; a row met by the
    // same as the row above has its room.
    void sweep(std::size_t first, std::size_t end) {
        meeting_.clear();
        auto next = spans_.begin();
        // The first row that something meeting the row above no longer meets.
        std::size_t soonest = 0;
        for (std::size_t row = first; row < end; ++row) {
            bool changed = row == first || row >= soonest;
            for (; next != spans_.end() && next->first <= row; ++next) {
                if (next->end <= row) continue;
                auto at = std::upper_bound(meeting_.begin(), meeting_.end(), next->x,
                                           [](double x, const Span& span) { return x < span.x; });
                meeting_.insert(at, *next);
                changed = true;
            }
            if (!changed) {
                widest_[row] = widest_[row - 1];
                continue;
            }
            // What ended above the row is dropped on the way.
            double cursor = frame_.x, widest = 0;
            std::size_t kept = 0;
            soonest = rows_.size();
            for (const Span& span : meeting_) {
                if (span.end <= row) continue;
                meeting_[kept++] = span;
                soonest = std::min(soonest, span.end);
                widest = std::max(widest, span.x - cursor);
                cursor = std::max(cursor, span.maxX);
            }
            meeting_.resize(kept);
            widest_[row] = std::max(widest, frame_.maxX() - cursor);
        }
    }

    Rect frame_;
    double h_, z_;
    std::size_t taken_;
    std::vector<double> rows_, widest_;
    // Ordered by first row.
    std::vector<Span> spans_, meeting_;
};

}  // namespace

int ProjectMapLayout::seed(const std::string& areaID) { return static_cast<int>(seal_pigment::fnv1a(areaID) % 97); }

Rect ProjectMapLayout::nameBox(Rect frame, double nameWidth) { return {frame.x + 6, frame.y + 8, nameWidth + 30, 20}; }

std::vector<int> ProjectMapLayout::rowCounts(int count) {
    int rows = count <= 3 ? 1 : count <= 6 ? 2 : 3;
    std::vector<int> result;
    for (int i = 0; i < rows; ++i) result.push_back(count / rows + (i < count % rows ? 1 : 0));
    return result;
}

double ProjectMapLayout::weight(const MapAreaInput& area) {
    double sum = 0;
    for (const auto& node : area.nodes) sum += node.tier == MapTier::lit ? 12000 : node.tier == MapTier::card ? 4500 : 2200;
    return std::max(sum, 8000.0);
}

double ProjectMapLayout::minimumWidth(const MapAreaInput& area) {
    double widest = 0;
    for (const auto& node : area.nodes)
        if (node.tier != MapTier::label) widest = std::max(widest, node.size.width);
    return std::max({area.nameWidth + 24, 170.0, widest + 24});
}

std::vector<double> ProjectMapLayout::distribute(double total, const std::vector<double>& weights,
                                                 const std::vector<double>& minimums) {
    std::vector<double> result(weights.size(), 0);
    std::vector<bool> pinned(weights.size(), false);
    while (true) {
        double used = 0, freeWeight = 0;
        bool anyFree = false;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) used += result[i];
            else {
                anyFree = true;
                freeWeight += weights[i];
            }
        }
        if (!anyFree) break;
        freeWeight = std::max(freeWeight, 1.0);
        bool pinnedNow = false;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) continue;
            result[i] = (total - used) * weights[i] / freeWeight;
            if (result[i] < minimums[i]) {
                result[i] = minimums[i];
                pinned[i] = true;
                pinnedNow = true;
            }
        }
        if (!pinnedNow) break;
    }
    return result;
}

MapRects ProjectMapLayout::frames(const std::vector<MapAreaInput>& areas, Size canvas,
                                  const std::map<std::string, double>& extraWidth, Packings* packings) {
    Packings once;
    Packings& known = packings ? *packings : once;
    auto weight = [&](const MapAreaInput& area) { return known.measures(area).weight; };
    auto minimumWidth = [&](const MapAreaInput& area) { return known.measures(area).minimumWidth; };
    MapRects result;
    if (areas.empty()) return result;
    auto counts = rowCounts(static_cast<int>(areas.size()));
    std::size_t rows = counts.size();
    std::vector<double> rowWeights;
    double total = 0;
    for (std::size_t row = 0, first = 0; row < rows; first += counts[row], ++row) {
        double sum = 0;
        for (int i = 0; i < counts[row]; ++i) sum += weight(areas[first + i]);
        rowWeights.push_back(sum);
        total += sum;
    }
    double available = canvas.height - streetY * (static_cast<double>(rows) - 1);
    std::vector<double> heights;
    for (double w : rowWeights)
        heights.push_back(available / rows * 0.5 + available * 0.5 * w / std::max(total, 1.0));
    bool anyLow = std::any_of(heights.begin(), heights.end(), [](double h) { return h < 150; });
    if (anyLow && rows * 150 <= available) {
        for (double& h : heights) h = std::max(h, 150.0);
        double excess = std::accumulate(heights.begin(), heights.end(), 0.0) - available;
        double slack = 0;
        for (double h : heights)
            if (h > 150) slack += h - 150;
        if (slack > 0) {
            for (double& h : heights)
                if (h > 150) h -= excess * (h - 150) / slack;
        }
    }
    double y = 0;
    for (std::size_t row = 0, first = 0; row < rows; first += counts[row], ++row) {
        double height = row + 1 == rows ? canvas.height - y : round(heights[row]);
        int n = counts[row];
        double width = canvas.width - streetX * (n - 1);
        std::vector<double> weights, minimums;
        for (int i = 0; i < n; ++i) {
            const auto& area = areas[first + i];
            auto extra = extraWidth.find(area.id);
            weights.push_back(weight(area));
            minimums.push_back(minimumWidth(area) + (extra == extraWidth.end() ? 0 : extra->second));
        }
        auto widths = distribute(width, weights, minimums);
        // No frame under its minimum: a row whose minimums pass the canvas runs past it.
        double others = 0;
        for (int i = 0; i < n; ++i) {
            widths[i] = std::max(round(widths[i]), std::ceil(minimums[i]));
            if (i + 1 < n) others += widths[i];
        }
        if (n > 0) widths[n - 1] = std::max(width - others, std::ceil(minimums[n - 1]));
        double x = 0;
        for (int i = 0; i < n; ++i) {
            result[areas[first + i].id] = Rect{x, y, widths[i], height};
            x += widths[i] + streetX;
        }
        y += height + streetY;
    }
    return result;
}

MapRects ProjectMapLayout::placeCluster(Rect frame, const std::vector<MapNodeInput>& nodes, double lead, double across) {
    MapRects result;
    if (nodes.empty()) return result;
    double limit = (frame.width - 24) * 0.9;
    std::vector<std::vector<const MapNodeInput*>> rows{{&nodes.front()}};
    double running = nodes.front().size.width;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        double w = nodes[i].size.width;
        if (running + 14 + w > limit) {
            rows.push_back({&nodes[i]});
            running = w;
        } else {
            rows.back().push_back(&nodes[i]);
            running += 14 + w;
        }
    }
    double y = frame.y + 40 + lead;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& row = rows[index];
        if (std::any_of(row.begin(), row.end(), [](const MapNodeInput* n) { return n->working; })) y += activityZone;
        double rowWidth = 14 * (static_cast<double>(row.size()) - 1), rowHeight = 0;
        for (const auto* node : row) {
            rowWidth += node->size.width;
            rowHeight = std::max(rowHeight, node->size.height);
        }
        double x = frame.x + 12 + (frame.width - 24) * across - rowWidth / 2 + (index % 2 == 0 ? -12 : 12);
        if (x > frame.maxX() - 12 - rowWidth) x = frame.maxX() - 12 - rowWidth;
        if (x < frame.x + 12) x = frame.x + 12;
        for (const auto* node : row) {
            result[node->id] = Rect{round(x), round(y + (rowHeight - node->size.height) / 2), node->size.width,
                                    node->size.height};
            x += node->size.width + 14;
        }
        y += rowHeight + 12;
    }
    return result;
}

std::vector<std::pair<double, double>> ProjectMapLayout::runs(double y, const std::vector<Rect>& occupied, double left,
                                                              double right, double vertical, double side) {
    std::vector<std::pair<double, double>> extents;
    for (const auto& rect : occupied)
        if (rect.maxY() > y - vertical && rect.y < y + labelHeight + vertical) extents.emplace_back(rect.x, rect.maxX());
    std::sort(extents.begin(), extents.end());
    std::vector<std::pair<double, double>> result;
    double cursor = left;
    for (const auto& [a, b] : extents) {
        if (cursor < a - side) result.emplace_back(cursor, a - side);
        cursor = std::max(cursor, b + side);
    }
    if (right > cursor) result.emplace_back(cursor, right);
    return result;
}

std::optional<MapRects> ProjectMapLayout::packLabels(std::vector<Rect> occupied, Rect frame,
                                                     const std::vector<MapNodeInput>& labels, int seed, double topClear,
                                                     double bottom) {
    if (labels.empty()) return MapRects{};
    double rowsNeeded = fewestRows(frame, labels);
    if (!someRowsHold(frame, rowsNeeded, topClear, bottom)) return std::nullopt;
    for (const auto& [cap, tight] : kLabelPasses) {
        for (double pitch : kPitches) {
            double n = rowCount(frame, pitch, topClear, bottom);
            if (n < 0 || n + 1 < rowsNeeded) continue;
            auto fewest = static_cast<std::size_t>(rowsNeeded);
            std::vector<double> rows;
            for (int i = 0; i <= static_cast<int>(n); ++i) rows.push_back(frame.y + topClear + pitch * i);
            if (!attempt(rows, cap, tight, occupied, frame, labels, seed)) continue;
            for (std::size_t count = std::max<std::size_t>(fewest, 1); count <= rows.size(); ++count) {
                std::vector<double> prefix(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
                if (auto placed = attempt(prefix, cap, tight, occupied, frame, labels, seed)) return placed;
            }
        }
    }
    return std::nullopt;
}

const ProjectMapLayout::Packings::Kinds& ProjectMapLayout::Packings::of(const MapAreaInput& area) {
    auto [found, fresh] = kinds.try_emplace(&area);
    if (fresh) {
        auto [cluster, labels] = split(area);
        found->second = {std::move(cluster), std::move(labels)};
    }
    return found->second;
}

const ProjectMapLayout::Packings::Measures& ProjectMapLayout::Packings::measures(const MapAreaInput& area) {
    auto [found, fresh] = measured.try_emplace(&area);
    if (fresh) found->second = {weight(area), minimumWidth(area)};
    return found->second;
}

const AreasFile::Position* ProjectMapLayout::Packings::find(const StoredPositions& stored, const std::string& id) {
    auto found = stored.find(id);
    return found == stored.end() ? nullptr : &found->second;
}

const AreasFile::Position* ProjectMapLayout::Packings::position(const StoredPositions& stored, const std::string& id) {
    if (indexed != &stored) {
        indexed = &stored;
        positions.clear();
        positions.reserve(stored.size());
        for (const auto& [each, position] : stored) positions.emplace(each, &position);
    }
    auto found = positions.find(id);
    return found == positions.end() ? nullptr : found->second;
}

std::optional<MapRects> ProjectMapLayout::packArea(const MapAreaInput& area, Rect frame, Packings* packings) {
    Packings once;
    Packings& known = packings ? *packings : once;
    Packings::Key key{&area, frame.x, frame.y, frame.width, frame.height};
    if (auto found = known.packed.find(key); found != known.packed.end()) return found->second;
    auto packed = packAfresh(area, frame, known.of(area));
    known.packed.emplace(key, packed);
    return packed;
}

std::optional<MapRects> ProjectMapLayout::packAfresh(const MapAreaInput& area, Rect frame, const Packings::Kinds& kinds) {
    const auto& clusterNodes = kinds.cluster;
    const auto& labels = kinds.labels;
    // Labels too many for the frame's rows fail every cluster the same way.
    if (!labels.empty() && !someRowsHold(frame, fewestRows(frame, labels), 40, 8)) return std::nullopt;
    Rect name = nameBox(frame, area.nameWidth);
    int areaSeed = seed(area.id);
    for (const auto& [lead, across] : kClusterAttempts) {
        MapRects cluster = placeCluster(frame, clusterNodes, lead, across);
        bool tooLow = std::any_of(cluster.begin(), cluster.end(),
                                  [&](const auto& entry) { return entry.second.maxY() > frame.maxY() - 4; });
        if (tooLow) continue;
        auto placed = packLabels(occupiedBy(name, cluster, clusterNodes), frame, labels, areaSeed, 40, 8);
        if (!placed) continue;
        cluster.insert(placed->begin(), placed->end());
        return cluster;
    }
    return std::nullopt;
}

ProjectMapLayout::Around ProjectMapLayout::packAround(std::vector<Rect> occupied, Rect box,
                                                      const std::vector<MapNodeInput>& labels, Point center, double gap,
                                                      double pitch, double topClear) {
    Around result;
    std::size_t placed = placeAround(std::move(occupied), box, labels, center, gap, pitch, topClear, &result.placed);
    result.left.assign(labels.begin() + static_cast<std::ptrdiff_t>(placed), labels.end());
    return result;
}

std::size_t ProjectMapLayout::placeAround(std::vector<Rect> occupied, Rect box, const std::vector<MapNodeInput>& labels,
                                          Point center, double gap, double pitch, double topClear, MapRects* into) {
    std::vector<double> rows;
    double n = std::floor((box.height - topClear - labelHeight) / pitch);
    for (int i = 0; n >= 0 && i <= static_cast<int>(n); ++i) rows.push_back(box.y + topClear + pitch * i);
    std::stable_sort(rows.begin(), rows.end(), [&](double a, double b) {
        return std::abs(a + 9 - center.y) < std::abs(b + 9 - center.y);
    });
    std::size_t next = 0;
    for (std::size_t k = 0; k < rows.size() && next < labels.size(); ++k) {
        double y = rows[k];
        auto free = runs(y, occupied, box.x + 10, box.maxX() - 10, 5, 12);
        std::stable_sort(free.begin(), free.end(), [&](const auto& a, const auto& b) {
            return std::abs((a.first + a.second) / 2 - center.x) < std::abs((b.first + b.second) / 2 - center.x);
        });
        for (const auto& [s, e] : free) {
            if (next >= labels.size()) break;
            double lineWidth = 0;
            std::size_t taken = 0;
            while (next + taken < labels.size()) {
                double add = (taken > 0 ? gap : 0) + labels[next + taken].size.width;
                if (lineWidth + add > e - s) break;
                lineWidth += add;
                ++taken;
            }
            if (taken == 0) continue;
            double shift = (e - s) - lineWidth <= 30 ? 0 : (k % 2 == 0 ? -8 : 8);
            double x = (s + e) / 2 - lineWidth / 2 + shift;
            if (x > e - lineWidth) x = e - lineWidth;
            if (x < s) x = s;
            for (std::size_t i = 0; i < taken; ++i) {
                const auto& label = labels[next++];
                Rect rect{round(x), y, label.size.width, label.size.height};
                if (into) (*into)[label.id] = rect;
                occupied.push_back(rect);
                x += label.size.width + gap;
            }
        }
    }
    return next;
}

ProjectMapLayout::Fallback ProjectMapLayout::fallbackPack(const MapAreaInput& area, Rect frame, Packings* packings) {
    Packings once;
    Fallback result;
    result.hidden = fallbackLabels(area, frame, packings ? *packings : once, &result.nodes);
    return result;
}

int ProjectMapLayout::fallbackLabels(const MapAreaInput& area, Rect frame, Packings& packings, MapRects* into) {
    const auto& kinds = packings.of(area);
    const auto& labels = kinds.labels;
    MapRects cluster = placeCluster(frame, kinds.cluster, 0, 0.3);
    // Rows of a crowded cluster that run past the frame's foot are left to the list, as labels are.
    auto pastFoot = std::erase_if(cluster, [&](const auto& entry) { return entry.second.maxY() > frame.maxY() - 4; });
    auto occupied = occupiedBy(nameBox(frame, area.nameWidth), cluster, kinds.cluster);
    MapRects placed;
    MapRects* sink = into ? &placed : nullptr;
    std::size_t count = placeAround(occupied, frame, labels, frame.center(), 12, 22, 40, sink);
    if (count < labels.size()) {
        placed.clear();
        Rect box{frame.x, frame.y, frame.width, std::max(frame.height - moreRowHeight, 0.0)};
        count = placeAround(occupied, box, labels, box.center(), 12, 22, 40, sink);
    }
    if (into) {
        *into = std::move(cluster);
        into->insert(placed.begin(), placed.end());
    }
    return static_cast<int>(labels.size() - count + pastFoot);
}

Rect ProjectMapLayout::clusterSlot(Rect frame, Size size) {
    double x = frame.x + 12 + (frame.width - 24) * 0.44 - size.width / 2;
    if (x > frame.maxX() - 12 - size.width) x = frame.maxX() - 12 - size.width;
    if (x < frame.x + 12) x = frame.x + 12;
    return {round(x), frame.y + 70, size.width, size.height};
}

ProjectMapLayout::Placed ProjectMapLayout::placeArea(const MapAreaInput& area, Rect frame,
                                                     const std::map<std::string, AreasFile::Position>& stored,
                                                     Packings* packings) {
    auto remembered = [&](const MapNodeInput& node) -> const AreasFile::Position* {
        const auto* found = packings ? packings->position(stored, node.id) : Packings::find(stored, node.id);
        return found && found->areaID == area.id ? found : nullptr;
    };
    auto scratch = [&](std::optional<MapRects> packed) {
        Placed result;
        if (packed) result.nodes = std::move(*packed);
        else {
            auto fallback = fallbackPack(area, frame, packings);
            result.nodes = std::move(fallback.nodes);
            result.hidden = fallback.hidden;
        }
        for (const auto& [id, rect] : result.nodes) result.fresh.insert(id);
        return result;
    };
    if (std::none_of(area.nodes.begin(), area.nodes.end(), remembered)) return scratch(packArea(area, frame, packings));

    std::vector<const MapNodeInput*> nodes;
    nodes.reserve(area.nodes.size());
    for (const auto& node : area.nodes) nodes.push_back(&node);
    auto byTier = [](const auto* a, const auto* b) { return a->tier < b->tier; };
    if (!std::is_sorted(nodes.begin(), nodes.end(), byTier)) std::stable_sort(nodes.begin(), nodes.end(), byTier);
    Placed result;
    std::vector<Rect> occupied{nameBox(frame, area.nameWidth)};
    // Places named once all are made, in order of id.
    std::vector<std::pair<const std::string*, Rect>> taken;
    taken.reserve(area.nodes.size());
    auto take = [&](const MapNodeInput& node, Rect rect) {
        taken.emplace_back(&node.id, rect);
        occupied.push_back(node.working ? grownUp(rect, activityZone) : rect);
    };
    auto spotOf = [&](const MapNodeInput& node, const AreasFile::Position& position, bool centred) {
        double x = round(frame.x + position.x * frame.width), y = round(frame.y + position.y * frame.height);
        if (centred && position.height) y = round(y + (*position.height - node.size.height) / 2);
        return Rect{x, y, node.size.width, node.size.height};
    };

    // Each node's stored place, looked up once.
    std::vector<const AreasFile::Position*> places;
    places.reserve(area.nodes.size());
    for (const auto& node : area.nodes) places.push_back(remembered(node));
    auto placeOf = [&](const MapNodeInput& node) {
        return places[static_cast<std::size_t>(&node - area.nodes.data())];
    };

    // The occupied rectangles by their tops, and the tallest of them: a row's band finds what may
    // meet it between two tops.
    std::vector<Rect> byTop;
    double tallest = 0;
    std::size_t indexed = 0;
    auto index = [&] {
        for (; indexed < occupied.size(); ++indexed) {
            const Rect& added = occupied[indexed];
            auto at = std::upper_bound(byTop.begin(), byTop.end(), added.y,
                                       [](double top, const Rect& r) { return top < r.y; });
            byTop.insert(at, added);
            tallest = std::max(tallest, added.height);
        }
    };
    // Whether a rectangle meets what is occupied: only what starts between its top and the tallest
    // above it can.
    auto meetsOccupied = [&](const Rect& rect) {
        index();
        auto from = std::lower_bound(byTop.begin(), byTop.end(), rect.y - tallest,
                                     [](const Rect& r, double top) { return r.y < top; });
        for (auto each = from; each != byTop.end() && each->y < rect.maxY(); ++each)
            if (rect.intersects(*each)) return true;
        return false;
    };

    std::vector<const MapNodeInput*> aside;
    Rect bounds = frame.insetBy(-2, -2);
    for (const auto* each : nodes) {
        const MapNodeInput& node = *each;
        const auto* position = placeOf(node);
        if (!position) {
            aside.push_back(&node);
            continue;
        }
        Rect spot = spotOf(node, *position, true);
        bool placed = false;
        for (double shift : kShifts) {
            Rect candidate = spot.offsetBy(shift, 0);
            if (!inside(candidate, bounds)) continue;
            Rect test = node.working ? grownUp(candidate, activityZone) : candidate;
            test = {test.x - 4, test.y - 2, test.width + 8, test.height + 4};
            if (meetsOccupied(test)) continue;
            take(node, candidate);
            placed = true;
            break;
        }
        if (!placed) aside.push_back(&node);
    }

    std::optional<std::optional<MapRects>> wholePacking;
    // The occupied list only grows: a node no smaller than one that found no place finds none either.
    std::vector<std::tuple<double, double, double>> noPlace;
    // What meets a row's band, the band spanning the frame for a node of height h and zone z.
    auto meetingRow = [&](double y, double h, double z, std::vector<Rect>& into) {
        Rect band{frame.x, y - 8 - z, frame.width, h + 16 + z};
        into.clear();
        auto from = std::lower_bound(byTop.begin(), byTop.end(), band.y - tallest,
                                     [](const Rect& r, double top) { return r.y < top; });
        for (auto each = from; each != byTop.end() && each->y < band.maxY(); ++each)
            if (band.intersects(*each)) into.push_back(*each);
    };
    std::vector<RowRoom> rooms;
    auto roomFor = [&](double h, double z, double yMin, double yMax) -> const RowRoom& {
        index();
        auto found = std::find_if(rooms.begin(), rooms.end(), [&](const RowRoom& room) { return room.holds(h, z); });
        if (found == rooms.end()) return rooms.emplace_back(frame, h, z, yMin, yMax, occupied);
        found->update(occupied);
        return *found;
    };
    for (const auto* node : aside) {
        const auto* position = placeOf(*node);
        double w = node->size.width, h = node->size.height, z = node->working ? activityZone : 0;
        bool dominated = std::any_of(noPlace.begin(), noPlace.end(), [&](const auto& failed) {
            return w >= std::get<0>(failed) && h >= std::get<1>(failed) && z >= std::get<2>(failed);
        });
        Point target = position ? spotOf(*node, *position, false).center()
                                : Point{frame.x + 12 + (frame.width - 24) * 0.44, std::min(frame.y + 110, frame.maxY() - 20)};
        double xMin = frame.x + 12, xMax = frame.maxX() - 12 - w;
        double yMin = frame.y + 40 + z, yMax = frame.maxY() - 8 - h;
        std::optional<Rect> best;
        double bestDistance = 0;
        if (!dominated && xMin <= xMax && yMin <= yMax) {
            const RowRoom& room = roomFor(h, z, yMin, yMax);
            const auto& rows = room.rows();
            const auto& widest = room.widest();
            auto roomy = [&](double free) { return w + 24 <= free + 1e-6; };
            std::vector<Rect> near;
            // From a free spot, the last step left of the target whose spot and every one between
            // are free: the spots between them all meet nothing their span meets.
            auto lastFreeToward = [&](double step) {
                auto spotX = [&](double at) { return xMin + 2 * at - 12; };
                auto before = [&](double at) {
                    double x = xMin + 2 * at;
                    return x <= xMax && x + w / 2 - target.x < 0;
                };
                double last = std::min(std::floor((target.x - w / 2 - xMin) / 2), std::floor((xMax - xMin) / 2));
                while (last > step && !before(last)) --last;
                while (before(last + 1)) ++last;
                auto spanFree = [&](double to) {
                    double from = spotX(step), end = spotX(to) + (w + 24);
                    return std::none_of(near.begin(), near.end(),
                                        [&](const Rect& other) { return other.x < end && from < other.maxX(); });
                };
                double free = step;
                while (free < last) {
                    double middle = free + std::floor((last - free + 1) / 2);
                    if (spanFree(middle)) free = middle;
                    else last = middle - 1;
                }
                return free;
            };
            for (std::size_t row = 0; row < rows.size(); ++row) {
                // Until a spot is found, on to the next row with room.
                if (!best) {
                    auto next = std::find_if(widest.begin() + static_cast<std::ptrdiff_t>(row), widest.end(), roomy);
                    row = static_cast<std::size_t>(next - widest.begin());
                }
                if (row == rows.size()) break;
                double y = rows[row];
                double dy = y + h / 2 - target.y;
                // A row no nearer than the best spot has no nearer spot.
                bool nearer = !best || dy * dy < bestDistance;
                if (nearer && roomy(widest[row])) {
                    // Only what meets the row's band can meet a spot in it.
                    meetingRow(y, h, z, near);
                    // Spots every 2 points from the left, counted rather than summed so that a
                    // skip lands where the steps would; those two steps or more further left
                    // than the best distance allows are passed by.
                    double first = 0;
                    if (best) {
                        double reach = std::sqrt(bestDistance - dy * dy) + 2;
                        first = std::max(0.0, std::floor((target.x - w / 2 - reach - xMin) / 2));
                    }
                    for (double step = first, x = xMin + 2 * first; x <= xMax; x = xMin + 2 * ++step) {
                        double dx = x + w / 2 - target.x;
                        double distance = dx * dx + dy * dy;
                        if (best && distance >= bestDistance) {
                            // Past the target every step only goes further.
                            if (dx >= 0) break;
                            continue;
                        }
                        Rect spot{x - 12, y - 8 - z, w + 24, h + 16 + z};
                        auto blocker = std::find_if(near.begin(), near.end(),
                                                    [&](const Rect& other) { return spot.intersects(other); });
                        if (blocker == near.end()) {
                            // Free spots on toward the target each come nearer: on to the last of
                            // them before it.
                            step = lastFreeToward(step);
                            x = xMin + 2 * step;
                            dx = x + w / 2 - target.x;
                            best = Rect{x, y, w, h};
                            bestDistance = dx * dx + dy * dy;
                            continue;
                        }
                        // Every spot of the row that starts before the blocker ends meets it too:
                        // on to the last of them.
                        double end = blocker->maxX();
                        double last = std::max(step, std::ceil((end + 12 - xMin) / 2) - 1);
                        while (last > step && xMin + 2 * last - 12 >= end) --last;
                        while (xMin + 2 * (last + 1) - 12 < end && xMin + 2 * (last + 1) <= xMax) ++last;
                        step = last;
                    }
                }
                double nextCentre = y + 2 + h / 2;
                double nextDy = nextCentre - target.y;
                if (best && nextDy * nextDy >= bestDistance && nextCentre > target.y) break;
            }
        }
        if (best) {
            take(*node, *best);
            if (!position) result.fresh.insert(node->id);
            continue;
        }
        if (!dominated) {
            // What it bounds no longer bounds anything it does not.
            std::erase_if(noPlace, [&](const auto& failed) {
                return std::get<0>(failed) >= w && std::get<1>(failed) >= h && std::get<2>(failed) >= z;
            });
            noPlace.emplace_back(w, h, z);
        }
        if (!wholePacking) wholePacking = packArea(area, frame, packings);
        if (node->tier != MapTier::label || *wholePacking) return scratch(*wholePacking);
        ++result.hidden;
    }
    // An id placed twice keeps its last place.
    std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (auto each = taken.begin(); each != taken.end(); ++each) {
        auto after = std::next(each);
        if (after == taken.end() || *after->first != *each->first)
            result.nodes.emplace_hint(result.nodes.end(), *each->first, each->second);
    }
    return result;
}

ProjectMapLayout::Field ProjectMapLayout::field(const std::vector<MapNodeInput>& nodes, double width, double minHeight) {
    std::vector<std::vector<MapNodeInput>> litRows, cardRows;
    std::vector<MapNodeInput> labels;
    for (const auto& node : nodes) {
        if (node.tier == MapTier::label) {
            labels.push_back(node);
            continue;
        }
        auto& rows = node.tier == MapTier::lit ? litRows : cardRows;
        if (rows.empty() || rows.back().size() == 4) rows.emplace_back();
        rows.back().push_back(node);
    }
    double cx = width / 2;
    double height = minHeight;
    while (true) {
        MapRects placed;
        std::vector<Rect> occupied;
        auto row = [&](const std::vector<MapNodeInput>& list, double y, double gap) {
            double rowWidth = gap * (static_cast<double>(list.size()) - 1);
            for (const auto& node : list) rowWidth += node.size.width;
            double x = cx - rowWidth / 2;
            for (const auto& node : list) {
                Rect rect{round(x), y, node.size.width, node.size.height};
                placed[node.id] = rect;
                occupied.push_back(rect);
                if (node.working) occupied.push_back({rect.midX() - 44, rect.y - activityZone, 88, activityZone});
                x += node.size.width + gap;
            }
        };
        double cy = round(height * 0.41);
        double above = cy - 6, below = cy + 6;
        if (!litRows.empty()) {
            double pitch = litHeight + activityZone + 12;
            double rows = static_cast<double>(litRows.size());
            double y0 = cy - 26 - pitch * (rows - 1) / 2;
            for (std::size_t i = 0; i < litRows.size(); ++i) row(litRows[i], round(y0 + pitch * i), 28);
            below = y0 + pitch * (rows - 1) + litHeight + 28;
            bool working = std::any_of(litRows[0].begin(), litRows[0].end(), [](const auto& n) { return n.working; });
            above = y0 - (working ? activityZone : 0) - 12;
        }
        for (std::size_t i = 0; i < cardRows.size(); ++i) {
            if (i % 2 == 0) {
                row(cardRows[i], round(above - 30), 22);
                above -= cardHeight + 18;
            } else {
                row(cardRows[i], round(below), 22);
                below += cardHeight + 18;
            }
        }
        bool inBounds = std::all_of(placed.begin(), placed.end(),
                                    [&](const auto& entry) { return entry.second.y >= 0 && entry.second.maxY() <= height; });
        Around around = packAround(occupied, {0, 0, width, height}, labels, {cx, cy}, 26, 32, 0);
        placed.insert(around.placed.begin(), around.placed.end());
        if ((inBounds && around.left.empty()) || height > 4000) return {{width, height}, std::move(placed)};
        height += 96;
    }
}

std::optional<Rect> ProjectMapLayout::usable(const AreasFile::Frame& frame) {
    for (double value : {frame.x, frame.y, frame.width, frame.height})
        if (!std::isfinite(value) || value < 0 || value > kLargestStored) return std::nullopt;
    return Rect{frame.x, frame.y, frame.width, frame.height};
}

ProjectMapLayout::Result ProjectMapLayout::layout(const std::vector<MapAreaInput>& areas, const AreasFile& stored,
                                                  const std::vector<MapNodeInput>& justAdded) {
    Packings packings;
    return layout(areas, stored, justAdded, packings);
}

ProjectMapLayout::Result ProjectMapLayout::layout(const std::vector<MapAreaInput>& areas, const AreasFile& stored,
                                                  const std::vector<MapNodeInput>& justAdded, Packings& packings) {
    Result result;
    std::optional<Rect> storedCanvas = stored.canvas ? usable(*stored.canvas) : std::nullopt;
    if (storedCanvas) {
        MapRects storedFrames;
        for (const auto& area : areas) {
            auto found = stored.frames.find(area.id);
            auto frame = found == stored.frames.end() ? std::nullopt : usable(found->second);
            if (!frame) break;
            storedFrames[area.id] = *frame;
        }
        if (storedFrames.size() == areas.size()) {
            result.canvas = {storedCanvas->width, storedCanvas->height};
            result.frames = std::move(storedFrames);
            result.freshFrames = false;
        }
    }
    if (result.freshFrames) std::tie(result.canvas, result.frames) = searchFrames(areas, packings);

    for (const auto& area : areas) {
        auto frameEntry = result.frames.find(area.id);
        if (frameEntry == result.frames.end()) continue;
        Rect frame = frameEntry->second;
        static const std::map<std::string, AreasFile::Position> kNone;
        Placed placed = placeArea(area, frame, result.freshFrames ? kNone : stored.positions, &packings);
        if (placed.hidden > 0) result.hidden[area.id] = placed.hidden;
        for (const auto& id : placed.fresh) {
            const Rect& rect = placed.nodes.at(id);
            result.positions[id] = AreasFile::Position{area.id, (rect.x - frame.x) / std::max(frame.width, 1.0),
                                                       (rect.y - frame.y) / std::max(frame.height, 1.0), rect.height};
        }
        // Moved over, each id placed first kept.
        result.rects.merge(placed.nodes);
    }

    if (!justAdded.empty()) {
        double top = 18;
        if (!result.frames.empty()) {
            top = 0;
            for (const auto& [id, frame] : result.frames) top = std::max(top, frame.maxY());
            top += 18;
        }
        double x = 104;
        for (const auto& node : justAdded) {
            if (result.canvas.width < x + node.size.width) break;
            result.rects[node.id] = Rect{x, top + 22, node.size.width, node.size.height};
            x += node.size.width + 22;
        }
        result.justAdded = Rect{0, top, std::max(x, 0.0), 44};
        result.canvas.height = std::max(result.canvas.height, top + 48);
    }
    // Stored frames too small for their projects are laid out afresh when that hides fewer.
    if (!result.freshFrames && !result.hidden.empty()) {
        if (freshlyHidden(areas, packings) < hiddenIn(result.hidden))
            return layout(areas, AreasFile{}, justAdded, packings);
    }
    return result;
}

std::pair<Size, MapRects> ProjectMapLayout::searchFrames(const std::vector<MapAreaInput>& areas, Packings& packings) {
    Size canvas;
    MapRects found;
    for (double scale = 1.0;; scale += 0.1) {
        Size tried{round(scale * baseCanvas.width), round(scale * baseCanvas.height)};
        std::map<std::string, double> extra;
        bool fits = false, grow = false;
        for (int widening = 0; !fits && !grow;) {
            canvas = tried;
            found = frames(areas, tried, extra, &packings);
            std::vector<const MapAreaInput*> failing;
            for (const auto& area : areas)
                if (!packArea(area, found[area.id], &packings)) failing.push_back(&area);
            if (failing.empty() || scale >= 2.4) {
                fits = true;
                break;
            }
            ++widening;
            for (const auto* area : failing) extra[area->id] += 16;
            auto counts = rowCounts(static_cast<int>(areas.size()));
            std::size_t first = 0;
            for (int count : counts) {
                double sum = 0;
                for (int i = 0; i < count; ++i) {
                    const auto& area = areas[first + i];
                    sum += packings.measures(area).minimumWidth + (extra.contains(area.id) ? extra[area.id] : 0);
                }
                if (sum > tried.width - streetX * (count - 1)) grow = true;
                first += count;
            }
            if (widening >= 12) grow = true;
        }
        if (fits) break;
    }
    for (const auto& [id, frame] : found) canvas.width = std::max(canvas.width, frame.maxX());
    return {canvas, std::move(found)};
}

int ProjectMapLayout::freshlyHidden(const std::vector<MapAreaInput>& areas, Packings& packings) {
    auto [canvas, frames] = searchFrames(areas, packings);
    // Counted by area id, as a layout's hidden labels are.
    std::map<std::string, int> hidden;
    for (const auto& area : areas) {
        const Rect& frame = frames.at(area.id);
        int left = packArea(area, frame, &packings) ? 0 : fallbackLabels(area, frame, packings, nullptr);
        if (left > 0) hidden[area.id] = left;
    }
    return hiddenIn(hidden);
}

}  // namespace vesk

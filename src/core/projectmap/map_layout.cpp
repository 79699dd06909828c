/*
 * Arranges areas in up to three rows of frames on a canvas and packs each area's nodes into its
 * frame, the lit and card nodes as centred rows and the labels in the free runs around them. A
 * layout keeps the stored frames when the canvas and every area's frame are usable; otherwise it
 * enlarges the canvas step by step until the areas pack or the largest size is reached. Areas are
 * then placed one by one, nodes just added go in a strip below, and stored frames that hide labels
 * may be given up for fresh ones. Splits, measures and packings are cached in Packings under the
 * area's address, so the areas must neither move nor change while one Packings is in use.
 */
#include "core/projectmap/map_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>

#include "core/projectmap/map_rows.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

namespace {

using Layout = ProjectMapLayout;
using map_rows::grownUp;

// Pairs of extra space above the cluster and the share of the inner width where its rows are
// centred, tried in order. The lead of 30 starts the first row at frame.y + 70 and is dropped to 0
// when the cluster or the labels do not fit below it.
constexpr std::pair<double, double> kClusterAttempts[] = {{30, 0.44}, {0, 0.44}, {30, 0.3}, {0, 0.3}};
// Pairs of the share of a long run that a line may fill and whether gaps are a fixed 16, from
// loosest to fullest, so the first pass that succeeds leaves the most air. With 0.72 a run of 200
// takes 144 points of labels and gaps.
constexpr std::pair<double, bool> kLabelPasses[] = {{0.72, false}, {0.84, false}, {1.0, false}, {1.0, true}};
// Distances between label rows, widest first, so rows move closer only when the wider spacing
// fails.
constexpr double kPitches[] = {32, 30, 28, 26, 24};
// Share of a line's leftover space put on its left, varied so that lines do not align. The lookup
// in attempt takes its index modulo 10, the length of this table.
constexpr double kLineOffsets[] = {0.5, 0.22, 0.74, 0.36, 0.64, 0.14, 0.86, 0.42, 0.58, 0.28};

double round(double value) { return std::round(value); }

// Both halves hold copies and keep the area's node order, which decides the order in which labels
// are placed.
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
    // Starts with the name box, so labels keep clear of the area's name even when the cluster is
    // empty.
    std::vector<Rect> occupied{nameBox};
    for (const auto& node : nodes) {
        auto found = cluster.find(node.id);
        // A node without a place takes no room: fallbackLabels removes those past the frame's foot
        // before calling this, and labels may then use their space.
        if (found == cluster.end()) continue;
        occupied.push_back(node.working ? grownUp(found->second, Layout::activityZone) : found->second);
    }
    return occupied;
}

// Rows of the attempt visited from the middle outward, the lower index first on ties.
std::vector<std::size_t> middleFirst(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // For four rows the middle is 1.5 and the order becomes 1, 2, 0, 3; for five it is 2, 1, 3, 0,
    // 4.
    double middle = (static_cast<double>(count) - 1) / 2;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return std::abs(a - middle) < std::abs(b - middle); });
    return order;
}

// Fills the free runs of each row greedily with labels in their given order and succeeds only when
// the last one is placed. The occupied rectangles come by value because each placed label is added
// to them, which keeps later rows off it without touching the caller's list for the next attempt.
std::optional<MapRects> attempt(const std::vector<double>& rows, double cap, bool tight, std::vector<Rect> occupied,
                                const Rect& frame, const std::vector<MapNodeInput>& labels, int seed) {
    // Most attempts fail: places are kept by label index and named only on success.
    std::vector<Rect> placed;
    placed.reserve(labels.size());
    std::size_t next = 0;
    // Start in the cycle of seven gaps. It comes from the seed alone, so the same area gets the
    // same spacing each time.
    int g = seed % 7;
    auto order = middleFirst(rows.size());
    for (std::size_t k = 0; k < order.size() && next < labels.size(); ++k) {
        std::size_t r = order[k];
        double y = rows[r];
        // Runs are taken once, before this row receives labels. They do not overlap, so filling
        // one leaves the others valid.
        auto runs = Layout::runs(y, occupied, frame.x + 10, frame.maxX() - 10, 6, 14);
        std::stable_sort(runs.begin(), runs.end(),
                         [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
        for (const auto& [s, e] : runs) {
            if (next >= labels.size()) break;
            double length = e - s;
            // Short runs are offered whole, as capping them would leave too little for a label.
            double usable = length > 150 ? length * cap : length;
            double lineWidth = 0;
            std::vector<double> lineGaps;
            while (next + lineGaps.size() < labels.size()) {
                const auto& label = labels[next + lineGaps.size()];
                // The first label of a line has no gap before it; later ones take the next gap in
                // the cycle, or 16 in the tight pass.
                double gap = lineGaps.empty() ? 0 : tight ? 16 : Layout::gaps[(g + lineGaps.size()) % 7];
                if (lineWidth + gap + label.size.width > usable) break;
                lineWidth += gap + label.size.width;
                lineGaps.push_back(gap);
            }
            // Not a break, although the runs come longest first: with a cap of 0.72 a run of 160
            // offers 115.2 points while one of 150 offers all 150, so a label refused here can
            // still fit in a shorter run.
            if (lineGaps.empty()) continue;
            // The next line goes on in the gap cycle from here, so neighbouring lines do not
            // repeat the same spacing.
            g += static_cast<int>(lineGaps.size());
            double offset = kLineOffsets[(seed + 3 * r + k) % 10];
            // The leftover is measured against the whole run, not its capped part, so a capped
            // line can stand anywhere along the run.
            double x = s + (length - lineWidth) * offset;
            for (double gap : lineGaps) {
                const auto& label = labels[next++];
                x += gap;
                // Only the drawn position is rounded. The running x stays exact, so rounding
                // errors do not add up along the line.
                Rect rect{round(x), y, label.size.width, label.size.height};
                placed.push_back(rect);
                occupied.push_back(rect);
                x += label.size.width;
            }
        }
    }
    if (next < labels.size()) return std::nullopt;
    MapRects result;
    // The first place is kept when two labels share an id.
    for (std::size_t i = 0; i < labels.size(); ++i) result.try_emplace(labels[i].id, placed[i]);
    return result;
}

// The last row's index at a pitch, below the clear top and above the bottom margin.
double rowCount(const Rect& frame, double pitch, double topClear, double bottom) {
    // A room of 100 points at a pitch of 32 gives 3, meaning four rows with indices 0 to 3. A
    // negative result means that not even the first row fits.
    return std::floor((frame.height - topClear - bottom - Layout::labelHeight) / pitch);
}

// No row offers more than the frame's inner width: fewer rows than this cannot hold the labels.
double fewestRows(const Rect& frame, const std::vector<MapNodeInput>& labels) {
    double total = 0;
    for (const auto& label : labels) total += label.size.width;
    // The 20 are the margins of 10 that attempt keeps on either side; the lower limit of 1 avoids
    // dividing by zero or by a negative width. Gaps are ignored, so the result is a lower bound:
    // labels of 500 points in a frame 220 wide need at least 3 rows.
    double rowLength = std::max(frame.width - 20, 1.0);
    return std::ceil(total / rowLength);  // compared as a float: it may pass any integer
}

// Whether some pitch gives the frame that many rows.
bool someRowsHold(const Rect& frame, double rowsNeeded, double topClear, double bottom) {
    // An unbounded or undefined need is refused here, which also keeps packLabels from converting
    // it to an integer.
    if (!std::isfinite(rowsNeeded)) return false;
    return std::any_of(std::begin(kPitches), std::end(kPitches), [&](double pitch) {
        double n = rowCount(frame, pitch, topClear, bottom);
        // The last index plus one is the number of rows. packLabels skips a pitch by this same
        // condition, and the two must stay alike for the early refusal to agree with the search.
        return !(n < 0 || n + 1 < rowsNeeded);
    });
}

int hiddenIn(const std::map<std::string, int>& hidden) {
    int total = 0;
    for (const auto& [id, count] : hidden) total += count;
    return total;
}

}  // namespace

// Hashing the id gives an area the same label pattern in every layout. The range of 0 to 96 keeps
// the table lookups made with it from going negative.
int ProjectMapLayout::seed(const std::string& areaID) { return static_cast<int>(seal_pigment::fnv1a(areaID) % 97); }

// The box ends at frame.y + 28, so the first label row at frame.y + 40 stays free of it even with
// the 6 points of clearance that attempt asks for.
Rect ProjectMapLayout::nameBox(Rect frame, double nameWidth) { return {frame.x + 6, frame.y + 8, nameWidth + 30, 20}; }

std::vector<int> ProjectMapLayout::rowCounts(int count) {
    // Seven areas make rows of 3, 2 and 2, and five make 3 and 2. No areas still give one row,
    // holding 0.
    int rows = count <= 3 ? 1 : count <= 6 ? 2 : 3;
    std::vector<int> result;
    // The remainder goes to the upper rows, one area each.
    for (int i = 0; i < rows; ++i) result.push_back(count / rows + (i < count % rows ? 1 : 0));
    return result;
}

double ProjectMapLayout::weight(const MapAreaInput& area) {
    double sum = 0;
    // One lit node and two labels weigh 16400. The lower limit of 8000 below covers light areas:
    // three labels sum to 6600 and count as 8000, as does an area without nodes.
    for (const auto& node : area.nodes) sum += node.tier == MapTier::lit ? 12000 : node.tier == MapTier::card ? 4500 : 2200;
    return std::max(sum, 8000.0);
}

double ProjectMapLayout::minimumWidth(const MapAreaInput& area) {
    double widest = 0;
    for (const auto& node : area.nodes)
        if (node.tier != MapTier::label) widest = std::max(widest, node.size.width);
    // The 24 added to the widest node are the 12-point margins on both sides that placeCluster
    // keeps. Labels do not count here; a label too wide for the frame shows up when packing fails
    // and the area is widened.
    return std::max({area.nameWidth + 24, 170.0, widest + 24});
}

// Shares the total by weight, then pins every share below its minimum and shares the rest again
// among the others. With 300 points, weights 1, 1, 4 and minimums 80, 40, 50 the first pass gives
// 50, 50, 200; the first is pinned to 80, and the remaining 220 split into 44 and 176. Both lists
// must have the same length.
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
        // With everything pinned, the minimums stand even when their sum passes the total; frames
        // lets such a row run over.
        if (!anyFree) break;
        freeWeight = std::max(freeWeight, 1.0);
        bool pinnedNow = false;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (pinned[i]) continue;
            // The space used was summed before this pass, so shares computed beside a new pin are
            // too large until the next pass replaces them.
            result[i] = (total - used) * weights[i] / freeWeight;
            if (result[i] < minimums[i]) {
                result[i] = minimums[i];
                pinned[i] = true;
                pinnedNow = true;
            }
        }
        // Each further pass needs a new pin, so the loop ends after at most one pass more than
        // there are weights.
        if (!pinnedNow) break;
    }
    return result;
}

std::vector<double> ProjectMapLayout::rowHeights(double canvasHeight, const std::vector<double>& rowWeights) {
    double rows = static_cast<double>(rowWeights.size());
    double total = std::accumulate(rowWeights.begin(), rowWeights.end(), 0.0);
    double available = canvasHeight - streetY * (rows - 1);
    std::vector<double> heights;
    // Half the height is shared evenly and half by weight, so a light row never falls below half
    // an even share. With 600 available and weights 1 and 3 the rows get 225 and 375.
    for (double w : rowWeights) heights.push_back(available / rows * 0.5 + available * 0.5 * w / std::max(total, 1.0));
    bool anyLow = std::any_of(heights.begin(), heights.end(), [](double h) { return h < 150; });
    // The lower limit of 150 applies only where the canvas can give it to every row; otherwise the
    // weighted heights stand.
    if (anyLow && rows * 150 <= available) {
        for (double& h : heights) h = std::max(h, 150.0);
        // What the raised rows gained is taken from the taller ones in proportion to their height
        // above 150. Heights of 130 and 370 in 500 become 150 and 370, then 150 and 350. The
        // excess cannot pass the slack because the rows fit at 150 each, so no row drops below
        // 150.
        double excess = std::accumulate(heights.begin(), heights.end(), 0.0) - available;
        double slack = 0;
        for (double h : heights)
            if (h > 150) slack += h - 150;
        if (slack > 0) {
            for (double& h : heights)
                if (h > 150) h -= excess * (h - 150) / slack;
        }
    }
    // Whole points, the last row to the canvas's foot.
    double y = 0;
    for (std::size_t row = 0; row < heights.size(); ++row) {
        // The last row takes what is left, which absorbs the rounding of the rows above it.
        heights[row] = row + 1 == heights.size() ? canvasHeight - y : round(heights[row]);
        y += heights[row] + streetY;
    }
    return heights;
}

MapRects ProjectMapLayout::frames(const std::vector<MapAreaInput>& areas, Size canvas,
                                  const std::map<std::string, double>& extraWidth, Packings* packings) {
    Packings once;
    // Without a caller's cache a local one serves this call, so the code below needs no separate
    // path.
    Packings& known = packings ? *packings : once;
    auto weight = [&](const MapAreaInput& area) { return known.measures(area).weight; };
    auto minimumWidth = [&](const MapAreaInput& area) { return known.measures(area).minimumWidth; };
    MapRects result;
    if (areas.empty()) return result;
    auto counts = rowCounts(static_cast<int>(areas.size()));
    std::size_t rows = counts.size();
    std::vector<double> rowWeights;
    // Areas fill the rows in their given order; first is the index where the current row begins.
    for (std::size_t row = 0, first = 0; row < rows; first += counts[row], ++row) {
        double sum = 0;
        for (int i = 0; i < counts[row]; ++i) sum += weight(areas[first + i]);
        rowWeights.push_back(sum);
    }
    auto heights = rowHeights(canvas.height, rowWeights);
    double y = 0;
    for (std::size_t row = 0, first = 0; row < rows; first += counts[row], ++row) {
        double height = heights[row];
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
            // The minimum is rounded up, as rounding to the nearest point could put a frame just
            // under it.
            widths[i] = std::max(round(widths[i]), std::ceil(minimums[i]));
            if (i + 1 < n) others += widths[i];
        }
        // The last frame takes the remainder, so the row ends at the canvas edge unless its own
        // minimum asks for more.
        if (n > 0) widths[n - 1] = std::max(width - others, std::ceil(minimums[n - 1]));
        double x = 0;
        for (int i = 0; i < n; ++i) {
            // Areas that share an id share one entry, and the last one's frame stays. packsNowhere
            // keeps the same rule.
            result[areas[first + i].id] = Rect{x, y, widths[i], height};
            x += widths[i] + streetX;
        }
        y += height + streetY;
    }
    return result;
}

// Wraps the nodes into rows in their given order and centres each row near the chosen share of the
// width. The frame's foot is not tested here: callers must discard or trim a cluster that runs too
// low.
MapRects ProjectMapLayout::placeCluster(Rect frame, const std::vector<MapNodeInput>& nodes, double lead, double across) {
    MapRects result;
    if (nodes.empty()) return result;
    // In a frame 324 wide the inner width is 300 and the limit 270, so two nodes of 130 with their
    // gap of 14 need 274 and go on two rows. A single node wider than the limit still gets a row
    // of its own.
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
        // The row moves down to make room for the activity band above its working nodes, which
        // would otherwise reach into the row above.
        if (std::any_of(row.begin(), row.end(), [](const MapNodeInput* n) { return n->working; })) y += activityZone;
        double rowWidth = 14 * (static_cast<double>(row.size()) - 1), rowHeight = 0;
        for (const auto* node : row) {
            rowWidth += node->size.width;
            rowHeight = std::max(rowHeight, node->size.height);
        }
        // Rows alternate 12 points left and right of the centre line, so they do not stack in a
        // strict column.
        double x = frame.x + 12 + (frame.width - 24) * across - rowWidth / 2 + (index % 2 == 0 ? -12 : 12);
        // The right margin is applied first and the left one last, so a row wider than the frame
        // begins at the left margin and runs over on the right.
        if (x > frame.maxX() - 12 - rowWidth) x = frame.maxX() - 12 - rowWidth;
        if (x < frame.x + 12) x = frame.x + 12;
        for (const auto* node : row) {
            // Lower nodes are centred against the tallest one in their row.
            result[node->id] = Rect{round(x), round(y + (rowHeight - node->size.height) / 2), node->size.width,
                                    node->size.height};
            x += node->size.width + 14;
        }
        y += rowHeight + 12;
    }
    return result;
}

// Gives the free stretches of a label row between left and right, from left to right. With limits
// 10 and 290, a side clearance of 14 and one rectangle from 100 to 150, they are 10 to 86 and 164
// to 290.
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
        // The maximum matters when a wide rectangle encloses a later, narrower one: the cursor
        // must not move back into the wide one.
        cursor = std::max(cursor, b + side);
    }
    if (right > cursor) result.emplace_back(cursor, right);
    return result;
}

std::optional<MapRects> ProjectMapLayout::packLabels(std::vector<Rect> occupied, Rect frame,
                                                     const std::vector<MapNodeInput>& labels, int seed, double topClear,
                                                     double bottom) {
    // No labels counts as success with an empty map; callers read an empty optional as failure.
    if (labels.empty()) return MapRects{};
    double rowsNeeded = fewestRows(frame, labels);
    if (!someRowsHold(frame, rowsNeeded, topClear, bottom)) return std::nullopt;
    for (const auto& [cap, tight] : kLabelPasses) {
        for (double pitch : kPitches) {
            double n = rowCount(frame, pitch, topClear, bottom);
            if (n < 0 || n + 1 < rowsNeeded) continue;
            // The conversion comes after the test above, which bounds the value by the number of
            // rows at this pitch.
            auto fewest = static_cast<std::size_t>(rowsNeeded);
            std::vector<double> rows;
            for (int i = 0; i <= static_cast<int>(n); ++i) rows.push_back(frame.y + topClear + pitch * i);
            // All rows are tried first, so a pitch that fails costs one attempt and not one for
            // every prefix.
            if (!attempt(rows, cap, tight, occupied, frame, labels, seed)) continue;
            // Looks for the fewest rows from the top that hold the labels. The visiting order
            // depends on the number of rows, so each prefix is packed anew; the last prefix is the
            // full set that has just succeeded. The lower limit of 1 covers labels whose widths
            // sum to zero.
            for (std::size_t count = std::max<std::size_t>(fewest, 1); count <= rows.size(); ++count) {
                std::vector<double> prefix(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
                if (auto placed = attempt(prefix, cap, tight, occupied, frame, labels, seed)) return placed;
            }
        }
    }
    return std::nullopt;
}

// Splits an area at its first use and gives the same halves afterwards. The key is the address, so
// a changed or replaced area at that address would get the old split.
const ProjectMapLayout::Packings::Kinds& ProjectMapLayout::Packings::of(const MapAreaInput& area) {
    auto [found, fresh] = kinds.try_emplace(&area);
    if (fresh) {
        auto [cluster, labels] = split(area);
        found->second = {std::move(cluster), std::move(labels)};
    }
    return found->second;
}

// Weight and minimum width depend on the area alone, so they are kept across the many canvas sizes
// the search tries.
const ProjectMapLayout::Packings::Measures& ProjectMapLayout::Packings::measures(const MapAreaInput& area) {
    auto [found, fresh] = measured.try_emplace(&area);
    if (fresh) found->second = {weight(area), minimumWidth(area)};
    return found->second;
}

const AreasFile::Position* ProjectMapLayout::Packings::find(const StoredPositions& stored, const std::string& id) {
    auto found = stored.find(id);
    return found == stored.end() ? nullptr : &found->second;
}

// Looks ids up in a hash table with linear probing, built over the stored map. The table holds
// views of the map's keys and pointers to its values, so the map must live on unchanged; a rebuild
// happens only when the address of the map differs from the last one.
const AreasFile::Position* ProjectMapLayout::Packings::position(const StoredPositions& stored, const std::string& id) {
    auto slot = [&](std::string_view key) {
        std::size_t mask = positions.size() - 1;
        std::size_t at = std::hash<std::string_view>{}(key)&mask;
        while (positions[at].second && positions[at].first != key) at = (at + 1) & mask;
        return at;
    };
    if (indexed != &stored) {
        indexed = &stored;
        // A power of two lets the mask replace a division, and more than twice the number of
        // entries leaves free slots, so a search for an unknown id ends. Five entries give 11,
        // rounded up to 16; none give a single empty slot.
        positions.assign(std::bit_ceil(2 * stored.size() + 1), {});
        for (const auto& [each, position] : stored) positions[slot(each)] = {each, &position};
    }
    // An unknown id stops at an empty slot, whose null pointer is the answer.
    return positions[slot(id)].second;
}

std::optional<MapRects> ProjectMapLayout::packArea(const MapAreaInput& area, Rect frame, Packings* packings) {
    Packings once;
    Packings& known = packings ? *packings : once;
    // The frame enters by its exact coordinates, so a frame moved by a fraction of a point is
    // packed again.
    Packings::Key key{&area, frame.x, frame.y, frame.width, frame.height};
    if (auto found = known.packed.find(key); found != known.packed.end()) return found->second;
    auto packed = packAfresh(area, frame, known.of(area));
    // Failures are kept too, as an empty optional, so an area that does not fit a frame is not
    // searched there twice.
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
    // The first cluster position that leaves room for every label wins.
    for (const auto& [lead, across] : kClusterAttempts) {
        MapRects cluster = placeCluster(frame, clusterNodes, lead, across);
        bool tooLow = std::any_of(cluster.begin(), cluster.end(),
                                  [&](const auto& entry) { return entry.second.maxY() > frame.maxY() - 4; });
        if (tooLow) continue;
        // The 40 above and 8 below must match the early test in this method and the one in
        // packsNowhere, or those would refuse frames that could be packed.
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
    // placeAround places labels strictly in order, so the ones left over are the tail of the list.
    result.left.assign(labels.begin() + static_cast<std::ptrdiff_t>(placed), labels.end());
    return result;
}

// Fills rows from the centre outward and returns how many labels found a place, always the first
// ones of the list. Without a map to write to it only counts, with the same result, because the
// occupied rectangles are updated either way.
std::size_t ProjectMapLayout::placeAround(std::vector<Rect> occupied, Rect box, const std::vector<MapNodeInput>& labels,
                                          Point center, double gap, double pitch, double topClear, MapRects* into) {
    std::vector<double> rows;
    double n = std::floor((box.height - topClear - labelHeight) / pitch);
    // A box too low for one row gives a negative n and no rows, so nothing is placed.
    for (int i = 0; n >= 0 && i <= static_cast<int>(n); ++i) rows.push_back(box.y + topClear + pitch * i);
    // Rows are ordered by the distance of a point 9 below their top from the centre; on a tie the
    // upper one goes first.
    std::stable_sort(rows.begin(), rows.end(), [&](double a, double b) {
        return std::abs(a + 9 - center.y) < std::abs(b + 9 - center.y);
    });
    std::size_t next = 0;
    for (std::size_t k = 0; k < rows.size() && next < labels.size(); ++k) {
        double y = rows[k];
        auto free = runs(y, occupied, box.x + 10, box.maxX() - 10, 5, 12);
        // The runs nearest the centre are filled first, unlike in attempt, where the longest are.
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
            // The next label is too wide for this run, but another run or row may hold it, so the
            // search goes on. Later labels do not overtake it.
            if (taken == 0) continue;
            // A line with more than 30 points to spare has over 15 on either side when centred, so
            // moving it by 8 keeps it inside its run.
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

// Places what fits when an area does not pack whole, and returns the number of nodes hidden. A
// null target asks for the number alone, as freshHidesFewer does to compare layouts.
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
    // Labels are left over, so a row at the frame's foot is set aside and the labels are placed
    // again in the lower box. The first result has to be cleared, or places from the full frame
    // would remain inside that row.
    if (count < labels.size()) {
        placed.clear();
        Rect box{frame.x, frame.y, frame.width, std::max(frame.height - moreRowHeight, 0.0)};
        count = placeAround(occupied, box, labels, box.center(), 12, 22, 40, sink);
    }
    if (into) {
        *into = std::move(cluster);
        into->insert(placed.begin(), placed.end());
    }
    // Cluster nodes removed at the foot count as hidden together with the labels that found no
    // place.
    return static_cast<int>(labels.size() - count + pastFoot);
}

// Matches the height of the first cluster attempt, 40 plus a lead of 30, and its centre line at
// 0.44, without the alternating shift of the rows. The left margin again wins for a node that is
// too wide.
Rect ProjectMapLayout::clusterSlot(Rect frame, Size size) {
    double x = frame.x + 12 + (frame.width - 24) * 0.44 - size.width / 2;
    if (x > frame.maxX() - 12 - size.width) x = frame.maxX() - 12 - size.width;
    if (x < frame.x + 12) x = frame.x + 12;
    return {round(x), frame.y + 70, size.width, size.height};
}

// Places nodes around a centre without an area frame: lit rows in the middle, card rows above and
// below, labels in the space left. The width is fixed, and the height grows until everything fits.
ProjectMapLayout::Field ProjectMapLayout::field(const std::vector<MapNodeInput>& nodes, double width, double minHeight) {
    std::vector<std::vector<MapNodeInput>> litRows, cardRows;
    std::vector<MapNodeInput> labels;
    for (const auto& node : nodes) {
        if (node.tier == MapTier::label) {
            labels.push_back(node);
            continue;
        }
        auto& rows = node.tier == MapTier::lit ? litRows : cardRows;
        // A row holds four nodes at most, so nine lit nodes make rows of 4, 4 and 1.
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
                // The band above a working node is a separate rectangle 88 wide, centred on the
                // node, so labels keep off it whatever the node's own width.
                if (node.working) occupied.push_back({rect.midX() - 44, rect.y - activityZone, 88, activityZone});
                x += node.size.width + gap;
            }
        };
        double cy = round(height * 0.41);
        double above = cy - 6, below = cy + 6;
        if (!litRows.empty()) {
            // The band's height is part of the pitch even for rows without working nodes, so lit
            // rows stay evenly spaced.
            double pitch = litHeight + activityZone + 12;
            double rows = static_cast<double>(litRows.size());
            // The tops of the lit rows are centred on cy - 26: one row starts there, and two start
            // half a pitch above and below it.
            double y0 = cy - 26 - pitch * (rows - 1) / 2;
            for (std::size_t i = 0; i < litRows.size(); ++i) row(litRows[i], round(y0 + pitch * i), 28);
            below = y0 + pitch * (rows - 1) + litHeight + 28;
            // Only the first lit row borders the cards above, so its band alone pushes them up.
            bool working = std::any_of(litRows[0].begin(), litRows[0].end(), [](const auto& n) { return n.working; });
            above = y0 - (working ? activityZone : 0) - 12;
        }
        for (std::size_t i = 0; i < cardRows.size(); ++i) {
            // Card rows alternate: the first goes above, the second below, the third above the
            // first. Each side moves its own edge outward.
            if (i % 2 == 0) {
                row(cardRows[i], round(above - 30), 22);
                above -= cardHeight + 18;
            } else {
                row(cardRows[i], round(below), 22);
                below += cardHeight + 18;
            }
        }
        // Tested before the labels join, as lit and card rows can pass the top or foot while
        // labels are placed within the box.
        bool inBounds = std::all_of(placed.begin(), placed.end(),
                                    [&](const auto& entry) { return entry.second.y >= 0 && entry.second.maxY() <= height; });
        Around around = packAround(occupied, {0, 0, width, height}, labels, {cx, cy}, 26, 32, 0);
        placed.insert(around.placed.begin(), around.placed.end());
        // Past a height of 4000 the field is returned as it stands, without the labels still left
        // over, which ends the loop for content that no height can hold.
        if ((inBounds && around.left.empty()) || height > 4000) return {{width, height}, std::move(placed)};
        height += 96;
    }
}

std::optional<Rect> ProjectMapLayout::usable(const AreasFile::Frame& frame) {
    // Stored numbers must be finite and between 0 and kLargestStored. Zero passes, so later
    // divisions by a frame's width or height need their own guard.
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
            // One area without a usable frame gives up the stored frames as a whole; the size test
            // below then fails and all frames are searched anew.
            if (!frame) break;
            storedFrames[area.id] = *frame;
        }
        // Areas that share an id also fail this test, since the map then holds fewer entries than
        // there are areas.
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
        // With fresh frames no stored position is offered, so placeArea finds none for any node
        // and packs the area from scratch.
        Placed placed = placeArea(area, frame, result.freshFrames ? kNone : stored.positions, &packings);
        if (placed.hidden > 0) result.hidden[area.id] = placed.hidden;
        // This has to come before the merge below, which moves entries out of placed.nodes and
        // would leave the lookup without them.
        for (const auto& id : placed.fresh) {
            const Rect& rect = placed.nodes.at(id);
            // Positions are kept as fractions of the frame, so they follow it when it changes
            // size: a node at x 200 in a frame at 100 and 400 wide is stored as 0.25. The height
            // lets a later layout centre the node on its old place when its own height has
            // changed.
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
            // The strip goes 18 below the lowest frame. With that foot at 600 the strip spans 618
            // to 662, its nodes begin at 640, and the canvas reaches at least 666.
            for (const auto& [id, frame] : result.frames) top = std::max(top, frame.maxY());
            top += 18;
        }
        double x = 104;
        for (const auto& node : justAdded) {
            // The first node that passes the canvas edge ends the strip; it and those after it get
            // no rectangle here.
            if (result.canvas.width < x + node.size.width) break;
            result.rects[node.id] = Rect{x, top + 22, node.size.width, node.size.height};
            x += node.size.width + 22;
        }
        result.justAdded = Rect{0, top, std::max(x, 0.0), 44};
        result.canvas.height = std::max(result.canvas.height, top + 48);
    }
    // Stored frames too small for their projects are laid out afresh when that hides fewer.
    if (!result.freshFrames && !result.hidden.empty() &&
        freshHidesFewer(areas, result.frames, hiddenIn(result.hidden), packings))
        return layout(areas, AreasFile{}, justAdded, packings);
    // The repeat above runs without stored frames, so its frames come from the search and the
    // freshFrames test stops it from repeating again.
    return result;
}

std::pair<Size, MapRects> ProjectMapLayout::searchFrames(const std::vector<MapAreaInput>& areas, Packings& packings) {
    Size canvas;
    MapRects found;
    for (double scale = 1.0;; scale += 0.1) {
        canvas = {round(scale * baseCanvas.width), round(scale * baseCanvas.height)};
        if (scale >= 2.4) {
            // The largest canvas is taken whether or not every area packs in it.
            found = frames(areas, canvas, {}, &packings);
            break;
        }
        // A cheap test that spares the full search on canvases where some area's labels cannot fit
        // at any widening.
        if (packsNowhere(areas, canvas, packings)) continue;
        if (auto fit = widened(areas, canvas, packings)) {
            found = std::move(*fit);
            break;
        }
    }
    // Rows whose minimums pass the canvas run over its edge, so the canvas is stretched to hold
    // them.
    for (const auto& [id, frame] : found) canvas.width = std::max(canvas.width, frame.maxX());
    return {canvas, std::move(found)};
}

// Lays out the frames, packs every area, and widens the ones that failed before trying again. An
// empty result sends searchFrames on to a larger canvas.
std::optional<MapRects> ProjectMapLayout::widened(const std::vector<MapAreaInput>& areas, Size canvas,
                                                  Packings& packings) {
    std::map<std::string, double> extra;
    for (int widening = 0;;) {
        MapRects found = frames(areas, canvas, extra, &packings);
        std::vector<const MapAreaInput*> failing;
        for (const auto& area : areas)
            if (!packArea(area, found[area.id], &packings)) failing.push_back(&area);
        if (failing.empty()) return found;
        ++widening;
        // The extra adds up over the rounds, so an area that fails twice asks for two widenings
        // above its minimum.
        for (const auto* area : failing) extra[area->id] += kWidening;
        auto counts = rowCounts(static_cast<int>(areas.size()));
        std::size_t first = 0;
        for (int count : counts) {
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                const auto& area = areas[first + i];
                sum += packings.measures(area).minimumWidth + (extra.contains(area.id) ? extra[area.id] : 0);
            }
            // The minimums no longer fit side by side, so a further round would only push the row
            // past the canvas.
            if (sum > canvas.width - streetX * (count - 1)) return std::nullopt;
            first += count;
        }
        if (widening >= kWidenings) return std::nullopt;
    }
}

// A true answer means that some area cannot pack on this canvas however widened does it; false
// promises nothing, as the test looks at label rows alone.
bool ProjectMapLayout::packsNowhere(const std::vector<MapAreaInput>& areas, Size canvas, Packings& packings) {
    // Heights do not change as areas widen. A frame's width is its minimum with its widening, or
    // at most its weight's share of its row (an area pinned to its minimum leaves the others
    // less), with a point for rounding each frame in the row.
    auto counts = rowCounts(static_cast<int>(areas.size()));
    std::vector<double> rowWeights;
    for (std::size_t row = 0, first = 0; row < counts.size(); first += counts[row], ++row) {
        double sum = 0;
        for (int i = 0; i < counts[row]; ++i) sum += packings.measures(areas[first + i]).weight;
        rowWeights.push_back(sum);
    }
    auto heights = rowHeights(canvas.height, rowWeights);
    // By id, as the search packs each area in the frame of its id.
    std::map<std::string_view, Size> largest;
    for (std::size_t row = 0, first = 0; row < counts.size(); first += counts[row], ++row) {
        int n = counts[row];
        double width = canvas.width - streetX * (n - 1);
        for (int i = 0; i < n; ++i) {
            const auto& area = areas[first + i];
            const auto& measures = packings.measures(area);
            double share = width * measures.weight / std::max(rowWeights[row], 1.0);
            // Of 1000 points, a weight of 12000 in a row of 20000 has a share of 600. Taking the
            // larger of both bounds errs toward too wide a frame, so no canvas that could work is
            // ruled out.
            double widest = std::max(measures.minimumWidth + kWidening * kWidenings, share) + n;
            largest.insert_or_assign(area.id, Size{widest, heights[row]});
        }
    }
    return std::any_of(areas.begin(), areas.end(), [&](const MapAreaInput& area) {
        const auto& labels = packings.of(area).labels;
        const Size& size = largest.at(area.id);
        // The row test uses width and height alone, so the frame can stand at the origin.
        Rect frame{0, 0, size.width, size.height};
        return !labels.empty() && !someRowsHold(frame, fewestRows(frame, labels), 40, 8);
    });
}

// Compares the hidden count of the stored layout with that of a fresh search, without placing any
// node for good. The packings made here stay in the cache for the layout that may follow.
bool ProjectMapLayout::freshHidesFewer(const std::vector<MapAreaInput>& areas, const MapRects& storedFrames, int hidden,
                                       Packings& packings) {
    auto [canvas, frames] = searchFrames(areas, packings);
    // Frames a fresh layout gives again are not too small: their places stay.
    if (frames == storedFrames) return false;
    // Counted by area id, as a layout's hidden labels are.
    std::map<std::string, int> freshlyHidden;
    int total = 0;
    for (auto each = areas.begin(); each != areas.end(); ++each) {
        const Rect& frame = frames.at(each->id);
        // An area that packs whole hides nothing; otherwise the fallback is run for its count.
        int left = packArea(*each, frame, &packings) ? 0 : fallbackLabels(*each, frame, packings, nullptr);
        if (left <= 0) continue;
        auto [entry, first] = freshlyHidden.try_emplace(each->id, left);
        // A later area with the same id replaces the earlier count, as the assignment in layout
        // does: 3 followed by 1 adds 1 - 3 and leaves a total of 1.
        total += first ? left : left - std::exchange(entry->second, left);
        // Enough already, unless a later area of a counted id counts it again.
        auto recounts = [&](const MapAreaInput& later) { return freshlyHidden.contains(later.id); };
        if (total >= hidden && std::none_of(std::next(each), areas.end(), recounts)) return false;
    }
    // An equal number keeps the stored frames, so nodes do not move without a gain.
    return total < hidden;
}

}  // namespace vesk

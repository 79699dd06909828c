/*
 * Splits project nodes into the list's sections and works out how their cards look. Nodes are
 * sorted by activity once, before the split, so each section starts out newest first and only the
 * earlier one is sorted again by the chosen order. That order travels between its stored text, its
 * title and the next choice through small conversions. For a card's look, marks() combines route
 * and query into flags, which tone() then turns into numbers.
 */
#include "core/projectsscreen/project_sections.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "core/base/enum_names.h"
#include "core/text/unicode.h"

namespace vesk::projects_screen {
namespace {

// The names stand in the enumerators' order and are the stored values, so changing one makes
// settings saved under it read as newest.
constexpr auto kEarlierOrderNames = enum_names::inOrder<EarlierOrder::area>({"newest", "alphabetical", "area"});

}  // namespace

EarlierOrder earlierOrder(const std::string& stored) {
    return enum_names::valueOf(kEarlierOrderNames, stored).value_or(EarlierOrder::newest);
}

std::string storedValue(EarlierOrder order) {
    return std::string(enum_names::nameOf(kEarlierOrderNames, order, "newest"));
}

std::string title(EarlierOrder order) {
    switch (order) {
    case EarlierOrder::alphabetical: return "A to Z";
    case EarlierOrder::area: return "By area";
    case EarlierOrder::newest: break;
    }
    return "Newest first";
}

EarlierOrder nextOrder(EarlierOrder order) {
    switch (order) {
    case EarlierOrder::newest: return EarlierOrder::alphabetical;
    case EarlierOrder::alphabetical: return EarlierOrder::area;
    case EarlierOrder::area: break;
    }
    return EarlierOrder::newest;
}

std::vector<ListNode> ordered(std::vector<ListNode> nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const ListNode& a, const ListNode& b) {
        if (a.lastActivity != b.lastActivity) return a.lastActivity > b.lastActivity;
        // std::sort does not keep equal elements in place, so the id decides ties and the order
        // stays the same between calls.
        return a.id < b.id;
    });
    return nodes;
}

// For newest the nodes come back as they were given, so the caller must pass them already ordered.
// The other two orders use stable sorts, which keep the incoming order among equal keys.
std::vector<ListNode> sortEarlier(std::vector<ListNode> nodes, EarlierOrder order,
                                  const std::vector<AreasFile::Area>& areas) {
    if (order == EarlierOrder::alphabetical) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const ListNode& a, const ListNode& b) { return unicode::collatedLess(a.name, b.name); });
    } else if (order == EarlierOrder::area) {
        std::map<std::string, int> position;
        // emplace keeps the first entry, so a repeated area id ranks at its first position.
        for (std::size_t i = 0; i < areas.size(); ++i) position.emplace(areas[i].id, static_cast<int>(i));
        auto rank = [&](const ListNode& node) {
            // Nodes without an area, or with one the list does not have, share the last rank and
            // are sorted by name there.
            if (!node.areaID) return INT_MAX;
            auto found = position.find(*node.areaID);
            return found == position.end() ? INT_MAX : found->second;
        };
        std::vector<std::pair<std::pair<int, std::string>, ListNode>> keyed;
        keyed.reserve(nodes.size());
        // Builds the key once per node instead of at every comparison. Braced lists are evaluated
        // left to right, so the key is read before the node is moved.
        for (auto& node : nodes) keyed.push_back({{rank(node), unicode::lowercased(node.name)}, std::move(node)});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        nodes.clear();
        for (auto& [key, node] : keyed) nodes.push_back(std::move(node));
    }
    return nodes;
}

ListSections sections(std::vector<ListNode> nodes, Date now, EarlierOrder order,
                      const std::vector<AreasFile::Area>& areas) {
    ListSections made;
    for (auto& node : ordered(std::move(nodes))) {
        // A node at work goes here whatever its age. For the others exactly 604800 seconds already
        // counts as earlier, while a time in the future gives a negative age and falls in this
        // week.
        if (node.atWork) {
            made.atWork.push_back(std::move(node));
        } else if ((now - node.lastActivity).count() < kWeekSeconds) {
            made.thisWeek.push_back(std::move(node));
        } else {
            made.earlier.push_back(std::move(node));
        }
    }
    made.earlier = sortEarlier(std::move(made.earlier), order, areas);
    return made;
}

double preferredWidth(int sessionCount) {
    double n = std::max(sessionCount, 1);
    // One session gives 180, two about 229, four about 292; from five on the cap of 300 holds.
    return std::clamp(180 * std::pow(n, 0.35), 180.0, 300.0);
}

std::optional<std::string> areaName(const ListNode& node, const std::vector<AreasFile::Area>& areas) {
    if (!node.areaID) return std::nullopt;
    for (const auto& area : areas) {
        if (area.id == *node.areaID) return area.name;
    }
    return std::nullopt;
}

ListMarks marks(const std::string& id, const std::optional<MapRoute>& route, std::optional<bool> matched, bool dims) {
    ListMarks made;
    if (route) {
        if (route->best == id) {
            made.route = RouteMark::best;
        } else if (std::find(route->alternates.begin(), route->alternates.end(), id) != route->alternates.end()) {
            // Reached only when the id is not the best one, so a project listed as both is marked
            // best. Dimming touches only projects the route does not name.
            made.route = RouteMark::alternate;
        } else if (dims) {
            made.route = RouteMark::dimmed;
        }
    }
    if (matched) {
        // Without a query both flags keep their false defaults, so no card is dimmed by search.
        made.found = *matched;
        made.dimmedBySearch = !*matched;
    }
    return made;
}

CardTone tone(const ListMarks& marks) {
    bool routeDimmed = marks.route == RouteMark::dimmed;
    // The query decides opacity first, but saturation depends on the route alone: a card passed by
    // both gets 0.28 and 0.6.
    return {marks.dimmedBySearch ? 0.28 : routeDimmed ? 0.55 : 1.0, routeDimmed ? 0.6 : 1.0};
}

}  // namespace vesk::projects_screen

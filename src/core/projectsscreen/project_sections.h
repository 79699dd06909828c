#pragma once
// The list mode's three sections (at work, this week, earlier), the Earlier order and the marks a
// card gets from the route preview and the find query. Pure functions over small records.

#include <optional>
#include <string>
#include <vector>

#include "core/areas/areas_file.h"
#include "core/base/dates.h"
#include "core/composer/composer_services.h"

namespace vesk::projects_screen {

// What the list needs of one map node.
struct ListNode {
    std::string id;  // the project's path
    std::string name;
    bool atWork = false;  // the node's tier is lit
    Date lastActivity = distantPast();
    int sessionCount = 0;
    std::optional<std::string> areaID;
    // Shown only: the short age ("3 d") and the last thread's title.
    std::string age;
    std::string lastThread;
    bool operator==(const ListNode&) const = default;
};

constexpr double kWeekSeconds = 604800;

enum class EarlierOrder { newest, alphabetical, area };
constexpr const char* kEarlierOrderKey = "VeskProjectsEarlierOrder";
// Unknown values read as newest.
EarlierOrder earlierOrder(const std::string& stored);
std::string storedValue(EarlierOrder order);
std::string title(EarlierOrder order);
// newest → alphabetical → area → newest.
EarlierOrder nextOrder(EarlierOrder order);

struct ListSections {
    std::vector<ListNode> atWork;
    std::vector<ListNode> thisWeek;
    std::vector<ListNode> earlier;
};

// Latest activity first; equal times by id.
std::vector<ListNode> ordered(std::vector<ListNode> nodes);
ListSections sections(std::vector<ListNode> nodes, Date now, EarlierOrder order, const std::vector<AreasFile::Area>& areas);
std::vector<ListNode> sortEarlier(std::vector<ListNode> nodes, EarlierOrder order, const std::vector<AreasFile::Area>& areas);

// A week card's wanted width: 180 × n^0.35 within 180…300, n the session count (at least 1).
double preferredWidth(int sessionCount);

// The name of the node's area, when the file has it.
std::optional<std::string> areaName(const ListNode& node, const std::vector<AreasFile::Area>& areas);

enum class RouteMark { none, best, alternate, dimmed };
struct ListMarks {
    RouteMark route = RouteMark::none;
    bool found = false;            // the query matched this project
    bool dimmedBySearch = false;   // a query is active and does not match it
    bool operator==(const ListMarks&) const = default;
};
// `matched` is none without a query, else whether the query matched the node.
ListMarks marks(const std::string& id, const std::optional<MapRoute>& route, std::optional<bool> matched, bool dims);

// A card's opacity and saturation: 0.28 when the query passes it by, else 0.55 when the route does;
// saturation 0.6 when the route passes it by.
struct CardTone {
    double opacity = 1;
    double saturation = 1;
};
CardTone tone(const ListMarks& marks);

}  // namespace vesk::projects_screen

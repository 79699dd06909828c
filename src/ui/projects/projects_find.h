#pragma once
// The find field's matches among the map's projects, kept while neither the query nor the projects change.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/async.h"
#include "core/projectmap/map_search.h"

namespace vesk {

class ProjectAreasModel;
class ProjectsScreenState;

class ProjectsFind {
public:
    using Matches = std::optional<std::map<std::string, MapSearch::Match>>;

    ProjectsFind(const ProjectAreasModel& areas, const ProjectsScreenState& screen) : areas_(areas), screen_(screen) {}

    // Whatever changes the projects shown starts a new generation; what is kept lasts one.
    void projectsChanged() { projects_.invalidate(); }
    std::uint64_t projectsGeneration() const { return projects_.current(); }

    // The matches by project id, good until the query or the projects change; none while the
    // trimmed query is empty.
    const Matches& matches() const;
    // The projects the map shows as find entries, in their order.
    const std::vector<MapSearch::Entry>& entries() const;
    // The first match in the map's project order; none without one.
    std::optional<std::string> firstMatch() const;

private:
    const ProjectAreasModel& areas_;
    const ProjectsScreenState& screen_;
    Generation projects_;
    struct Kept {
        std::string query;
        std::uint64_t generation = 0;
        Matches matches;
    };
    mutable std::optional<Kept> kept_;
    mutable std::optional<std::pair<std::uint64_t, std::vector<MapSearch::Entry>>> entries_;
};

}  // namespace vesk

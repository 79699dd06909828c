/*
 * Matches the trimmed find query against the map's projects through two caches filled on demand:
 * entries, kept for one projects generation, and matches, which also depend on the query. Both are
 * returned by reference, so a call after a change replaces what an earlier caller still holds.
 */
#include "ui/projects/projects_find.h"

#include "core/areas/project_areas_model.h"
#include "core/composer/composer_services.h"
#include "core/text/unicode.h"

namespace vesk {

const ProjectsFind::Matches& ProjectsFind::matches() const {
    static const Matches none;
    std::string query(unicode::trimmed(screen_.query.get()));
    if (query.empty()) return none;
    if (kept_ && kept_->query == query && projects_.isCurrent(kept_->generation)) return kept_->matches;
    kept_ = Kept{query, projects_.current(), MapSearch::matches(query, entries())};
    return kept_->matches;
}

const std::vector<MapSearch::Entry>& ProjectsFind::entries() const {
    if (!entries_ || !projects_.isCurrent(entries_->first)) {
        std::vector<MapSearch::Entry> made;
        for (const auto& project : areas_.mapProjects()) made.push_back({project.path, project.name, project.path});
        entries_ = std::pair{projects_.current(), std::move(made)};
    }
    return entries_->second;
}

std::optional<std::string> ProjectsFind::firstMatch() const {
    const auto& found = matches();
    if (!found || found->empty()) return std::nullopt;
    // The matches are sorted by id, so walking the entries is what gives the map's own order.
    for (const auto& entry : entries()) {
        if (found->contains(entry.id)) return entry.id;
    }
    return std::nullopt;
}

}  // namespace vesk

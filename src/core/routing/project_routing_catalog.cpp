/*
 * Turns a list of projects into the text a routing prompt shows, plus a map that leads an answered
 * id back to its project. The constructor filters, sorts and cuts the list, then writes the kept
 * projects through entry, which shortens free text with line. A project's path is both the id in
 * the text and the key of the map, so a change to one needs the same change to the other.
 */
#include "core/routing/project_routing_catalog.h"

#include <algorithm>

#include "core/routing/route_text.h"
#include "core/text/join.h"
#include "core/text/untrusted_text.h"
#include "core/wording/english_dates.h"

namespace vesk {
namespace {


}  // namespace

std::string ProjectRoutingCatalog::line(std::string_view text, std::size_t limit) { return route_text::line(text, limit); }

std::string ProjectRoutingCatalog::entry(const AgentProject& project) {
    std::vector<std::string> lines{"- id: " + project.path, "  name: " + line(project.name, 80)};
    if (const auto& metadata = project.metadata) {
        if (!metadata->stacks.empty()) lines.push_back("  stack: " + text::join(metadata->stacks, ", "));
        if (metadata->packageName && *metadata->packageName != project.name) {
            lines.push_back("  package: " + line(*metadata->packageName, 60));
        }
        // The readme stands in only when the description is absent, not when it is present but
        // empty.
        const auto& about = metadata->description ? metadata->description : metadata->readme;
        if (about && !about->empty()) lines.push_back("  about: " + line(*about, 160));
        if (metadata->git && !metadata->git->recentCommits.empty()) {
            std::vector<std::string> commits;
            for (std::size_t i = 0; i < metadata->git->recentCommits.size() && i < 3; ++i) {
                const auto& commit = metadata->git->recentCommits[i];
                commits.push_back(english_dates::day(commit.date) + " " + line(commit.subject, 72));
            }
            lines.push_back("  commits: " + text::join(commits, " | "));
        }
    }
    std::vector<std::string> titles;
    // Looks at the first three sessions and does not replace an untitled one: titles "", "A", "B",
    // "C" give "A | B".
    for (std::size_t i = 0; i < project.sessions.size() && i < 3; ++i) {
        if (!project.sessions[i].title.empty()) titles.push_back(line(project.sessions[i].title, 80));
    }
    if (!titles.empty()) lines.push_back("  sessions: " + text::join(titles, " | "));
    if (project.modifiedAt != distantPast()) lines.push_back("  active: " + english_dates::day(project.modifiedAt));
    // Runs on the joined lines, so one call covers the fields added above.
    return UntrustedText::neutralizePageTags(text::join(lines, "\n"));
}

ProjectRoutingCatalog::ProjectRoutingCatalog(const std::vector<AgentProject>& all, std::size_t limit) {
    // Holds pointers into the caller's list, used only while the constructor runs; the map
    // receives copies.
    std::vector<const AgentProject*> kept;
    for (const auto& project : all) {
        if (project.isAvailable) kept.push_back(&project);
    }
    // Equal dates fall back to the path, which keeps the text the same when the input order
    // changes.
    std::stable_sort(kept.begin(), kept.end(), [](const AgentProject* a, const AgentProject* b) {
        if (a->modifiedAt != b->modifiedAt) return a->modifiedAt > b->modifiedAt;
        return a->path < b->path;
    });
    // Cutting after the sort drops the least recently active projects.
    if (kept.size() > limit) kept.resize(limit);
    std::vector<std::string> entries;
    for (const AgentProject* project : kept) {
        entries.push_back(entry(*project));
        projects.emplace(project->path, *project);
    }
    text = text::join(entries, "\n");
}

}  // namespace vesk

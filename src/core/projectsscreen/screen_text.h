#pragma once
// The sentences of the projects screen: subtitle, find count, notices, status confirmations and
// announcements. Pure functions.

#include <optional>
#include <string>
#include <vector>

#include "core/areas/project_areas_model.h"

namespace vesk::projects_screen {

// "Vesk can’t open one project folder. Check its permissions." and its plural.
std::string blockedText(int count);
// "No project matches “q”." with blanks (not line breaks) trimmed from the query's ends.
std::string noMatchText(const std::string& query);
constexpr const char* kEmptyText =
    "No Claude Code or Codex sessions yet. Run either CLI in a project folder, or add a folder.";
constexpr const char* kFindingLabel = "Finding your projects";
// "Arranging 6 projects into areas…", the same wording for any count.
std::string arrangingText(int count);

// The placeholder skeleton: 6 rows, 5 bars in even rows and 6 in odd ones.
constexpr int kSkeletonRows = 6;
inline int skeletonBars(int row) { return row % 2 == 0 ? 5 : 6; }
inline double skeletonBarWidth(int row, int bar) { return (bar * 17 + row * 29) % 60 + 56; }

// An integer in the user's locale, with grouping separators.
std::string localeInteger(long long value);

struct SubtitleInputs {
    std::size_t projects = 0;          // map projects
    bool refreshing = false;           // the library is finding projects
    bool hasAreas = false;             // the areas file lists areas
    std::size_t areasHoldingProjects = 0;
    int atWork = 0;
    int waiting = 0;
};
// "12 projects in 4 areas · 2 at work · 1 waiting for you".
std::string subtitle(const SubtitleInputs& inputs);

// The find field's trailing text: none while no query is active, else "No matches", "1 match", "n matches".
std::optional<std::string> matchCountText(std::optional<std::size_t> matchCount);

// A finished change: "Moved api to Tools".
std::string confirmationText(const ProjectAreasModel::Confirmation::Kind& kind);
// What a screen reader hears when a confirmation shows; names the undo key when it can be undone.
std::string confirmationAnnouncement(const ProjectAreasModel::Confirmation& confirmation, const std::string& undoKey);

// "Best match: shop. Alternatives: api, docs."
std::string routeAnnouncement(const std::string& best, const std::vector<std::string>& alternates);
// "Tools, area, 3 projects".
std::string areaAnnouncement(const std::string& name, int count);

}  // namespace vesk::projects_screen

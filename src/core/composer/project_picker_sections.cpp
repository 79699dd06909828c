/*
 * Turns lists of projects into the titled rows of a picker and words the short texts around them.
 * A query with any non-blank character goes to a ranked search that yields one section or none;
 * otherwise browse sections are built in a fixed order, and a shared set of shown paths keeps a
 * later section from repeating an earlier one. The full list ignores that set, so it repeats
 * projects shown above it. The text functions work from their arguments alone.
 */
#include "core/composer/project_picker_sections.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/browser/tab_search.h"
#include "core/text/join.h"
#include "core/wording/path_format.h"

namespace vesk {
namespace {

using Section = ProjectPickerSections::Section;

// Strips ASCII blanks from both ends only. All-blank text becomes empty, which is how make() tells
// browsing from searching.
std::string trimmed(std::string_view text) {
    const char* blank = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blank);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<Section> search(const std::string& query, const std::vector<AgentProject>& projects,
                            const std::optional<AgentProject>& anywhere) {
    std::vector<TabSearchDocument> documents;
    std::map<std::string, AgentProject> byID;
    for (const auto& project : projects) {
        // The id is the document's position ("0", "1", ...), so two projects with the same name or
        // path still map back to their own records.
        std::string id = std::to_string(documents.size());
        documents.push_back({id, project.name, project.path, std::filesystem::path(project.path).filename().string(),
                             project.metadata ? text::join(project.metadata->stacks, " ") : std::string(), ""});
        byID.emplace(id, project);
    }
    if (anywhere) {
        std::string id = std::to_string(documents.size());
        // This entry continues the numbering: after three projects its id is "3". Its path fields
        // stay empty, and the words shown on its row are searchable instead.
        documents.push_back({id, anywhere->name, "", "", "not in a project", ""});
        byID.emplace(id, *anywhere);
    }
    Section matches{"Matches", {}};
    // The rank order becomes the row order. at() throws on an id that was not handed in above, so
    // ids must pass through rank() unchanged.
    for (const auto& result : TabSearch::rank(query, documents)) matches.projects.push_back(byID.at(result.tabID));
    if (matches.projects.empty()) return {};
    return {matches};
}

// Case-insensitive, locale-aware order of names.
bool namedBefore(const AgentProject& a, const AgentProject& b) {
    // Both folded keys are newly allocated by GLib and must be freed after the comparison.
    gchar* left = g_utf8_casefold(a.name.c_str(), -1);
    gchar* right = g_utf8_casefold(b.name.c_str(), -1);
    int order = g_utf8_collate(left, right);
    g_free(left);
    g_free(right);
    return order < 0;
}

}  // namespace

std::vector<Section> ProjectPickerSections::make(std::string_view query, const std::vector<AgentProject>& projects,
                                                 const std::set<std::string>& atWork,
                                                 const std::vector<AgentProject>& recent,
                                                 const std::vector<AgentProject>& suggested,
                                                 const std::optional<AgentProject>& anywhere) {
    std::string words = trimmed(query);
    if (!words.empty()) return search(words, projects, anywhere);

    std::vector<Section> sections;
    std::set<std::string> seen;
    // Paths are recorded before the list is moved away; the other way round, seen would stay
    // empty. An empty list adds no title.
    auto add = [&](std::string title, std::vector<AgentProject> list) {
        for (const auto& project : list) seen.insert(project.path);
        if (!list.empty()) sections.push_back({std::move(title), std::move(list)});
    };
    // Suggestions repeat no path: each row keeps one flat index.
    std::vector<AgentProject> suggestedRows;
    std::set<std::string> suggestedPaths;
    // The first occurrence wins: suggested paths a, b, a give the rows a, b.
    for (const auto& project : suggested)
        if (suggestedPaths.insert(project.path).second) suggestedRows.push_back(project);
    add("Suggested", std::move(suggestedRows));
    std::vector<AgentProject> working;
    // Rows follow the order of projects, and a path in atWork that is not among the projects gets
    // no row.
    for (const auto& project : projects)
        if (atWork.contains(project.path) && !seen.contains(project.path)) working.push_back(project);
    add("At work", std::move(working));
    std::vector<AgentProject> recentRows;
    for (const auto& project : recent)
        if (!seen.contains(project.path)) recentRows.push_back(project);
    add("Recent", std::move(recentRows));
    std::vector<AgentProject> all = projects;
    // Sorting a copy leaves the caller's order alone, and the stable sort keeps projects with
    // equal names in their incoming order.
    std::stable_sort(all.begin(), all.end(), namedBefore);
    if (!all.empty()) sections.push_back({"All", std::move(all)});
    // Dropped when one of the first three sections already shows this path; the paths under "All"
    // are not in seen.
    if (anywhere && !seen.contains(anywhere->path)) sections.push_back({"", {*anywhere}});
    return sections;
}

// A project in two sections gets two rows: Suggested [a] and All [a, b] flatten to a, a, b, with
// indices 0, 1 and 2.
std::vector<AgentProject> ProjectPickerSections::flat(const std::vector<Section>& sections) {
    std::vector<AgentProject> rows;
    for (const auto& section : sections) rows.insert(rows.end(), section.projects.begin(), section.projects.end());
    return rows;
}

std::string ProjectPickerSections::emptyMessage(std::string_view query, const std::vector<std::string>& leftOutFolders) {
    if (!query.empty()) return "No project matches \u201C" + std::string(query) + "\u201D.";
    if (leftOutFolders.empty()) return "No projects yet. Run Claude Code or Codex in a project folder, or add a folder.";
    std::string where = PathFormat::middle(leftOutFolders.front(), 44);
    // The list is not empty here, so the subtraction cannot wrap. One folder gives 0 and skips the
    // suffix; three give "and 2 other folders".
    if (std::size_t others = leftOutFolders.size() - 1) {
        where += " and " + std::to_string(others) + (others == 1 ? " other folder" : " other folders");
    }
    return "No projects yet. Sessions were found in " + where +
           ", but temporary, hidden and system folders are not listed as projects. Add the folder to use it.";
}

std::string PickerRow::detail(const AgentProject& project, std::string_view anywherePath, std::string_view home) {
    if (project.path == anywherePath) return "not in a project";
    // The home is replaced first, so the 44 characters are spent on the shortened path.
    return PathFormat::middle(PathFormat::shortened(project.path, home), 44);
}

std::string RelativeTime::shortText(Date date, Date now, GTimeZone* zone) {
    double elapsed = (now - date).count();
    // A date in the future gives a negative elapsed time and also reads as "now".
    if (elapsed < 60) return "now";
    if (elapsed < 3600) return std::to_string(static_cast<long>(elapsed / 60)) + " min ago";
    auto at = [zone](Date when) {
        // Returns a new reference that the caller must release; only the UTC step is released
        // here.
        GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(unixSeconds(when))));
        GDateTime* here = g_date_time_to_timezone(utc, zone);
        g_date_time_unref(utc);
        return here;
    };
    GDateTime* then = at(date);
    GDateTime* current = at(now);
    // A calendar day is subtracted rather than 24 hours, so "Yesterday" stays right when the
    // clocks change. GLib can return null at the edge of its date range, hence the null tests on
    // it.
    GDateTime* dayBefore = g_date_time_add_days(current, -1);
    auto sameDay = [](GDateTime* a, GDateTime* b) {
        return b && g_date_time_get_year(a) == g_date_time_get_year(b) &&
               g_date_time_get_day_of_year(a) == g_date_time_get_day_of_year(b);
    };
    static const char* const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string text;
    // The calendar day decides, not the hours: something from 23:30 seen at 01:00 is 90 minutes
    // old but reads "Yesterday", not "1 h".
    if (sameDay(then, current)) {
        text = std::to_string(static_cast<long>(elapsed / 3600)) + " h";
    } else if (sameDay(then, dayBefore)) {
        text = "Yesterday";
    } else if (elapsed < 604800) {
        // GLib numbers weekdays from 1 for Monday to 7 for Sunday, so one is subtracted for the
        // array; months below likewise.
        text = kWeekdays[g_date_time_get_day_of_week(then) - 1];
    } else {
        text = std::string(kMonths[g_date_time_get_month(then) - 1]) + " " + std::to_string(g_date_time_get_day_of_month(then));
    }
    if (dayBefore) g_date_time_unref(dayBefore);
    g_date_time_unref(current);
    g_date_time_unref(then);
    return text;
}

}  // namespace vesk

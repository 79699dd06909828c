#pragma once
// The logic behind the project picker: which projects go in which titled section, how a search
// finds projects, and the two short texts of a row (where the project lives, how long ago it was
// active). Pure; everything it needs is passed in.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

#include "core/base/dates.h"
#include "core/sessions/records.h"

namespace vesk {

namespace ProjectPickerSections {

struct Section {
    std::string title;  // "Suggested", "At work", "Recent", "All", "Matches", or empty for Anywhere
    std::vector<AgentProject> projects;
    bool operator==(const Section&) const = default;
};

// Browse sections for an empty (or blank) query, else one "Matches" section or none.
std::vector<Section> make(std::string_view query, const std::vector<AgentProject>& projects,
                          const std::set<std::string>& atWork, const std::vector<AgentProject>& recent,
                          const std::vector<AgentProject>& suggested, const std::optional<AgentProject>& anywhere);

// Every row in display order; a row's flat index is its position here.
std::vector<AgentProject> flat(const std::vector<Section>& sections);

// What the picker says when it has no project to show; with sessions found only in folders that
// may not become projects, why they are not listed, naming the first of them.
std::string emptyMessage(std::string_view query, const std::vector<std::string>& leftOutFolders);

}  // namespace ProjectPickerSections

namespace PickerRow {

// "not in a project" for the Anywhere folder; else the path with the home as "~", shortened in
// the middle to 44 characters.
std::string detail(const AgentProject& project, std::string_view anywherePath, std::string_view home);

}  // namespace PickerRow

namespace RelativeTime {

// "now", "5 min ago", "3 h", "Yesterday", a weekday name or "Mar 4", in the given time zone.
std::string shortText(Date date, Date now, GTimeZone* zone);

}  // namespace RelativeTime
}  // namespace vesk

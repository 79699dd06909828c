#pragma once
// The composer note's decisions that need no widget: its placeholder, the route key that decides
// when its rows animate, the shortened name of the allow-edits question, the reasons and page
// flag of a route display, the projects whose seals it shows, the question line of the clarify
// rows, which context chips stay inline, and where its popovers float. Pure.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/composer/composer_model.h"
#include "core/wording/calendar.h"

namespace vesk::composer_note {

using Display = ComposerModel::RouteDisplay::Value;

std::string placeholder(bool targetsThread, bool docked, bool hasPage);
std::string routeKey(const Display& display, const std::optional<ComposerModel::Problem>& problem);
// "Allow edits in " and the name, cut to its first 15 and last 14 characters past 30, and "?".
std::string allowEditsTitle(const std::string& name);
bool isPage(const Display& display);
std::optional<std::string> routeReason(const Display& display);
// The widest the destination's name is drawn in a note of `width`.
double nameCap(double width);
std::vector<AgentProject> visibleProjects(const Display& display, const std::vector<AgentProject>& recent);
// The access a task gets, as the task options name it: "Read only", "Can edit files".
std::string accessName(AgentAccess access);
// What the task runs with, shown on the note beside its options: the agent, " · ", the access (a
// page question only reads).
std::string taskCaption(AgentProvider provider, AgentAccess access, bool pageQuestion);
// The accessibility label of the card.
std::string cardLabel(bool pageQuestion, bool hasPage);

// "1 page", "3 pages".
std::string pagesPhrase(std::size_t pages);
// The chip of a sent turn that carried the pages: "With 3 pages you read".
std::string sentReadingLabel(std::size_t pages);

// Minutes spent on a read page: rounded, halves up, at least 1.
long readingMinutes(std::int64_t seconds);
// A read page's visit: its clock time, " · " and the minutes: "9:41 AM · 2 min".
std::string visitText(Date visitedAt, std::int64_t seconds, const Calendar& calendar);

// The question line of the clarify rows: whether "Which project?" leads it, and the message after it.
struct Question {
    bool asks = true;
    std::optional<std::string> message;
    bool operator==(const Question&) const = default;
};
Question question(const std::string& message);

// The chips in the order they stay inline: attached, then reading, then offered.
std::vector<ComposerChip> prioritized(const std::vector<ComposerChip>& chips);
// How many prioritized chips stay inline: the first of min(n, 3) … 0 whose row fits.
int inlineCount(std::size_t chips, const std::function<bool(int limit)>& fits);

// The x of a popover of `popoverWidth` under an anchor, kept 8 points inside the card.
double popoverX(double cardWidth, double popoverWidth, double anchorLeft);

}  // namespace vesk::composer_note

#include "core/historyscreen/history_screen.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/agents/agent_model_name.h"
#include "core/site/address.h"
#include "core/wording/number_words.h"
#include "core/wording/vesk_time.h"

namespace vesk::history_screen {
namespace {

std::string counted(std::int64_t count, const std::string& one, const std::string& many) {
    return count == 1 ? one : std::to_string(count) + many;
}

std::string dayName(Date day, Date todayStart, const Calendar& calendar) {
    if (day == todayStart) return "today";
    return "on " + VeskTime::format(day, "EEEE", calendar);
}

}  // namespace

std::string pages(std::int64_t count) { return counted(count, "1 page", " pages"); }

Columns columns(int width, bool showsRecall) {
    Columns out;
    out.wide = width >= 760;
    out.recallWidth = std::clamp(static_cast<int>(std::lround(width * 0.39)), 340, 420);
    out.showsDay = out.wide || !showsRecall;
    out.showsRecall = out.wide || showsRecall;
    out.dayWidth = out.wide ? width - out.recallWidth : width;
    return out;
}

double headerLeading(bool narrow, double clearance) {
    double least = narrow ? 20 : 32;
    return std::max(least, clearance > 0 ? clearance + 12 : 0.0);
}

std::optional<Date> previousDay(const std::vector<HistoryDay>& days, Date day) {
    for (const auto& each : days) {
        if (each.day < day) return each.day;
    }
    return std::nullopt;
}

std::optional<Date> nextDay(const std::vector<HistoryDay>& days, Date day) {
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        if (it->day > day) return it->day;
    }
    return std::nullopt;
}

void stepDay(HistoryModel& history, int direction) {
    Date day = history.day.get();
    if (direction < 0) {
        if (auto previous = previousDay(history.days.get(), day)) history.select(*previous);
    } else if (day != history.todayStart()) {
        history.select(nextDay(history.days.get(), day).value_or(now()));
    }
}

double daySlide(std::optional<Date> previous, Date shown, bool reduceMotion) {
    if (reduceMotion) return 0;
    return !previous || shown > *previous ? 12 : -12;
}

Summary summary(const SummaryInput& input, const Calendar& calendar) {
    using R = Summary::Rule;
    using State = HistoryModel::TimelineActivity::State;
    if (input.visits == 0) {
        if (!input.captureHistory) return {R::historyOff, "", "History is off. Turn it on to see your days here."};
        if (input.day == input.todayStart) return {R::nothingSaved, "", "Nothing saved today yet. Pages you open show up here."};
        return {R::nothingSaved, "", "Nothing saved on " + VeskTime::format(input.day, "EEEE", calendar) + "."};
    }
    std::string lead = pages(static_cast<std::int64_t>(input.visits));
    std::string when = " " + dayName(input.day, input.todayStart, calendar) + ".";
    if (input.activity.state == State::failed && input.activity.day == input.day) return {R::failed, "", lead + when};
    if (input.episodes > 0) {
        std::string rest = " in " + number_words::spelled(static_cast<std::int64_t>(input.episodes)) +
                           (input.episodes == 1 ? " stretch." : " stretches.");
        if (input.headline) rest += " " + keepingLastWords(*input.headline);
        return {R::stretches, lead, rest, input.headline.has_value()};
    }
    if (input.activity.state == State::updating) return {R::arranging, lead, when};
    return {R::describe, lead, when};
}

std::vector<PendingRow> pendingRows(const std::vector<HistoryVisit>& pending,
                                    const std::vector<HistoryAgentAction>& actions) {
    std::vector<PendingRow> rows(pending.begin(), pending.end());
    rows.insert(rows.end(), actions.begin(), actions.end());
    auto time = [](const PendingRow& row) {
        if (const auto* visit = std::get_if<HistoryVisit>(&row)) return visit->visitedAt;
        return std::get<HistoryAgentAction>(row).startedAt;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return time(a) < time(b); });
    return rows;
}

std::string pendingTitle(bool hasEpisodes, std::size_t pending) {
    if (!hasEpisodes) return "Pages";
    return counted(static_cast<std::int64_t>(pending), "1 new page", " new pages");
}

namespace {

bool holds(const std::vector<HistoryVisit>& visits, const std::string& id) {
    return std::any_of(visits.begin(), visits.end(), [&](const auto& visit) { return visit.id == id; });
}

}  // namespace

std::optional<HistoryFocus> effectiveFocus(const std::optional<HistoryFocus>& focus, const HistoryModel::AISearch& search,
                                           const std::vector<HistoryMatch>& matches,
                                           const std::vector<HistoryVisit>& visits) {
    if (focus) return focus;
    if (search.state == HistoryModel::AISearch::State::done && !matches.empty() &&
        holds(visits, matches.front().visit.id)) {
        return HistoryFocus{matches.front().visit.id, true};
    }
    return std::nullopt;
}

std::optional<std::string> focusedEpisode(const std::optional<HistoryFocus>& focus,
                                          const std::vector<TimelineEpisode>& episodes) {
    if (!focus) return std::nullopt;
    for (const auto& episode : episodes) {
        if (std::find(episode.visitIDs.begin(), episode.visitIDs.end(), focus->visitID) != episode.visitIDs.end()) {
            return episode.id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> focusTarget(const std::optional<HistoryFocus>& focus,
                                       const std::vector<TimelineEpisode>& episodes,
                                       const std::vector<HistoryVisit>& visits) {
    if (!focus || !holds(visits, focus->visitID)) return std::nullopt;
    return focusedEpisode(focus, episodes).value_or(kLoose);
}

std::string episodeMeta(std::size_t visits, std::size_t kept) {
    std::string out = pages(static_cast<std::int64_t>(visits));
    if (kept >= 1) out += " · " + std::to_string(kept) + " kept";
    return out;
}

std::vector<HistoryVisit> siteVisits(const std::vector<HistoryVisit>& visits) {
    std::vector<HistoryVisit> out;
    std::set<std::string> seen;
    for (const auto& visit : visits) {
        auto parts = parseAddress(visit.url);
        std::string key = visit.url;
        if (parts && parts->host && !parts->host->empty()) {
            key = *parts->host;
            if (key.starts_with("www.")) key.erase(0, 4);
        }
        if (!seen.insert(key).second) continue;
        out.push_back(visit);
        if (out.size() == 5) break;
    }
    return out;
}

std::string keepingLastWords(std::string text) {
    auto space = text.rfind(' ');
    if (space != std::string::npos) text.replace(space, 1, "\u00A0");
    return text;
}

std::string visitTime(const HistoryVisit& visit, const Calendar& calendar) {
    std::string out = VeskTime::clock(visit.visitedAt, calendar);
    if (visit.visitCount >= 2) out += " · " + std::to_string(visit.visitCount) + " visits";
    return out;
}

std::string gapText(double seconds) { return "Away for " + VeskTime::spanWords(seconds); }

std::string clearTitle(Date day, const Calendar& calendar) {
    return "Clear " + VeskTime::format(day, "EEEEMMMMd", calendar) + "?";
}

std::string clearButton(std::int64_t count) { return "Clear " + pages(count); }

std::string keptCheckbox(std::int64_t kept) {
    return kept == 1 ? "Also remove 1 kept passage" : "Also remove " + std::to_string(kept) + " kept passages";
}

std::string deletedText(std::int64_t count) { return counted(count, "1 page deleted", " pages deleted"); }

std::vector<TaskLine> taskLines(const HistoryAgentAction& action, const Calendar& calendar) {
    std::string opening = action.fromVesk ? "Vesk sent " : action.isProject ? "You sent " : "You asked ";
    TaskLine full{opening, action.text, std::nullopt, VeskTime::clock(action.startedAt, calendar)};
    if (action.isProject) full.project = action.projectName;
    TaskLine withoutProject = full;
    withoutProject.project.reset();
    TaskLine bare = withoutProject;
    bare.time.reset();
    return {full, withoutProject, bare};
}

std::string taskTooltip(const HistoryAgentAction& action, const Calendar& calendar) {
    std::string out = "Open the thread";
    if (action.isProject) out += " · " + action.projectName + " · " + VeskTime::clock(action.startedAt, calendar);
    return out + " · " + agent_model_name::help(action.agent, action.model);
}

std::string comparisonText(const HistoryAgentAction& action, const Calendar& calendar) {
    return "You compared " + std::to_string(action.comparedPages.value_or(0)) + " pages, " + action.text + ", " +
           VeskTime::clock(action.startedAt, calendar);
}

RecallMode effectiveMode(IntelligenceAvailability availability, const std::string& stored) {
    if (availability == IntelligenceAvailability::unavailable) return RecallMode::exact;
    return stored == "exact" ? RecallMode::exact : RecallMode::describe;
}

std::string caption(std::int64_t count, std::int64_t total) {
    if (count < 1) return "";
    std::string out = count == 1 ? "1 page matches" : std::to_string(count) + " pages match";
    return out + " · searched " + number_words::grouped(total) + (total == 1 ? " page" : " pages");
}

std::string lookingThrough(std::int64_t total) {
    return "Looking through " + number_words::grouped(total) + (total == 1 ? " page" : " pages") + "…";
}

std::string resultMeta(const HistoryVisit& visit, Date now, const Calendar& calendar) {
    std::string day;
    if (calendar.isSameDay(visit.visitedAt, now)) day = "Today";
    else if ((now - visit.visitedAt).count() < 518400) day = VeskTime::format(visit.visitedAt, "EEE", calendar);
    else day = VeskTime::format(visit.visitedAt, "MMMd", calendar);
    return HistoryDayLayout::shortAddress(visit.url) + " · " + day + " " + VeskTime::clock(visit.visitedAt, calendar);
}

}  // namespace vesk::history_screen

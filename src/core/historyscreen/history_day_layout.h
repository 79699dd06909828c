#pragma once
// The pure rules of the History surface: periods and sites that narrow visits, the sites line of an
// episode, the hour ribbon, the gaps between episodes, the agent work of a day and the episode it
// belongs to, search words and excerpts around them. Counts and offsets are in characters
// (grapheme clusters).

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/dates.h"
#include "core/history/day_summary.h"
#include "core/records/agent_types.h"
#include "core/records/history_visit.h"
#include "core/threads/agent_thread.h"
#include "core/wording/calendar.h"

namespace vesk {

struct HistoryAgentAction {
    enum class Status { running, needsYou, done, failed, stopped };

    std::string id;        // the turn's id, or the comparison's
    std::string threadID;
    bool isProject = false;
    bool fromVesk = false;  // Vesk's follow-up to an approval, not the user's words
    std::string projectName;
    std::string projectKey;
    std::string text;      // at most 90 characters for a turn
    Date startedAt;
    Status status = Status::done;
    int failedSteps = 0;                        // done: steps of the turn that failed
    std::optional<std::int64_t> comparedPages;  // comparisons only
    AgentProvider agent = AgentProvider::claude;
    std::optional<std::string> model;
    bool operator==(const HistoryAgentAction&) const = default;
};

struct HistoryDayLayout {
    enum class DayFilter { any, today, yesterday, week, month };
    static const std::vector<DayFilter>& allDayFilters();
    static std::string_view rawValue(DayFilter filter);
    // Exactly the five raw strings.
    static std::optional<DayFilter> dayFilter(std::string_view raw);
    static bool contains(DayFilter filter, Date date, Date now, const Calendar& calendar);

    struct Excerpt {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> matches;  // half-open character ranges, by start
        bool operator==(const Excerpt&) const = default;
    };

    struct Ribbon {
        struct Label {
            int hour = 0;
            std::string text;
            bool operator==(const Label&) const = default;
        };
        int startHour = 7;
        int endHour = 24;
        std::vector<Label> labels;
        bool operator==(const Ribbon&) const = default;
    };

    // The visits the period holds and, with a site, those of the site or its subdomains.
    static std::vector<HistoryVisit> filter(const std::vector<HistoryVisit>& visits, DayFilter day,
                                            const std::optional<std::string>& site, Date now, const Calendar& calendar);
    // "a.example, b.example and 2 more": hosts by visits, most first.
    static std::string sites(const std::vector<HistoryVisit>& visits, std::size_t shown);
    // Site keys by visits, most first, at most `limit`.
    static std::vector<std::string> sitesIn(const std::vector<HistoryVisit>& visits, std::size_t limit);
    static Ribbon ribbon(Date day, std::optional<Date> earliest);
    // Episode id to the idle seconds before it, for gaps of 15 minutes or more.
    static std::map<std::string, double> gaps(const std::vector<TimelineEpisode>& episodes);
    using ThreadName = std::function<std::string(const AgentThread&)>;
    // The day's comparisons and the app's own turns, earliest first.
    static std::vector<HistoryAgentAction> agentActions(const std::vector<AgentThread>& threads,
                                                        const std::set<std::string>& busy, Date day,
                                                        const Calendar& calendar, const ThreadName& name);
    // Episode id to the actions that belong to it, in the actions' order.
    static std::map<std::string, std::vector<HistoryAgentAction>> assign(const std::vector<HistoryAgentAction>& actions,
                                                                         const std::vector<TimelineEpisode>& episodes);
    static std::vector<std::string> terms(std::string_view query);
    static std::optional<Excerpt> excerpt(std::string_view text, const std::vector<std::string>& terms, std::size_t length);
    static Excerpt keptExcerpt(std::string_view text, const std::vector<std::string>& terms, std::size_t length);
    // "site.example/first-component", or the address unchanged when it names no site.
    static std::string shortAddress(std::string_view address);

    // What a turn reads as: its first non-empty prompt line (the title on a thread's first turn),
    // trimmed, at most 90 characters.
    static std::string turnText(const AgentThread& thread, std::size_t index);
    static HistoryAgentAction::Status turnStatus(const AgentThread& thread, std::size_t index, bool busy);
};

}  // namespace vesk

#pragma once
// The start page's own wording and the few sizes its frame takes from the window.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/startpagescreen/projects_today.h"

namespace vesk {

struct StartTexts {
    // "Good morning." from 5 to 11, "Good afternoon." from 12 to 16, else "Good evening.".
    static std::string greeting(int hour);
    // "12 open · 2 groups".
    static std::string tabSummary(int tabs, int groups);
    // "1 tab", "3 tabs".
    static std::string tabs(int count);
    static std::string folded(int count) { return "Folded " + tabs(count) + " away"; }
    static std::string closed(int count) { return "Closed " + tabs(count); }
    // "4 tabs · untouched for 3 days" ("a day" under two whole days); the count alone when touched.
    static std::string untouched(int count, std::optional<Date> since, Date now);
    // "3 tabs folded away · Yesterday".
    static std::string foldedAway(int count, Date foldedAt, Date now, const Calendar& calendar);
    // "Close Tab", or "Close 3 Tabs"; "Restore Tab", or "Restore 7 Tabs".
    static std::string closeItem(int count) {
        return count == 1 ? "Close Tab" : "Close " + std::to_string(count) + " Tabs";
    }
    static std::string restoreItem(int count) {
        return count == 1 ? "Restore Tab" : "Restore " + std::to_string(count) + " Tabs";
    }

    // The last part of a waiting row's line: "asked" or "asked for approval".
    static std::string asked(const ProjectsToday::Waiting& row);
    // "Shop · Claude Code asked 5 min ago" (a long project name cut in the middle).
    static std::string waitingLine(const ProjectsToday::Waiting& row, const std::string& ago);
    // The quoted question, or how many actions wait; none when neither applies.
    static std::optional<std::string> waitingDetail(const ProjectsToday::Waiting& row);
    // " · Done", " · 3 files", or with counts " · 3 files +12 −4"; failed steps follow
    // (" · Done · 2 steps failed"); " · Failed" for a task that failed.
    static std::string changes(const ProjectsToday::Finished& row, bool counts);
    // A finished row as a screen reader names it: "Fix the export, Shop, Done, 2 steps failed".
    static std::string finishedName(const ProjectsToday::Finished& row);
    // "All projects" for one, else "All 1,024 projects".
    static std::string allProjects(int count);
    // A name longer than `keep` + `tail` + 1 characters as its first `keep`, "…" and its last `tail`.
    static std::string middleCut(const std::string& name, int keep = 16, int tail = 15);
    // The last space made a no-break space, so the last word never stands alone on a line.
    static std::string keepLastWordsTogether(std::string text);
    // A kept passage on one line: "“quote” · site · kept 18 Jun" in the calendar's language.
    static std::string keptLine(const std::string& quote, const std::string& url, Date keptAt,
                                const Calendar& calendar);
    // White space collapsed; past 96 characters cut before the last word, trimmed, with "…".
    static std::string shortQuote(const std::string& quote);
    // The site key of the address, else its host, else the address.
    static std::string keptSite(const std::string& url);
    static std::string keptDay(Date keptAt, const Calendar& calendar);
    // "Allow edits in Shop?"; a long name cut to 15 + "…" + 14, none for a question.
    static std::string consentQuestion(const std::optional<AgentProject>& project);

    // Bytes of a text drawn strong: the counts and times of a fact.
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
        bool operator==(const Span&) const = default;
    };
    struct Fact {
        std::string text;
        std::optional<std::string> thread;  // what the fact opens
        std::vector<Span> strong;
        bool operator==(const Fact&) const = default;
    };
    // The facts line's pieces: tabs (when included), tasks at work or waiting, the last finished;
    // `ago` words a time against now.
    static std::vector<Fact> facts(const StartFacts& facts, bool includesTabs,
                                   const std::function<std::string(Date)>& ago);

    // "Organizing 1 tab…", "Organizing 5 tabs…".
    static std::string organizing(int tabs) { return "Organizing " + StartTexts::tabs(tabs) + "\u2026"; }
    // "Tabs organized into 1 group", "Tabs organized into 3 groups".
    static std::string organizedInto(int groups);

    // Side padding of the page: 20 below 560 wide, else 40.
    static double padding(double width) { return width < 560 ? 20 : 40; }
    // The hero's height: 62 % of the page, at least 400, at most 75 %.
    static double heroHeight(double height);
    // The hero's width, which the field takes: the page less its side padding, at most 680.
    static double heroWidth(double width) { return std::clamp(width - 2 * padding(width), 0.0, 680.0); }
};

}  // namespace vesk

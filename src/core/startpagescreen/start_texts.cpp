#include "core/startpagescreen/start_texts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <unicode/unistr.h>

#include "core/site/address.h"
#include "core/site/site_key.h"
#include "core/wording/number_words.h"
#include "core/wording/vesk_time.h"

namespace vesk {

std::string StartTexts::greeting(int hour) {
    if (hour >= 5 && hour <= 11) return "Good morning.";
    if (hour >= 12 && hour <= 16) return "Good afternoon.";
    return "Good evening.";
}

std::string StartTexts::tabSummary(int tabs, int groups) {
    auto text = std::to_string(tabs) + " open";
    if (groups >= 1) text += " \u00B7 " + std::to_string(groups) + (groups == 1 ? " group" : " groups");
    return text;
}

std::string StartTexts::tabs(int count) { return count == 1 ? "1 tab" : std::to_string(count) + " tabs"; }

std::string StartTexts::asked(const ProjectsToday::Waiting& row) {
    return row.questions == 0 ? "asked for approval" : "asked";
}

std::string StartTexts::waitingLine(const ProjectsToday::Waiting& row, const std::string& ago) {
    return middleCut(row.projectName) + " \u00B7 " + row.agent + " " + asked(row) + " " + ago;
}

std::optional<std::string> StartTexts::waitingDetail(const ProjectsToday::Waiting& row) {
    if (row.question) {
        return "\u201C" + keepLastWordsTogether(*row.question) + "\u201D";
    }
    if (row.approvals == 1) return "1 action waits for your approval.";
    if (row.approvals > 1) return std::to_string(row.approvals) + " actions wait for your approval.";
    return std::nullopt;
}

std::string StartTexts::changes(const ProjectsToday::Finished& row, bool counts) {
    std::string failed = row.failedSteps < 1 ? std::string()
                                             : " \u00B7 " + number_words::grouped(row.failedSteps) +
                                                   (row.failedSteps == 1 ? " step failed" : " steps failed");
    if (row.failure) return " \u00B7 Failed";
    if (!row.files || *row.files < 1) return " \u00B7 Done" + failed;
    auto text = " \u00B7 " + number_words::grouped(*row.files) + (*row.files == 1 ? " file" : " files");
    if (!counts) return text + failed;
    return text + " +" + number_words::grouped(row.additions) + " \u2212" + number_words::grouped(row.deletions) +
           failed;
}

std::string StartTexts::finishedName(const ProjectsToday::Finished& row) {
    // The separators drawn between the parts are read as pauses.
    static const std::string dot = " \u00B7 ";
    std::string parts = changes(row, true);
    for (std::size_t at = 0; (at = parts.find(dot, at)) != std::string::npos;) parts.replace(at, dot.size(), ", ");
    return row.title + ", " + row.projectName + parts;
}

std::string StartTexts::allProjects(int count) {
    return count == 1 ? "All projects" : "All " + number_words::grouped(count) + " projects";
}

std::string StartTexts::middleCut(const std::string& name, int keep, int tail) {
    const auto text = icu::UnicodeString::fromUTF8(name);
    if (text.countChar32() <= keep + tail + 1) return name;
    const int32_t head = text.moveIndex32(0, keep);
    tail = text.moveIndex32(text.length(), -tail);
    std::string first, last;
    text.tempSubStringBetween(0, head).toUTF8String(first);
    text.tempSubStringBetween(tail).toUTF8String(last);
    return first + "\u2026" + last;
}

std::string StartTexts::untouched(int count, std::optional<Date> since, Date now) {
    if (!since) return tabs(count);
    const auto days = static_cast<long long>(std::floor((unixSeconds(now) - unixSeconds(*since)) / 86'400));
    return tabs(count) + " \u00B7 untouched for " + (days < 2 ? std::string("a day") : std::to_string(days) + " days");
}

std::string StartTexts::foldedAway(int count, Date foldedAt, Date now, const Calendar& calendar) {
    return tabs(count) + " folded away \u00B7 " + VeskTime::dayLabel(foldedAt, now, calendar);
}

std::string StartTexts::shortQuote(const std::string& quote) {
    std::vector<std::string> words;
    std::string word;
    for (char c : quote + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word += c;
        }
    }
    std::string joined;
    for (const auto& each : words) joined += (joined.empty() ? "" : " ") + each;
    const auto text = icu::UnicodeString::fromUTF8(joined);
    if (text.countChar32() <= 96) return joined;
    std::string head;
    text.tempSubStringBetween(0, text.moveIndex32(0, 96)).toUTF8String(head);
    // The last word may be cut; drop it unless it is the only one.
    if (auto space = head.rfind(' '); space != std::string::npos) head.erase(space);
    auto icuHead = icu::UnicodeString::fromUTF8(head);
    const icu::UnicodeString trimmed = u" ,;:.-\u2013\u2014";
    int32_t start = 0, end = icuHead.length();
    while (start < end && trimmed.indexOf(icuHead.charAt(start)) >= 0) ++start;
    while (end > start && trimmed.indexOf(icuHead.charAt(end - 1)) >= 0) --end;
    std::string out;
    icuHead.tempSubStringBetween(start, end).toUTF8String(out);
    return out + "\u2026";
}

std::string StartTexts::keptSite(const std::string& url) {
    if (auto key = SiteKey::normalized(url)) return *key;
    if (auto parts = parseAddress(url); parts && parts->host && !parts->host->empty()) return *parts->host;
    return url;
}

std::string StartTexts::keptDay(Date keptAt, const Calendar& calendar) {
    return VeskTime::format(keptAt, "MMMd", calendar);
}

std::string StartTexts::keptLine(const std::string& quote, const std::string& url, Date keptAt,
                                 const Calendar& calendar) {
    return "\u201C" + shortQuote(quote) + "\u201D \u00B7 " + keptSite(url) + " \u00B7 kept " +
           keptDay(keptAt, calendar);
}

std::string StartTexts::keepLastWordsTogether(std::string text) {
    if (auto space = text.rfind(' '); space != std::string::npos) text.replace(space, 1, "\u00A0");
    return text;
}

std::string StartTexts::consentQuestion(const std::optional<AgentProject>& project) {
    return "Allow edits in " + (project ? middleCut(project->name, 15, 14) : std::string()) + "?";
}

namespace {

// A fact built piece by piece, its counts and times marked strong.
struct FactText {
    StartTexts::Fact fact;
    FactText& plain(const std::string& text) {
        fact.text += text;
        return *this;
    }
    FactText& strong(const std::string& text) {
        fact.strong.push_back({fact.text.size(), text.size()});
        fact.text += text;
        return *this;
    }
    FactText& counted(int n, const char* one, const char* many) {
        return strong(number_words::grouped(n)).plain(n == 1 ? one : many);
    }
};

}  // namespace

std::vector<StartTexts::Fact> StartTexts::facts(const StartFacts& facts, bool includesTabs,
                                                const std::function<std::string(Date)>& ago) {
    std::vector<Fact> pieces;
    if (includesTabs && facts.tabs > 0) {
        FactText text;
        text.counted(facts.tabs, " tab", " tabs");
        if (facts.groups >= 1) text.plain(" in ").counted(facts.groups, " group", " groups");
        pieces.push_back(std::move(text.fact));
    }
    if (facts.atWork > 0 || facts.waiting > 0) {
        FactText text;
        if (facts.atWork >= 1) text.counted(facts.atWork, " task at work", " tasks at work");
        if (facts.atWork >= 1 && facts.waiting >= 1) text.plain(", ");
        if (facts.waiting >= 1) text.counted(facts.waiting, " waiting for you", " waiting for you");
        text.fact.thread = facts.waiting >= 1 ? facts.waitingThread : facts.runningThread;
        pieces.push_back(std::move(text.fact));
    }
    if (facts.lastFinished) {
        FactText text;
        text.plain(facts.lastFinished->projectName + " finished ").strong(ago(facts.lastFinished->at));
        text.fact.thread = facts.lastFinished->threadID;
        pieces.push_back(std::move(text.fact));
    }
    return pieces;
}

std::string StartTexts::organizedInto(int groups) {
    return "Tabs organized into " + std::to_string(groups) + (groups == 1 ? " group" : " groups");
}

double StartTexts::heroHeight(double height) { return std::min(std::max(0.62 * height, 400.0), 0.75 * height); }

}  // namespace vesk

#include "core/historyscreen/history_day_layout.h"

#include <algorithm>

#include <glib.h>

#include "core/atwork/at_work.h"
#include "core/history/day_headlines.h"
#include "core/site/address.h"
#include "core/startpagescreen/start_rows.h"
#include "core/text/graphemes.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Chars = std::vector<std::string>;

Chars characters(std::string_view text) {
    auto bounds = graphemes::boundaries(text);
    Chars out;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        out.emplace_back(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
    }
    return out;
}

std::string joined(const Chars& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += chars[i];
    return out;
}

bool isLetter(const std::string& character) {
    return !character.empty() && g_unichar_isalpha(g_utf8_get_char_validated(character.data(), character.size()));
}

std::string withoutWWW(std::string host) {
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

// Keys counted by visits, most first; ties keep the order of first appearance.
std::vector<std::string> byCount(const std::vector<std::string>& keys) {
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    for (const auto& key : keys) {
        if (counts[key]++ == 0) order.push_back(key);
    }
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return counts[a] > counts[b]; });
    return order;
}

bool inDay(Date date, const Calendar::Interval& day) { return date >= day.start && date <= day.end; }

bool isHorizontalSpace(gunichar c) { return c == '\t' || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR; }

std::string trimmedHorizontally(std::string_view text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && isHorizontalSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (!last || !isHorizontalSpace(g_utf8_get_char(last))) break;
        end = last;
    }
    return std::string(begin, end);
}

const std::set<std::string, std::less<>>& stopWords() {
    static const std::set<std::string, std::less<>> words = {
        "the",  "and",   "for", "with", "that", "this",  "from",  "about", "into",  "was",       "were",  "have", "had",
        "has",  "you",   "your", "read", "saw",  "page",  "site",  "last",  "one",   "all",       "its",   "are",  "but",
        "not",  "there", "which", "what", "when", "where", "some", "something", "night", "week", "yesterday", "today"};
    return words;
}

}  // namespace

const std::vector<HistoryDayLayout::DayFilter>& HistoryDayLayout::allDayFilters() {
    static const std::vector<DayFilter> all = {DayFilter::any, DayFilter::today, DayFilter::yesterday, DayFilter::week,
                                               DayFilter::month};
    return all;
}

std::string_view HistoryDayLayout::rawValue(DayFilter filter) {
    switch (filter) {
    case DayFilter::any: return "any";
    case DayFilter::today: return "today";
    case DayFilter::yesterday: return "yesterday";
    case DayFilter::week: return "week";
    case DayFilter::month: return "month";
    }
    return "any";
}

std::optional<HistoryDayLayout::DayFilter> HistoryDayLayout::dayFilter(std::string_view raw) {
    for (auto filter : allDayFilters()) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

bool HistoryDayLayout::contains(DayFilter filter, Date date, Date now, const Calendar& calendar) {
    Date today = calendar.startOfDay(now);
    switch (filter) {
    case DayFilter::any: return true;
    case DayFilter::today: return date >= today;
    case DayFilter::yesterday: return date >= calendar.addingDays(today, -1) && date < today;
    case DayFilter::week: return date >= calendar.addingDays(today, -6);
    case DayFilter::month: return date >= calendar.addingDays(today, -29);
    }
    return true;
}

std::vector<HistoryVisit> HistoryDayLayout::filter(const std::vector<HistoryVisit>& visits, DayFilter day,
                                                   const std::optional<std::string>& site, Date now,
                                                   const Calendar& calendar) {
    std::vector<HistoryVisit> out;
    for (const auto& visit : visits) {
        if (!contains(day, visit.visitedAt, now, calendar)) continue;
        if (site) {
            auto key = history_sites::normalized(visit.url);
            if (!key || (*key != *site && !key->ends_with("." + *site))) continue;
        }
        out.push_back(visit);
    }
    return out;
}

std::string HistoryDayLayout::sites(const std::vector<HistoryVisit>& visits, std::size_t shown) {
    std::vector<std::string> hosts;
    for (const auto& visit : visits) {
        auto parts = parseAddress(visit.url);
        if (!parts || !parts->host || parts->host->empty()) continue;
        hosts.push_back(withoutWWW(*parts->host));
    }
    auto order = byCount(hosts);
    if (order.empty()) return "";
    if (order.size() == 1) return order.front();
    auto list = [&](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + order[i];
        return out;
    };
    if (order.size() > shown + 1) return list(shown) + " and " + std::to_string(order.size() - shown) + " more";
    return list(order.size() - 1) + " and " + order.back();
}

std::vector<std::string> HistoryDayLayout::sitesIn(const std::vector<HistoryVisit>& visits, std::size_t limit) {
    std::vector<std::string> keys;
    for (const auto& visit : visits) {
        if (auto key = history_sites::normalized(visit.url)) keys.push_back(*key);
    }
    auto order = byCount(keys);
    if (order.size() > limit) order.resize(limit);
    return order;
}

HistoryDayLayout::Ribbon HistoryDayLayout::ribbon(Date day, std::optional<Date> earliest) {
    Ribbon out;
    if (earliest && *earliest >= day) {
        out.startHour = std::min(7, static_cast<int>((*earliest - day).count() / 3600));
    }
    for (int hour = out.startHour / 3 * 3 + 3; hour <= 24; hour += 3) {
        std::string text;
        if (hour == 12) text = "Noon";
        else if (hour == 24) text = "12";
        else if (hour < 12) text = std::to_string(hour) + " AM";
        else text = std::to_string(hour - 12) + " PM";
        out.labels.push_back({hour, text});
    }
    return out;
}

std::map<std::string, double> HistoryDayLayout::gaps(const std::vector<TimelineEpisode>& episodes) {
    std::map<std::string, double> out;
    for (std::size_t i = 1; i < episodes.size(); ++i) {
        double gap = (episodes[i].startedAt - episodes[i - 1].endedAt).count();
        if (gap >= 900) out[episodes[i].id] = gap;
    }
    return out;
}

std::string HistoryDayLayout::turnText(const AgentThread& thread, std::size_t index) {
    const std::string& prompt = thread.turns.at(index).prompt;
    std::string text = prompt;
    if (index == 0 && !thread.title.empty()) {
        text = thread.title;
    } else {
        for (std::string_view line : text::lines(prompt)) {
            if (!line.empty()) {
                text = line;
                break;
            }
        }
    }
    return std::string(graphemes::prefix(trimmedHorizontally(text), 90));
}

HistoryAgentAction::Status HistoryDayLayout::turnStatus(const AgentThread& thread, std::size_t index, bool busy) {
    using S = HistoryAgentAction::Status;
    const AgentTurn& turn = thread.turns.at(index);
    bool last = index + 1 == thread.turns.size();
    switch (turn.status) {
    case AgentTurn::Status::running: return last && busy ? S::running : S::stopped;
    case AgentTurn::Status::completed: {
        bool waits = AtWorkModel::questions(turn.items) >= 1 || (turn.usage && turn.usage->permissionDenials >= 1);
        if (last && waits) return S::needsYou;
        auto ended = AtWorkModel::endedState(turn);
        return ended && ended->kind == AtWorkRow::State::Kind::failed ? S::failed : S::done;
    }
    case AgentTurn::Status::failed: return S::failed;
    case AgentTurn::Status::cancelled:
    case AgentTurn::Status::interrupted: return S::stopped;
    }
    return S::stopped;
}

std::vector<HistoryAgentAction> HistoryDayLayout::agentActions(const std::vector<AgentThread>& threads,
                                                               const std::set<std::string>& busy, Date day,
                                                               const Calendar& calendar, const ThreadName& name) {
    auto interval = calendar.dayInterval(day);
    std::vector<HistoryAgentAction> out;
    for (const auto& thread : threads) {
        std::optional<std::string> named;
        auto base = [&] {
            if (!named) named = name ? name(thread) : std::string();
            HistoryAgentAction action;
            action.threadID = thread.id;
            action.projectName = *named;
            action.projectKey = ProjectsToday::key(thread);
            return action;
        };
        if (const auto& comparison = thread.comparison;
            comparison && !comparison->rows.empty() && inDay(comparison->createdAt, interval)) {
            auto action = base();
            action.id = comparison->id;
            action.text = comparison->subject;
            action.startedAt = comparison->createdAt;
            action.status = HistoryAgentAction::Status::done;
            action.comparedPages = static_cast<std::int64_t>(comparison->readTabs().size());
            action.agent = AgentProvider::claude;
            out.push_back(std::move(action));
        }
        for (std::size_t k = 0; k < thread.turns.size(); ++k) {
            const AgentTurn& turn = thread.turns[k];
            if (turn.origin != AgentTurn::Origin::vesk || !inDay(turn.startedAt, interval)) continue;
            auto action = base();
            action.id = turn.id;
            action.isProject = thread.kind == AgentThread::Kind::project;
            action.fromVesk = turn.approval;
            action.text = turnText(thread, k);
            action.startedAt = turn.startedAt;
            action.status = turnStatus(thread, k, busy.contains(thread.id));
            if (action.status == HistoryAgentAction::Status::done) action.failedSteps = turn.failedSteps();
            action.agent = thread.provider;
            action.model = turn.model;
            out.push_back(std::move(action));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.startedAt < b.startedAt; });
    return out;
}

std::map<std::string, std::vector<HistoryAgentAction>> HistoryDayLayout::assign(
    const std::vector<HistoryAgentAction>& actions, const std::vector<TimelineEpisode>& episodes) {
    std::map<std::string, std::vector<HistoryAgentAction>> out;
    if (episodes.empty()) return out;
    for (const auto& action : actions) {
        const TimelineEpisode* home = &episodes.front();
        for (auto it = episodes.rbegin(); it != episodes.rend(); ++it) {
            if (it->startedAt <= action.startedAt) {
                home = &*it;
                break;
            }
        }
        out[home->id].push_back(action);
    }
    return out;
}

std::vector<std::string> HistoryDayLayout::terms(std::string_view query) {
    std::string text = unicode::lowercased(query);
    std::vector<std::string> out;
    std::string word;
    std::size_t letters = 0;
    auto finish = [&] {
        if (letters >= 3 && !stopWords().contains(word) && std::find(out.begin(), out.end(), word) == out.end()) {
            out.push_back(word);
        }
        word.clear();
        letters = 0;
    };
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        bool valid = c != gunichar(-1) && c != gunichar(-2);
        const char* next = valid ? g_utf8_next_char(at) : at + 1;
        if (valid && g_unichar_isalnum(c)) {
            word.append(at, next);
            if (!g_unichar_ismark(c)) ++letters;
        } else {
            finish();
        }
        at = next;
    }
    finish();
    return out;
}

std::optional<HistoryDayLayout::Excerpt> HistoryDayLayout::excerpt(std::string_view text,
                                                                   const std::vector<std::string>& terms,
                                                                   std::size_t length) {
    std::string flat = unicode::collapsedWhiteSpace(text);
    if (terms.empty() || flat.empty()) return std::nullopt;
    Chars chars = characters(flat);
    Chars lower = characters(unicode::lowercased(flat));
    if (lower.size() != chars.size()) return std::nullopt;
    const std::size_t n = chars.size();

    struct Match {
        std::size_t start, length;
        std::string word;
    };
    std::vector<Match> matches;
    for (const auto& term : terms) {
        Chars spelled = characters(term);
        if (spelled.empty()) continue;
        std::size_t i = 0;
        while (i + spelled.size() <= n) {
            if (std::equal(spelled.begin(), spelled.end(), lower.begin() + static_cast<std::ptrdiff_t>(i))) {
                if (i == 0 || !isLetter(chars[i - 1])) matches.push_back({i, spelled.size(), term});
                i += spelled.size();
            } else {
                ++i;
            }
        }
    }
    if (matches.empty()) return std::nullopt;
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.start < b.start; });

    std::size_t third = length / 3;
    std::size_t chosen = matches.front().start;
    std::size_t best = 0;
    for (const auto& match : matches) {
        std::size_t begin = match.start > third ? match.start - third : 0;
        std::size_t finish = begin + length;
        std::set<std::string> words;
        for (const auto& other : matches) {
            if (other.start >= begin && other.start + other.length <= finish) words.insert(other.word);
        }
        if (words.size() > best) {
            best = words.size();
            chosen = begin;
        }
    }
    std::size_t start = chosen;
    std::size_t end = std::min(chosen + length, n);
    if (start > 0 && start < n && chars[start - 1] != " ") {
        std::size_t j = start;
        while (j + 1 < n && chars[j] != " ") ++j;
        if (j + 1 >= n) return std::nullopt;
        start = j + 1;
    }
    if (chosen + length < n && start < end && chars[end - 1] != " ") {
        while (end > start && chars[end - 1] != " ") --end;
        if (end == start) return std::nullopt;
    }
    if (start >= end) return std::nullopt;

    std::string piece = joined(chars, start, end);
    std::string trimmed = trimmedHorizontally(piece);
    std::size_t trimmedFront = 0;
    while (trimmedFront < end - start && chars[start + trimmedFront] == " ") ++trimmedFront;
    Excerpt out;
    bool leading = start > 0;
    out.text = (leading ? "…" : "") + trimmed + (end < n ? "…" : "");
    for (const auto& match : matches) {
        if (match.start < start || match.start + match.length > end) continue;
        std::size_t at = match.start - start + (leading ? 1 : 0) - std::min(trimmedFront, match.start - start);
        out.matches.emplace_back(at, at + match.length);
    }
    return out;
}

HistoryDayLayout::Excerpt HistoryDayLayout::keptExcerpt(std::string_view text, const std::vector<std::string>& terms,
                                                        std::size_t length) {
    if (auto found = excerpt(text, terms, length)) return *found;
    std::string flat = unicode::collapsedWhiteSpace(text);
    if (graphemes::count(flat) <= length) return {flat, {}};
    std::string cut(graphemes::prefix(flat, length));
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= cut.size()) {
        std::size_t space = cut.find(' ', from);
        std::string piece = cut.substr(from, space == std::string::npos ? std::string::npos : space - from);
        if (!piece.empty()) pieces.push_back(piece);
        if (space == std::string::npos) break;
        from = space + 1;
    }
    if (!pieces.empty()) pieces.pop_back();
    if (pieces.empty()) return {cut + "…", {}};
    std::string out;
    for (const auto& piece : pieces) out += (out.empty() ? "" : " ") + piece;
    return {out + "…", {}};
}

std::string HistoryDayLayout::shortAddress(std::string_view address) {
    std::string text(address);
    auto domain = StartTabRow::domain(text);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri || !domain) {
        if (uri) g_uri_unref(uri);
        return text;
    }
    std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    g_uri_unref(uri);
    std::size_t begin = path.find_first_not_of('/');
    if (begin == std::string::npos) return *domain;
    std::size_t end = path.find('/', begin);
    return *domain + "/" + path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace vesk

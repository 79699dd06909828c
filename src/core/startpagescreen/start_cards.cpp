/*
 * Builds the start page's tab cards from tab sections, and finds the agent task that belongs to a
 * set of pages. make indexes the tabs, has card build one card per group section, ranks those and
 * puts the loose tabs last. card filters the tabs, orders them through openerTree and asks the
 * links callback for a task, which in turn decides whether a group may count as untouched.
 * taskLink matches threads to pages by normalized address, reading addresses out of a turn's
 * context with pageURLs. rowLimit and caption work on finished values and can be called on their
 * own.
 */
#include "core/startpagescreen/start_cards.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/atwork/at_work.h"
#include "core/grouping/tab_clustering.h"
#include "core/startpagescreen/start_rows.h"
#include "core/wording/vesk_time.h"

namespace vesk {
namespace {

bool shows(const StartTabInfo& tab) { return !tab.isAgent && !tab.isPinned && !tab.url.empty(); }

// Lower ranks come first: five or more entries, then smaller groups, then untouched ones whatever
// their size. ranksBefore settles equal ranks by latest activity.
int rank(const StartGroupCard& card) {
    if (card.untouchedSince) return 2;
    return card.entries.size() >= 5 ? 0 : 1;
}

bool ranksBefore(const StartGroupCard& a, const StartGroupCard& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.lastActive.value_or(distantPast()) > b.lastActive.value_or(distantPast());
}

// Holds pointers into the tabs vector passed to make, so it must not outlive that call. On
// duplicate ids the first tab wins, as try_emplace leaves an existing entry alone.
struct Index {
    std::map<std::string, const StartTabInfo*> tabs;
    std::map<std::string, std::string> openers;
};

std::optional<StartGroupCard> card(StartGroupCard::Kind kind, std::string groupID, std::string name,
                                   std::string summary, const std::vector<std::string>& given, const Index& index,
                                   const StartCards::Links& links, Date now) {
    std::vector<std::string> ids;
    std::vector<const StartTabInfo*> tabs;
    for (const auto& id : given) {
        auto found = index.tabs.find(id);
        if (found == index.tabs.end() || !shows(*found->second)) continue;
        ids.push_back(id);
        tabs.push_back(found->second);
    }
    if (ids.empty()) return std::nullopt;

    StartGroupCard result;
    result.kind = kind;
    result.groupID = std::move(groupID);
    result.name = std::move(name);
    result.summary = std::move(summary);
    for (const auto* tab : tabs) {
        if (!result.lastActive || tab->lastActivatedAt > *result.lastActive) result.lastActive = tab->lastActivatedAt;
        if (!result.firstOpened || tab->createdAt < *result.firstOpened) result.firstOpened = tab->createdAt;
    }
    result.entries = StartCards::openerTree(ids, index.openers);
    // The first tab has to be in a tab group and the rest in the same one; when none has a group,
    // the equal empty values do not count as a match.
    const auto& group = tabs.front()->tabGroupID;
    result.isTabGroup = group && std::ranges::all_of(tabs, [&](const auto* tab) { return tab->tabGroupID == group; });
    // Cards for other or all tabs stop here, so they get neither a task link nor an untouched
    // date.
    if (kind != StartGroupCard::Kind::group) return result;

    std::vector<std::string> addresses;
    for (const auto* tab : tabs) addresses.push_back(tab->url);
    if (links) result.taskLink = links(addresses);
    const bool selected = std::ranges::any_of(tabs, [](const auto* tab) { return tab->isSelected; });
    // The task link has to be set before this test, since a linked task keeps a group from
    // counting as untouched, as does a selected tab.
    if (result.lastActive && (now - *result.lastActive).count() > StartCards::untouchedAfter && !selected &&
        !result.taskLink)
        result.untouchedSince = result.lastActive;
    return result;
}

StartTaskLink::State linkState(const AgentThread& thread, const AgentTurn& last, const std::set<std::string>& busy) {
    using State = StartTaskLink::State;
    // The busy set outranks the turn's own ended state, so a thread at work shows as running even
    // if its last turn looks finished. A turn without an ended state reads as stopped.
    if (busy.contains(thread.id)) return State::running;
    auto ended = AtWorkModel::endedState(last);
    switch (ended ? ended->tone() : TaskTone::stopped) {
        case TaskTone::atWork:
        case TaskTone::quiet:
            return State::running;
        case TaskTone::needsYou:
            return State::needsYou;
        case TaskTone::done:
            return State::done;
        case TaskTone::failed:
            return State::failed;
        case TaskTone::stopped:
        case TaskTone::held:
            return State::stopped;
    }
    return State::stopped;
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Code point at `at` (advancing it); malformed bytes read as themselves.
char32_t next(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the sequence length; stray continuation bytes fall through to
    // 1. The caller must keep `at` inside the text.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size()) length = 1;
    // The shift keeps the lead's payload bits, and each further byte adds six. For E2 80 A8 the
    // lead gives 2, then 0x80, then 0x2028, the line separator.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return c;
}

bool isHorizontalSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trimHorizontal(std::string_view piece) {
    // start moves on only after a whole space has been decoded, so the cut cannot fall inside a
    // multi-byte character.
    std::size_t start = 0;
    while (start < piece.size()) {
        std::size_t at = start;
        if (!isHorizontalSpace(next(piece, at))) break;
        start = at;
    }
    piece.remove_prefix(start);
    // Walk forward remembering where the last non-space ended.
    std::size_t end = 0;
    // next has already moved `at` past the character, so end lands just behind it. Inner spaces
    // stay: "a b  " gives end 3, and a piece of nothing but spaces gives an empty view.
    for (std::size_t at = 0; at < piece.size();) {
        const char32_t c = next(piece, at);
        if (!isHorizontalSpace(c)) end = at;
    }
    return piece.substr(0, end);
}

}  // namespace

std::string StartGroupCard::id() const {
    switch (kind) {
        case Kind::group:
            return groupID;
        case Kind::others:
            return "others";
        case Kind::allTabs:
            break;
    }
    return "all";
}

std::vector<StartGroupCard> StartCards::make(const std::vector<TabGroupSection>& sections,
                                             const std::vector<StartTabInfo>& tabs, const Links& links, Date now) {
    Index index;
    for (const auto& tab : tabs) {
        index.tabs.try_emplace(tab.id, &tab);
        if (tab.openerID) index.openers.try_emplace(tab.id, *tab.openerID);
    }
    std::vector<StartGroupCard> groups;
    std::vector<std::string> loose;
    for (const auto& section : sections) {
        switch (section.kind) {
            case TabGroupSection::Kind::group:
                if (!section.groupID) break;
                if (auto made = card(StartGroupCard::Kind::group, *section.groupID, section.title, section.rationale,
                                     section.tabIDs, index, links, now)) {
                    made->comparable = section.comparable;
                    groups.push_back(std::move(*made));
                }
                break;
            case TabGroupSection::Kind::unassigned:
            case TabGroupSection::Kind::pending:
                loose.insert(loose.end(), section.tabIDs.begin(), section.tabIDs.end());
                break;
            case TabGroupSection::Kind::agent:
                break;
        }
    }
    // Reached also when group sections exist but have no tab to show. This card draws on all tabs
    // and not on the loose ones, so tabs from agent sections can appear in it.
    if (groups.empty()) {
        std::vector<std::string> ids;
        for (const auto& tab : tabs)
            if (shows(tab)) ids.push_back(tab.id);
        auto all = card(StartGroupCard::Kind::allTabs, "", "Your tabs", "", ids, index, links, now);
        if (!all) return {};
        return {std::move(*all)};
    }
    // The card for other tabs is added after the sort and so stays last, even behind untouched
    // groups.
    std::ranges::stable_sort(groups, ranksBefore);
    if (auto others = card(StartGroupCard::Kind::others, "", "Other tabs", "", loose, index, links, now))
        groups.push_back(std::move(*others));
    return groups;
}

std::vector<StartTabEntry> StartCards::openerTree(const std::vector<std::string>& ids,
                                                  const std::map<std::string, std::string>& openers) {
    const std::set<std::string> members(ids.begin(), ids.end());
    std::map<std::string, std::vector<std::string>> children;
    std::vector<std::string> roots;
    // A tab is a child only if its opener is in the same list and is not the tab itself; otherwise
    // it becomes a root, so no tab is lost with an absent opener.
    for (const auto& id : ids) {
        auto opener = openers.find(id);
        if (opener != openers.end() && opener->second != id && members.contains(opener->second))
            children[opener->second].push_back(id);
        else roots.push_back(id);
    }
    std::vector<StartTabEntry> rows;
    std::set<std::string> visited;
    std::function<void(const std::string&, int)> visit = [&](const std::string& id, int depth) {
        if (!visited.insert(id).second) return;
        // Depth is capped at 1: if A opened B and B opened C, the rows are A 0, B 1, C 1. The
        // visited set drops duplicate ids and stops loops.
        rows.push_back({id, std::min(depth, 1)});
        if (auto found = children.find(id); found != children.end())
            for (const auto& child : found->second) visit(child, depth + 1);
    };
    for (const auto& root : roots) visit(root, 0);
    // Tabs that name each other as opener have no root. This pass picks them up: with A and B in a
    // loop, A comes out at depth 0 and B below it at 1.
    for (const auto& id : ids) visit(id, 0);
    return rows;
}

std::optional<StartTaskLink> StartCards::taskLink(const std::vector<std::string>& addresses,
                                                  const std::vector<AgentThread>& threads,
                                                  const std::set<std::string>& busy, const Name& name) {
    std::set<std::string> keys;
    // Empty keys are left out, so an address that normalizes to nothing cannot match another such
    // address.
    for (const auto& address : addresses)
        if (auto key = tab_clustering::normalizeURL(address); !key.empty()) keys.insert(std::move(key));
    if (keys.empty()) return std::nullopt;

    auto matches = [&](const AgentThread& thread) {
        // The last turn must come from vesk, yet the context searched below is the first turn's. A
        // match also guarantees at least one turn, which the back() call on best relies on.
        if (thread.turns.empty() || thread.turns.back().origin != AgentTurn::Origin::vesk) return false;
        if (thread.page && keys.contains(tab_clustering::normalizeURL(thread.page->url))) return true;
        const auto& context = thread.turns.front().context;
        if (!context || context->empty()) return false;
        return std::ranges::any_of(pageURLs(*context),
                                   [&](const auto& url) { return keys.contains(tab_clustering::normalizeURL(url)); });
    };
    // The most recently updated match wins, and on equal times the earlier thread in the list.
    const AgentThread* best = nullptr;
    for (const auto& thread : threads)
        if (matches(thread) && (!best || thread.updatedAt > best->updatedAt)) best = &thread;
    if (!best) return std::nullopt;

    const auto& last = best->turns.back();
    StartTaskLink link;
    link.threadID = best->id;
    link.projectName = name ? name(*best) : std::string();
    link.projectKey = ProjectsToday::key(*best);
    link.state = linkState(*best, last, busy);
    link.startedAt = last.startedAt;
    link.finishedAt = last.finishedAt;
    link.agent = best->provider;
    link.model = last.model;
    return link;
}

std::vector<std::string> StartCards::pageURLs(std::string_view text) {
    std::vector<std::string> urls;
    // Takes a line only if an address opens it, with or without the "URL: " label; an address in
    // the middle of a sentence is ignored.
    auto keep = [&](std::string_view piece) {
        piece = trimHorizontal(piece);
        if (piece.starts_with("URL: ")) piece.remove_prefix(5);
        if (piece.starts_with("http://") || piece.starts_with("https://")) urls.emplace_back(piece);
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t before = at;
        if (isLineBreak(next(text, at))) {
            // Skips empty pieces, such as the one between the two characters of a CR LF pair. The
            // last line may lack a break, so it is handled after the loop.
            if (before > start) keep(text.substr(start, before - start));
            start = at;
        }
    }
    if (start < text.size()) keep(text.substr(start));
    return urls;
}

int StartGroupCard::rowLimit() const {
    // One entry over the base is shown and not hidden alone: with base 8, 9 entries give 9, but 10
    // give 8. The result is a limit and may exceed the number of entries.
    const int base = isLarge() ? 8 : 3;
    return static_cast<int>(entries.size()) == base + 1 ? base + 1 : base;
}

std::optional<std::string> StartCards::caption(std::optional<Date> firstOpened, std::optional<Date> lastActive,
                                               Date now, const Calendar& calendar) {
    std::vector<std::string> parts;
    if (firstOpened) {
        // Counts calendar days, both ends included: a tab opened yesterday evening gives 1 + 1 = 2
        // days. Rounding absorbs clock changes, as a 23-hour day is 82,800 seconds, about 0.96,
        // and still rounds to 1.
        const double seconds = (calendar.startOfDay(now) - calendar.startOfDay(*firstOpened)).count();
        const long days = std::lround(seconds / 86'400) + 1;
        parts.push_back(days >= 2 ? "Opened over " + std::to_string(days) + " days" : "Opened today");
    }
    if (lastActive) parts.push_back("last active " + VeskTime::ago(*lastActive, now, calendar));
    if (parts.empty()) return std::nullopt;
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) joined += " \u00B7 " + parts[i];
    return joined;
}

}  // namespace vesk

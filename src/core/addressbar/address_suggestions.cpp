/*
 * Turns the typed text and the gathered candidates into at most eight rows. The lead rows come
 * first, then five sections are filled in the order tabs, servers, bookmarks, history and engine
 * suggestions, and a budget decides how many rows of each are shown. A set of page keys is passed
 * through these steps, so a bookmark or history page taken earlier is not listed again, and the
 * order of the steps decides which kind of row a page gets. The finished rows carry a payload
 * whose meaning depends on their kind, which the id and the fill text are derived from.
 */
#include "core/addressbar/address_suggestions.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <glib.h>

#include "core/addressbar/address_display.h"
#include "core/addressbar/address_history_index.h"
#include "core/addressbar/address_memo.h"
#include "core/browser/tab_search.h"
#include "core/commands/key_combo.h"
#include "core/grouping/tab_clustering.h"
#include "core/search/typed_address.h"
#include "core/site/title_cleaner.h"
#include "core/text/folding.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;

bool parses(const std::string& text) { return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr); }

std::string replacingSlashes(std::string text) {
    for (char& c : text)
        if (c == '/') c = ' ';
    return text;
}

AddressSuggestion addressRow(Kind kind, const std::string& url, std::string title, std::string detail,
                             std::string_view words) {
    AddressSuggestion row;
    row.kind = kind;
    row.payload = url;
    row.title = std::move(title);
    row.detail = std::move(detail);
    // The ranges are byte offsets into the final title, so they are computed after it is stored;
    // changing the title later would leave them pointing at the wrong bytes.
    row.matched = AddressSuggestions::wordRanges(row.title, words);
    row.faviconAddress = url;
    return row;
}

AddressSuggestion textRow(Kind kind, const std::string& text, std::string title, std::string detail) {
    AddressSuggestion row;
    row.kind = kind;
    row.payload = text;
    row.title = std::move(title);
    row.detail = std::move(detail);
    return row;
}

// The payload is the tab's id, so the page address travels in faviconAddress, where fillText reads
// it.
AddressSuggestion tabRow(const AddressSuggestions::Tab& tab, std::string_view words) {
    AddressSuggestion row;
    row.kind = Kind::switchToTab;
    row.payload = tab.id;
    row.title = TitleCleaner::clean(tab.title, tab.url);
    row.detail = tab.group ? "Switch to tab · " + *tab.group : "Switch to tab";
    row.matched = AddressSuggestions::wordRanges(row.title, words);
    row.faviconAddress = tab.url;
    return row;
}

// The address is passed apart from the bookmark because a history page can share the bookmark's
// page key while its address is spelled differently; the row then opens the history address under
// the bookmark's title.
AddressSuggestion bookmarkRow(const Bookmark& bookmark, const std::string& url, std::string_view words) {
    std::string title = bookmark.title.empty() ? AddressDisplay(url).text() : bookmark.title;
    return addressRow(Kind::bookmark, url, std::move(title), AddressDisplay(url).host, words);
}

std::string taskShortcut() {
    return KeyCombo(KeyCombo::Special::returnKey, {KeyCombo::Modifier::command}).description();
}

// Two addresses with the same key count as one page throughout the list. Returning by value copies
// the key out of the memo, whose reference lasts only until the next call.
std::string pageKey(const std::string& url) {
    return memoized(url, [](const std::string& address) { return tab_clustering::normalizeURL(address); });
}

// The address typed or completed, and the search for the text; their pages are marked seen.
std::vector<AddressSuggestion> leadRows(const AddressSuggestions::Inputs& in, const std::string& q,
                                        std::set<std::string>& seenKeys) {
    std::vector<AddressSuggestion> lead;
    // Text that is neither an address nor searchable (a typed file: or javascript: address) offers no search.
    const bool searchable = Address::resolve(q, in.engine).has_value();
    auto searchRow = [&] {
        return textRow(Kind::search, q, q, in.keywordEngine ? "Search " + *in.keywordEngine : "Search the web");
    };
    auto openRow = [&](const std::string& url, std::string_view words) {
        // Marking the page here keeps a bookmark or history row for the same page from repeating
        // the lead row.
        seenKeys.insert(pageKey(url));
        return addressRow(Kind::open, url, AddressDisplay(url).text(), "Open", words);
    };
    std::optional<std::string> typedAddress = Address::address(q);
    // Without a completion there is at most one lead row: the address if the text reads as one,
    // else the search, else nothing.
    if (!in.completion) {
        if (typedAddress) {
            lead.push_back(openRow(Address::resolve(q, in.engine).value_or(*typedAddress), q));
        } else if (searchable) {
            lead.push_back(searchRow());
        }
    } else {
        std::string words = replacingSlashes(AddressHistoryIndex::completionStem(q).value_or(q));
        lead.push_back(openRow(in.completion->url, words));
        // A completed fragment such as "exam" may still be meant as a search, so both rows are
        // offered; text that is an address by itself gets the open row alone.
        if (!typedAddress && searchable) lead.push_back(searchRow());
    }
    return lead;
}

AddressSuggestion serverRow(const AddressSuggestions::Server& server, std::string_view words) {
    std::string label = "localhost:" + std::to_string(server.port);
    // With a project name the title is that name and the port moves to the detail, as in
    // "localhost:3000 · npm start"; without one the title is "localhost:3000" and the detail is
    // the command.
    std::string detail = server.projectName ? label + " · " + server.command : server.command;
    AddressSuggestion row =
        addressRow(Kind::devServer, server.url(), server.projectName.value_or(label), std::move(detail), words);
    row.sealProject = server.projectName;
    row.sealKey = server.projectPath;
    return row;
}

AddressSuggestion engineOfferRow(const SearchEngineOffer& offer) {
    return textRow(Kind::addSearchEngine, offer.description, "Add search engine",
                   opensearch::siteName(offer.title, offer.description));
}

// The engine's suggestions, four at most, none repeating the query or each other.
std::vector<AddressSuggestion> engineSuggestionRows(const std::vector<std::string>& texts, const std::string& query) {
    std::vector<AddressSuggestion> rows;
    // Starting with the query itself drops a suggestion that merely echoes it. Comparison is by
    // lower-cased text, so "Cats" after "cats" is skipped and the first spelling stays.
    std::set<std::string> seenTexts = {unicode::lowercased(query)};
    for (const std::string& text : texts) {
        if (rows.size() >= 4) break;
        if (!seenTexts.insert(unicode::lowercased(text)).second) continue;
        AddressSuggestion row = textRow(Kind::suggestion, text, text, "");
        row.matched = AddressSuggestions::wordRanges(text, query);
        rows.push_back(std::move(row));
    }
    return rows;
}

// How many of each section's rows fit the rows left after the lead and task rows: one each for
// tabs, servers and bookmarks and two each for history and suggestions, cut from the last section
// first, then what is left goes to the sections in order.
std::array<int, 5> sectionShares(const std::array<std::vector<AddressSuggestion>, 5>& sections, int budget) {
    std::array<int, 5> shares{};
    // No share may exceed its section's size, since the caller indexes the rows up to the share.
    for (std::size_t i = 0; i < 3; ++i) shares[i] = sections[i].empty() ? 0 : 1;
    for (std::size_t i = 3; i < 5; ++i) shares[i] = std::min(static_cast<int>(sections[i].size()), 2);
    auto total = [&] { return shares[0] + shares[1] + shares[2] + shares[3] + shares[4]; };
    // An index moves down only once its section has reached zero. With all sections full the
    // shares start at 1, 1, 1, 2, 2, or 7 rows; a budget of 4 takes both suggestions and then one
    // history row, giving 1, 1, 1, 1, 0. The loop ends at index 0, so a tab row is not cut here.
    for (std::size_t i = shares.size() - 1; i > 0 && total() > budget;) {
        if (shares[i] >= 1) --shares[i];
        else --i;
    }
    int leftover = budget - total();
    // With three tabs, four history pages and a budget of 7, the first pass gives 1 and 2; the
    // remaining 4 rows raise tabs to 3 and history to 4.
    for (std::size_t i = 0; i < shares.size() && leftover > 0; ++i) {
        int more = std::min(static_cast<int>(sections[i].size()) - shares[i], leftover);
        shares[i] += more;
        leftover -= more;
    }
    return shares;
}

}  // namespace

std::string AddressSuggestion::id() const {
    // The prefix keeps rows of different kinds apart when their payloads are equal, such as a
    // search and a task for the same text.
    switch (kind) {
        case Kind::open: return "open:" + payload;
        case Kind::search: return "search:" + payload;
        case Kind::switchToTab: return "tab:" + payload;
        case Kind::bookmark: return "bookmark:" + payload;
        case Kind::history: return "history:" + payload;
        case Kind::suggestion: return "suggestion:" + payload;
        case Kind::sendAsTask: return "task:" + payload;
        case Kind::devServer: return "server:" + payload;
        case Kind::addSearchEngine:
            return "engine:" + payload;
    }
    return payload;
}

std::optional<std::string> AddressSuggestion::fillText() const {
    switch (kind) {
        case Kind::open: case Kind::bookmark: case Kind::history: case Kind::devServer: return fill(payload);
        case Kind::search: case Kind::suggestion: return payload;
        case Kind::switchToTab: return faviconAddress ? std::optional(fill(*faviconAddress)) : std::nullopt;
        case Kind::sendAsTask:
        case Kind::addSearchEngine:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string AddressSuggestion::fill(std::string_view address) {
    std::string text(address);
    // The prefix is tested without regard to case, but the text shown keeps its own spelling. An
    // http address keeps its scheme.
    std::string shown = unicode::lowercased(text).starts_with("https://") ? text.substr(8) : text;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return shown;
    // The path is copied, and the query and fragment are tested, before the unref, because those
    // strings belong to the GUri.
    std::string path = g_uri_get_path(uri);
    bool plain = !g_uri_get_query(uri) && !g_uri_get_fragment(uri);
    g_uri_unref(uri);
    if (!path.empty() && path != "/") return shown;
    if (plain && shown.ends_with('/')) shown.pop_back();
    return shown;
}

std::vector<AddressSuggestion::Range> AddressSuggestions::wordRanges(std::string_view text, std::string_view words) {
    std::vector<AddressSuggestion::Range> out;
    if (text.empty()) return out;
    // The folded text, each folded scalar remembering the bytes of the scalar it came from.
    std::u32string folded;
    std::vector<AddressSuggestion::Range> origin;
    const char* start = text.data();
    const char* end = start + text.size();
    for (const char* at = start; at < end;) {
        const char* next = g_utf8_find_next_char(at, end);
        if (!next) next = end;
        std::u32string piece = folding::folded(std::string_view(at, static_cast<std::size_t>(next - at)));
        // One character may fold to several scalars or to none, so positions in the folded text
        // differ from byte offsets. Each folded scalar records its whole source character, and
        // folded and origin must grow together.
        for (char32_t c : piece) {
            folded.push_back(c);
            origin.emplace_back(static_cast<std::size_t>(at - start), static_cast<std::size_t>(next - start));
        }
        at = next;
    }
    for (std::string_view word : text::words(words)) {
        std::u32string needle = folding::folded(word);
        // An empty needle would match without advancing, and the search below would not end.
        if (needle.empty()) continue;
        for (std::size_t at = folded.find(needle); at != std::u32string::npos; at = folded.find(needle, at + needle.size())) {
            // For the title "GitHub" and the word "hub" the match starts at 3 and the range is [3,
            // 6). Ranges follow the order of the words, not of the title, and those of different
            // words can overlap.
            out.emplace_back(origin[at].first, origin[at + needle.size() - 1].second);
        }
    }
    return out;
}

bool AddressSuggestions::isTaskLike(std::string_view text) {
    std::string_view trimmed = unicode::trimmed(text);
    return text::words(trimmed).size() >= 3 && !Address::address(trimmed);
}

std::vector<AddressSuggestion> AddressSuggestions::make(const Inputs& in) {
    std::string q(unicode::trimmed(in.query));
    if (q.empty()) return {};
    std::set<std::string> seenKeys, seenTabs;
    auto isNewKey = [&](const std::string& key) { return seenKeys.insert(key).second; };
    std::vector<AddressSuggestion> lead = leadRows(in, q, seenKeys);

    std::array<std::vector<AddressSuggestion>, 5> sections;
    auto& tabs = sections[0];
    auto& servers = sections[1];
    auto& bookmarks = sections[2];
    auto& history = sections[3];
    auto& suggestions = sections[4];

    // Tabs.
    std::map<std::string, const Tab*> tabByKey, tabByID;
    std::vector<TabSearchDocument> documents;
    for (const Tab& tab : in.tabs) {
        // The active tab is left out of both maps as well, so its page can still appear as a
        // bookmark or history row.
        if (tab.id == in.activeTabID || tab.url.empty()) continue;
        // When several tabs show the same page, emplace keeps the first. The maps point into the
        // inputs' tabs, which must outlive them.
        tabByKey.emplace(pageKey(tab.url), &tab);
        tabByID.emplace(tab.id, &tab);
        documents.push_back({tab.id, tab.title, tab.url, Address::host(tab.url).value_or(""), tab.group.value_or(""), ""});
    }
    auto addTab = [&](const Tab& tab) {
        // Tabs are told apart by id, not by page, so two ranked tabs with the same address both
        // get a row.
        if (!seenTabs.insert(tab.id).second) return;
        seenKeys.insert(pageKey(tab.url));
        tabs.push_back(tabRow(tab, q));
    };
    std::vector<TabSearchResult> ranked = TabSearch::rank(q, documents);
    for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) {
        if (auto found = tabByID.find(ranked[i].tabID); found != tabByID.end()) addTab(*found->second);
    }
    // A page open in another tab is offered as that tab, while section 1 has room.
    auto offeredAsTab = [&](const std::string& key) {
        auto open = tabByKey.find(key);
        if (open == tabByKey.end()) return false;
        if (tabs.size() < 3) addTab(*open->second);
        // True even when the tab was already listed or the section is full: the caller then drops
        // the page instead of offering it as a bookmark or history row.
        return true;
    };

    // Development servers.
    for (std::size_t i = 0; i < in.servers.size() && i < 3; ++i) {
        seenKeys.insert(pageKey(in.servers[i].url()));
        servers.push_back(serverRow(in.servers[i], q));
    }

    // Bookmarks: the whole query anywhere in the title or the address.
    const std::string lq = unicode::lowercased(q);
    std::map<std::string, const Bookmark*> bookmarkByKey;
    // Every bookmark is entered, including those that don't contain the query, so that the history
    // step can recognise a bookmarked page that matched by its words.
    for (const Bookmark& bookmark : in.bookmarks) bookmarkByKey.emplace(pageKey(bookmark.url), &bookmark);
    for (const Bookmark& bookmark : in.bookmarks) {
        if (bookmarks.size() >= 2) continue;
        if (unicode::lowercased(bookmark.title).find(lq) == std::string::npos &&
            unicode::lowercased(bookmark.url).find(lq) == std::string::npos) {
            continue;
        }
        if (!parses(bookmark.url)) continue;
        std::string key = pageKey(bookmark.url);
        if (offeredAsTab(key)) continue;
        if (isNewKey(key)) bookmarks.push_back(bookmarkRow(bookmark, bookmark.url, q));
    }

    // History.
    for (const Page& page : in.history) {
        if (history.size() >= 4) continue;
        if (!parses(page.url)) continue;
        std::string key = pageKey(page.url);
        if (offeredAsTab(key)) continue;
        if (auto marked = bookmarkByKey.find(key); marked != bookmarkByKey.end()) {
            // The size test comes first so that a page without room is not marked as seen. Either
            // way it does not become a history row.
            if (bookmarks.size() < 2 && isNewKey(key)) bookmarks.push_back(bookmarkRow(*marked->second, page.url, q));
            continue;
        }
        if (!isNewKey(key)) continue;
        std::string title = TitleCleaner::clean(page.title.empty() ? AddressDisplay(page.url).text() : page.title, page.url);
        history.push_back(addressRow(Kind::history, page.url, std::move(title), AddressDisplay(page.url).host, q));
    }

    suggestions = engineSuggestionRows(in.searchSuggestions, q);

    bool task = isTaskLike(q);
    // The task and engine offer rows are reserved before the sections are shared out. A three-word
    // search with one lead row and an engine offer leaves 8 - 1 - 1 - 1 = 5 rows.
    int budget =
        static_cast<int>(kMaximumRows) - static_cast<int>(lead.size()) - (task ? 1 : 0) - (in.engineOffer ? 1 : 0);
    std::array<int, 5> shares = sectionShares(sections, budget);

    std::vector<AddressSuggestion> rows = std::move(lead);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (int k = 0; k < shares[i]; ++k) rows.push_back(std::move(sections[i][static_cast<std::size_t>(k)]));
    }
    if (task) rows.push_back(textRow(Kind::sendAsTask, q, "Send as a task…", taskShortcut()));
    // The engine offer stays last and takes its place from the rows before it if the list is full.
    if (rows.size() >= kMaximumRows && in.engineOffer) rows.resize(kMaximumRows - 1);
    if (in.engineOffer) rows.push_back(engineOfferRow(*in.engineOffer));
    if (rows.size() > kMaximumRows) rows.resize(kMaximumRows);
    return rows;
}

}  // namespace vesk

/*
 * Pins down how AddressSuggestions::make turns one Inputs value into the ordered rows below an
 * address field. The query, with any completion, gives the leading open and search rows; tabs,
 * servers, bookmarks, history and engine suggestions then share what is left of eight rows, and a
 * page already listed is dropped from the sections after it. The tests fill Inputs by hand and
 * compare the kinds of the rows before they index into them. One case puts AddressHistoryIndex in
 * front, because the index, not make, decides which history pages match.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/addressbar/address_suggestions.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;
using Inputs = AddressSuggestions::Inputs;

// Reduces the rows to their kinds, so one comparison covers the order of the sections and how many
// rows each one got.
std::vector<Kind> kinds(const std::vector<AddressSuggestion>& rows) {
    std::vector<Kind> out;
    for (const auto& row : rows) out.push_back(row.kind);
    return out;
}

AddressSuggestions::Tab tab(const std::string& id, const std::string& title, const std::string& url) {
    return {id, title, url, std::nullopt};
}

// The id is built from the address, so two bookmarks in a test differ as long as their addresses
// do.
Bookmark bookmark(const std::string& title, const std::string& url) { return Bookmark{"b-" + url, title, url, {}, {}}; }

// Every section full for the text "rust".
Inputs fullInputs(const std::string& query) {
    // The sections offer 3 + 1 + 2 + 4 + 4 = 14 rows besides the lead, well over the eight that
    // fit, so the result shows how they are cut.
    Inputs in;
    in.query = query;
    for (int i = 0; i < 3; ++i) in.tabs.push_back(tab("T" + std::to_string(i), "rust tab " + std::to_string(i), "https://tab" + std::to_string(i) + ".test/rust"));
    in.servers.push_back({3000, "npm run dev", "rusty", "/home/me/rusty"});
    in.bookmarks = {bookmark("Rust book", "https://book.test/rust"), bookmark("Rust by example", "https://example.test/rust")};
    for (int i = 0; i < 4; ++i) in.history.push_back({"rust page " + std::to_string(i), "https://page" + std::to_string(i) + ".test/"});
    // None of these equals the query "rust", so none is lost as a repeat of the search row.
    in.searchSuggestions = {"rust lang", "rust book", "rust analyzer", "rust game"};
    return in;
}

TEST(AddressSuggestionsMake, SharesOfTheWorkedCases) {
    // One search row, one tab, one server, one bookmark, two history pages and two suggestions
    // make 8. With every section filled, the three tabs get a single row.
    EXPECT_EQ(kinds(AddressSuggestions::make(fullInputs("rust"))),
              (std::vector<Kind>{Kind::search, Kind::switchToTab, Kind::devServer, Kind::bookmark, Kind::history, Kind::history,
                                 Kind::suggestion, Kind::suggestion}));
    Inputs sparse = fullInputs("rust");
    // The two rows freed by the missing server and bookmarks go to tabs: 1 + 3 + 2 + 2 = 8.
    // History stays at two although four pages are offered.
    sparse.servers.clear();
    sparse.bookmarks.clear();
    EXPECT_EQ(kinds(AddressSuggestions::make(sparse)),
              (std::vector<Kind>{Kind::search, Kind::switchToTab, Kind::switchToTab, Kind::switchToTab, Kind::history,
                                 Kind::history, Kind::suggestion, Kind::suggestion}));
    Inputs task = fullInputs("rust for beginners");
    // Tabs and bookmarks are matched against the query inside make, so their titles must hold the
    // longer text. The server and the history pages are left as they were and still appear, since
    // make takes those as already chosen.
    for (auto& each : task.tabs) each.title = "rust for beginners";
    for (auto& each : task.bookmarks) each.title = "rust for beginners";
    // A completion puts an open row before the search row, so the lead takes two rows here. The
    // task row then fills the eighth place and the engine suggestions get none: 2 + 1 + 1 + 1 + 2
    // + 1 = 8.
    task.completion = InlineCompletion{"", "https://rust.test/"};
    auto rows = AddressSuggestions::make(task);
    EXPECT_EQ(kinds(rows), (std::vector<Kind>{Kind::open, Kind::search, Kind::switchToTab, Kind::devServer, Kind::bookmark,
                                              Kind::history, Kind::history, Kind::sendAsTask}));
    EXPECT_EQ(rows.back().title, "Send as a task…");
    EXPECT_EQ(rows.back().detail, "Ctrl+Return");
    // An id is a prefix for the kind and then the payload, so rows of different kinds with the
    // same text stay apart.
    EXPECT_EQ(rows.back().id(), "task:rust for beginners");
}

TEST(AddressSuggestionsMake, LeadRows) {
    // A query of nothing but white space gives no rows, not even a search.
    EXPECT_TRUE(AddressSuggestions::make(Inputs{.query = "  \n"}).empty());
    // An address gets an open row and no search row. The payload gains the scheme and keeps %20 as
    // typed, while the title shows it decoded as a space.
    auto address = AddressSuggestions::make(Inputs{.query = "example.com/a%20b"});
    ASSERT_EQ(address.size(), 1u);
    EXPECT_EQ(address[0].kind, Kind::open);
    EXPECT_EQ(address[0].payload, "https://example.com/a%20b");
    EXPECT_EQ(address[0].title, "example.com / a b");
    EXPECT_EQ(address[0].detail, "Open");
    auto words = AddressSuggestions::make(Inputs{.query = "two words"});
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].kind, Kind::search);
    EXPECT_EQ(words[0].detail, "Search the web");
    EXPECT_EQ(words[0].id(), "search:two words");
    // These schemes get no open row either, so the list is empty rather than falling back to a web
    // search.
    for (const char* refused : {"file:///tmp/page.html", "javascript:alert(1)", "data:text/html,hi"})
        EXPECT_TRUE(AddressSuggestions::make(Inputs{.query = refused}).empty()) << refused << " is not searched";
    // What is typed here would otherwise be searched; the completed site goes first and the search
    // stays available as the second row.
    auto completed = AddressSuggestions::make(Inputs{.query = "exa", .completion = InlineCompletion{"mple.com", "https://example.com/"}});
    EXPECT_EQ(kinds(completed), (std::vector<Kind>{Kind::open, Kind::search}));
    // Ranges are half open: 0 to 3 marks the typed "exa" in "example.com".
    EXPECT_EQ(completed[0].matched, (std::vector<AddressSuggestion::Range>{{0, 3}}));
}

TEST(AddressSuggestionsMake, EachPageOnce) {
    Inputs in;
    in.query = "news";
    // The field's own tab is never offered as a switch, since the user is already there. Its page
    // isn't counted as listed either, so history may still show it.
    in.activeTabID = "OWN";
    in.tabs = {tab("OWN", "news own", "https://own.test/news"), tab("OPEN", "News open", "https://open.test/news")};
    // Pages are compared without fragment and closing slash. news#frag is therefore the page of
    // the OPEN tab, and the history entry news/ further down is the page of the untitled bookmark;
    // both are dropped in favour of the earlier section.
    in.bookmarks = {bookmark("News open bookmark", "https://open.test/news#frag"), bookmark("", "https://marked.test/news")};
    in.history = {{"own news", "https://own.test/news"}, {"marked news", "https://marked.test/news/"},
                  {"plain news - Site", "https://plain.test/news"}};
    auto rows = AddressSuggestions::make(in);
    // Stops the test on a wrong list, because the checks below index up to rows[4].
    ASSERT_EQ(kinds(rows), (std::vector<Kind>{Kind::search, Kind::switchToTab, Kind::bookmark, Kind::history, Kind::history}));
    EXPECT_EQ(rows[1].payload, "OPEN");
    EXPECT_EQ(rows[2].title, "marked.test / news");  // an untitled bookmark shows its address
    EXPECT_EQ(rows[2].detail, "marked.test");
    EXPECT_EQ(rows[3].payload, "https://own.test/news");  // the field's own tab is history here
    EXPECT_EQ(rows[4].detail, "plain.test");
    EXPECT_EQ(rows[3].id(), "history:https://own.test/news");

    // The lead row's page is not listed again.
    Inputs lead;
    lead.query = "marked.test/news";
    lead.history = {{"marked", "https://marked.test/news"}};
    lead.bookmarks = {bookmark("marked", "https://marked.test/news")};
    EXPECT_EQ(kinds(AddressSuggestions::make(lead)), std::vector<Kind>{Kind::open});
}

TEST(AddressSuggestionsMake, TabsRankedAfterTheFieldsOwnTabIsRemoved) {
    Inputs in;
    in.query = "docs";
    in.activeTabID = "A";
    // At most three tabs are listed. Removing A first leaves B to E, of which B, C and D are
    // taken; cutting to three before the removal would leave just B and C.
    for (std::string id : {"A", "B", "C", "D", "E"}) in.tabs.push_back(tab(id, "docs " + id, "https://" + id + ".test/"));
    in.bookmarks = {bookmark("docs", "https://E.test/")};
    auto rows = AddressSuggestions::make(in);
    std::vector<std::string> ids;
    for (const auto& row : rows)
        if (row.kind == Kind::switchToTab) ids.push_back(row.payload);
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "C", "D"}));
}

// Tabs are ranked with the tab search, which forgives a typing error in a word; bookmarks hold the
// whole query anywhere in their title or address.
TEST(AddressSuggestionsMake, TabsForgiveATypingErrorAndBookmarksHoldTheQueryAnywhere) {
    Inputs in;
    // One letter short of "Keeping". The first payload expected is the search row's own query, and
    // the second is the id of the tab that matched in spite of the error.
    in.query = "keping";
    in.tabs = {tab("bees", "Keeping bees", "https://garden.test/keeping"),
               tab("hives", "Hives", "https://garden.test/")};
    in.bookmarks = {bookmark("Frisbees", "https://toys.test/discs"), bookmark("Beeswax candles", "https://wax.test/")};
    std::vector<std::string> payloads;
    for (const auto& row : AddressSuggestions::make(in)) payloads.push_back(row.payload);
    EXPECT_EQ(payloads, (std::vector<std::string>{"keping", "bees"}));

    // "Frisbees" holds the text in the middle of a word and "Beeswax" at its start; both count for
    // bookmarks, and they keep the order they were given in.
    in.query = "bees";
    in.tabs.clear();
    payloads.clear();
    for (const auto& row : AddressSuggestions::make(in)) payloads.push_back(row.payload);
    EXPECT_EQ(payloads, (std::vector<std::string>{"bees", "https://toys.test/discs", "https://wax.test/"}));

    // "Beeswax candles" has both words but not this text unbroken, so the search row is left
    // alone.
    in.query = "bees candles";  // one text, not words
    payloads.clear();
    for (const auto& row : AddressSuggestions::make(in)) payloads.push_back(row.payload);
    EXPECT_EQ(payloads, (std::vector<std::string>{"bees candles"}));
}

// History's rows, the road the field takes: the index's matches, then the rows. A typed word must
// start a word of the title, the address or the host; letters inside a word match nothing.
TEST(AddressSuggestionsMake, HistoryRowsMatchWordStartsNotLettersAnywhere) {
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"Setting up tubeless bike tyres", "https://bikes.test/tubeless"},
        {"Kubernetes liveness probes", "https://k8s.test/docs/probes"},
        {"Keeping bees", "https://garden.test/keeping"},
        {"Hives", "https://garden.test/bees-at-home"},
        {"Frisbees for dogs", "https://toys.test/discs"},
        {"Honey", "https://beeswax.test/"},
        {"Farm shop", "https://honeybees.test/"},
    };
    std::vector<AddressIndexRow> rows;
    // All pages share one time, count and transition, so nothing but the words of the query tells
    // them apart.
    const Date at = now();
    for (const auto& [title, url] : pages)
        rows.push_back(AddressIndexRow{url, title, at, at, 1, VisitTransition::link});
    const AddressHistoryIndex index(rows, at);
    struct Case {
        std::string query;
        // A set, because the order of equally good pages isn't the point here.
        std::set<std::string> titles;
    };
    // "bees" reaches "Hives" through the path word in bees-at-home and "Honey" through the host
    // beeswax.test, but neither "Frisbees" nor honeybees.test, where it sits inside a word. With
    // several words, every one must match the same page: "tyres" and "bees" each find pages, but
    // "tyres bees" finds none.
    const Case cases[] = {
        {"bees", {"Keeping bees", "Hives", "Honey"}},
        {"Bee", {"Keeping bees", "Hives", "Honey"}},
        {"ubeless", {}},
        {"tyres", {"Setting up tubeless bike tyres"}},
        {"bike tyres", {"Setting up tubeless bike tyres"}},
        {"tyres bees", {}},
        {"live", {"Kubernetes liveness probes"}},
        {"iveness", {}},
        {"keep bees", {"Keeping bees"}},
        {"honey", {"Honey", "Farm shop"}},
        {"bees.test", {"Keeping bees", "Hives", "Honey"}},  // not honeybees.test
        {"frisbees", {"Frisbees for dogs"}},
    };
    for (const Case& each : cases) {
        Inputs in;
        in.query = each.query;
        // The limit of 12 is above the seven pages, so no match is lost before make sees it.
        for (const auto& match : index.matches(each.query, 12)) in.history.push_back({match.title, match.url});
        std::set<std::string> titles;
        for (const auto& row : AddressSuggestions::make(in))
            if (row.kind == Kind::history) titles.insert(row.title);
        EXPECT_EQ(titles, each.titles) << each.query;
    }
}

TEST(AddressSuggestionsMake, ServersAndEngineSuggestions) {
    Inputs in;
    in.query = "Dev";
    // A named server shows its name, with address and command as the detail. Without a name the
    // address moves up to the title and the command stands alone. Neither has to contain the
    // query: "vite" is listed for "Dev".
    in.servers = {{3000, "npm run dev", "shop", "/p/shop"}, {5173, "vite", std::nullopt, std::nullopt}};
    // Case is ignored when repeats are dropped: "dev" repeats the query and "dev tools" repeats
    // "DEV tools", whose spelling stays because it came first.
    in.searchSuggestions = {"dev", "DEV tools", "dev tools", "devops"};
    auto rows = AddressSuggestions::make(in);
    ASSERT_EQ(kinds(rows), (std::vector<Kind>{Kind::search, Kind::devServer, Kind::devServer, Kind::suggestion, Kind::suggestion}));
    EXPECT_EQ(rows[1].title, "shop");
    EXPECT_EQ(rows[1].detail, "localhost:3000 · npm run dev");
    EXPECT_EQ(rows[1].sealKey, "/p/shop");
    EXPECT_EQ(rows[2].title, "localhost:5173");
    EXPECT_EQ(rows[2].detail, "vite");
    EXPECT_EQ(rows[2].id(), "server:http://localhost:5173/");
    EXPECT_EQ(rows[3].title, "DEV tools");
    EXPECT_EQ(rows[4].title, "devops");
}

TEST(AddressSuggestionsMake, KeywordSearchesAndThePagesOfferedEngine) {
    Inputs keyword;
    keyword.query = "w tea";
    keyword.keywordEngine = "Wikipedia";
    auto rows = AddressSuggestions::make(keyword);
    ASSERT_EQ(kinds(rows), std::vector<Kind>{Kind::search});
    // The payload keeps the keyword, so whoever runs the search still has to take the "w" off; the
    // engine's name appears in the detail alone.
    EXPECT_EQ(rows[0].payload, "w tea");
    EXPECT_EQ(rows[0].detail, "Search Wikipedia");

    const SearchEngineOffer offer{"https://en.wikipedia.org/w/opensearch_desc.php", "Wikipedia (en)"};
    struct Case {
        const char* name;
        Inputs in;
        std::vector<Kind> kinds;
        std::string detail;
    };
    Inputs few;
    few.query = "tea";
    few.engineOffer = offer;
    // Without the offer this list would end in two suggestions. The offer takes the place of the
    // second, so the total stays at eight.
    Inputs full = fullInputs("rust");
    full.engineOffer = offer;
    Inputs untitled = few;
    untitled.engineOffer->title.clear();
    const Case cases[] = {
        {"after the other rows", few, {Kind::search, Kind::addSearchEngine}, "Wikipedia (en) (en.wikipedia.org)"},
        {"in the last of the 8 rows",
         full,
         {Kind::search, Kind::switchToTab, Kind::devServer, Kind::bookmark, Kind::history, Kind::history,
          Kind::suggestion, Kind::addSearchEngine},
         "Wikipedia (en) (en.wikipedia.org)"},
        {"named by its host without a title", untitled, {Kind::search, Kind::addSearchEngine}, "en.wikipedia.org"},
    };
    for (const Case& each : cases) {
        auto made = AddressSuggestions::make(each.in);
        ASSERT_EQ(kinds(made), each.kinds) << each.name;
        EXPECT_EQ(made.back().title, "Add search engine") << each.name;
        EXPECT_EQ(made.back().detail, each.detail) << each.name;
        // The payload is the address of the engine's description, whereas the detail shows just
        // its title and host.
        EXPECT_EQ(made.back().payload, offer.description) << each.name;
        EXPECT_EQ(made.back().fillText(), std::nullopt) << each.name;
    }
}

TEST(AddressSuggestionRows, FillTextAndRanges) {
    struct Case {
        std::string address;
        std::string shown;
    };
    // The https scheme is dropped in any letter case, but http stays visible. A closing slash goes
    // when it ends the address; the one before ?q=1 stays, and text that is no address is returned
    // untouched.
    for (const Case& each : std::vector<Case>{{"https://example.com/", "example.com"},
                                             {"https://example.com/?q=1", "example.com/?q=1"},
                                             {"HTTPS://example.com/a/", "example.com/a/"},
                                             {"http://example.com/", "http://example.com"},
                                             {"not a url/", "not a url/"}}) {
        EXPECT_EQ(AddressSuggestion::fill(each.address), each.shown) << each.address;
    }
    AddressSuggestion task{.kind = Kind::sendAsTask, .payload = "x"};
    EXPECT_EQ(task.fillText(), std::nullopt);
    // A tab row's payload is the tab's id, which means nothing in the field, so the text comes
    // from faviconAddress.
    AddressSuggestion switched{.kind = Kind::switchToTab, .payload = "T", .faviconAddress = "https://a.test/"};
    EXPECT_EQ(switched.fillText(), "a.test");

    using R = AddressSuggestion::Range;
    // Offsets count UTF-8 bytes: "é" takes two, so "Café" spans 0 to 5 and the next word starts at
    // 6. Accents and case are ignored in the comparison, yet the ranges fit the original text.
    EXPECT_EQ(AddressSuggestions::wordRanges("Café cafe CAFÉ", "cafe"), (std::vector<R>{{0, 5}, {6, 10}, {11, 16}}));
    // Overlapping ranges are kept as they are, not merged into 0 to 6, so code that draws them
    // must cope with overlap.
    EXPECT_EQ(AddressSuggestions::wordRanges("abcdef", "abcd cdef"), (std::vector<R>{{0, 4}, {2, 6}}));
    EXPECT_TRUE(AddressSuggestions::wordRanges("", "a").empty());
    // Three words are enough to look like a task and two are not; spaces around the text don't
    // count.
    EXPECT_TRUE(AddressSuggestions::isTaskLike("  fix the tests "));
    EXPECT_FALSE(AddressSuggestions::isTaskLike("fix tests"));
}

}  // namespace
}  // namespace vesk

/*
 * Checks how content blocker lists are validated, rewritten for the engine, downloaded and kept.
 * The first tests call the plain functions on text, addresses and states. The fixture tests run
 * the whole path: a due or requested update asks a local HTTPS server, the answer is checked and
 * prepared, a recording engine compiles it, and the state is saved for the next model. Server,
 * engine error and clock are fixture state that a test changes between updates. Updates run on the
 * event loop, so a test must settle before it reads their results.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "core/contentblocking/content_filter_lists.h"
#include "support/certificates.h"
#include "support/folders.h"
#include "support/local_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

using filter_lists::ListState;
using testing::LocalServer;
using testing::ServerRequest;
using testing::ServerResponse;

// Builds a valid JSON list of the given number of equal rules, with a comma before each but the
// first. Different counts give different texts, which is how later tests tell one version of the
// list from another.
std::string rules(std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += std::string(i ? "," : "") + R"({"trigger":{"url-filter":"a"},"action":{"type":"block"}})";
    return out + "]";
}

TEST(FilterLists, RefusesWhatIsNotASmallListOfRules) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> refusal;
    };
    const std::string notList =
        "The file is not a content blocker list (a JSON list of rules). Check the list\u2019s address.";
    // The limits are inclusive: exactly the allowed number of rules passes and one more does not.
    // The 20 MB case is an empty list padded with spaces, two bytes over with its brackets, so its
    // size is the one thing that can refuse it. The messages spell the limits out and have to
    // change together with the constants.
    const Case cases[] = {
        {"one rule", rules(1), std::nullopt},
        {"as many rules as allowed", rules(filter_lists::kMaxRules), std::nullopt},
        {"one rule too many", rules(filter_lists::kMaxRules + 1),
         "The list has more than 150,000 rules, so it was not used. Choose a smaller list."},
        {"over 20 MB", "[" + std::string(filter_lists::kMaxBytes, ' ') + "]",
         "The list is larger than 20 MB, so it was not used. Choose a smaller list."},
        {"an HTML page", "<html><body>Not found</body></html>", notList},
        {"an object", R"({"rules":[]})", notList},
        {"cut short", R"([{"trigger":)", notList},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_lists::refusal(c.body), c.refusal) << c.name;
}

// A hiding rule without a resource type is given "document". The exception is a rule for all
// pages, with the filter ".*" and no other condition, as long as no ignoring rule comes before it.
// A type that is already there stays, and rules that block are not touched.
TEST(FilterLists, ElementHidingWithoutAResourceTypeIsForThePageItself) {
    struct Case {
        const char* name;
        std::string rules;
        std::optional<nlohmann::json> resourceType;  // of the last rule after preparing; none: left out
    };
    // Starts with the action and closes the rule, so each case supplies the trigger and the comma
    // after it.
    const std::string hide = R"("action":{"type":"css-display-none","selector":".ad"}})";
    // Ends with a comma because another rule follows it in the list.
    const std::string exception = R"({"trigger":{"url-filter":"/ok/"},"action":{"type":"ignore-previous-rules"}},)";
    const auto document = nlohmann::json::array({"document"});
    const Case cases[] = {
        {"on every page", R"({"trigger":{"url-filter":".*"},)" + hide, std::nullopt},
        {"on every page, case sensitive",
         R"({"trigger":{"url-filter":".*","url-filter-is-case-sensitive":true},)" + hide, std::nullopt},
        {"on every page after an exception", exception + R"({"trigger":{"url-filter":".*"},)" + hide, document},
        {"on some sites", R"({"trigger":{"url-filter":".*","if-domain":["*news.example"]},)" + hide, document},
        {"on all sites but some", R"({"trigger":{"url-filter":".*","unless-domain":["*news.example"]},)" + hide,
         document},
        {"on third-party pages", R"({"trigger":{"url-filter":".*","load-type":["third-party"]},)" + hide, document},
        {"on pages of http", R"({"trigger":{"url-filter":"^https?://"},)" + hide, document},
        {"for scripts", R"({"trigger":{"url-filter":".*","resource-type":["script"]},)" + hide,
         nlohmann::json::array({"script"})},
        {"a block", R"({"trigger":{"url-filter":"ads"},"action":{"type":"block"}})", std::nullopt},
    };
    // The case text is a rule or two without the brackets of the list. The last rule is the one to
    // look at, since an exception may come first.
    for (const auto& c : cases) {
        auto prepared = filter_lists::prepare("[" + c.rules + "]");
        ASSERT_EQ(prepared.refusal, std::nullopt) << c.name;
        auto rules = nlohmann::json::parse(prepared.rules);
        const auto& trigger = rules.back().at("trigger");
        // The key is looked for first because the trigger is const, and reading a missing key from
        // a const JSON object is undefined.
        EXPECT_EQ(trigger.contains("resource-type") ? std::optional(trigger["resource-type"]) : std::nullopt,
                  c.resourceType)
            << c.name;
    }
    // A list with nothing to change goes to the engine as it came.
    std::string blocks = rules(3);
    // Compared as text, not as parsed JSON: parsing and writing the list again could change the
    // order of keys or the spacing.
    EXPECT_EQ(filter_lists::prepare(blocks).rules, blocks);
}

TEST(FilterLists, AHostFilterEndsAtTheSeparatorAfterItsHost) {
    struct Case {
        const char* name;
        std::string filter;
        std::string prepared;
    };
    // The first two differ in how the separator class is written, and each keeps its own spelling.
    // With a wildcard in the host the match can run on into the path, so that tail stays as well.
    const Case cases[] = {
        {"any scheme", R"(^[^:]+:(//)?([^/]+\.)?ads\.example([^a-zA-Z0-9_.%-].*)?$)",
         R"(^[^:]+:(//)?([^/]+\.)?ads\.example[^a-zA-Z0-9_.%-])"},
        {"http and https, a lower case separator", R"(^https?://([^/]+\.)?ad-server1\.example([^-_.%a-z0-9].*)?$)",
         R"(^https?://([^/]+\.)?ad-server1\.example[^-_.%a-z0-9])"},
        // An address can end after a path, so these keep their tails.
        {"a path after the host", R"(^https?://([^/]+\.)?ads\.example/banner([^-_.%A-Za-z0-9].*)?$)",
         R"(^https?://([^/]+\.)?ads\.example/banner([^-_.%A-Za-z0-9].*)?$)"},
        {"a wildcard in the host", R"(^https?://([^/]+\.)?ads\..*\.example([^-_.%a-z0-9].*)?$)",
         R"(^https?://([^/]+\.)?ads\..*\.example([^-_.%a-z0-9].*)?$)"},
        {"no host anchor", R"(/ads/banner([^a-zA-Z0-9_.%-].*)?$)", R"(/ads/banner([^a-zA-Z0-9_.%-].*)?$)"},
        {"no tail", R"(^https?://([^/]+\.)?ads\.example[/:])", R"(^https?://([^/]+\.)?ads\.example[/:])"},
        {"no host", R"(^https?://([^/]+\.)?([^a-z].*)?$)", R"(^https?://([^/]+\.)?([^a-z].*)?$)"},
    };
    for (const auto& c : cases) {
        // Blocking rules and the exceptions to them are rewritten alike.
        for (const char* type : {"block", "ignore-previous-rules"}) {
            // Built as JSON and dumped, so the backslashes of the filter are escaped without
            // writing them twice in the cases.
            nlohmann::json rule = {{"trigger", {{"url-filter", c.filter}}}, {"action", {{"type", type}}}};
            auto prepared = filter_lists::prepare(nlohmann::json::array({rule}).dump());
            ASSERT_EQ(prepared.refusal, std::nullopt) << c.name;
            EXPECT_EQ(nlohmann::json::parse(prepared.rules).at(0).at("trigger").at("url-filter"), c.prepared)
                << c.name << " " << type;
        }
    }
}

// The scheme is compared without regard to case, and a scheme with no host after it is not enough.
TEST(FilterLists, TakesOnlyHttpsAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {filter_lists::kDefaultList, true},
        {"https://lists.example/a.json", true},
        {"HTTPS://lists.example/a.json", true},
        {"http://lists.example/a.json", false},
        {"lists.example/a.json", false},
        {"https://", false},
        {"", false},
        {"file:///etc/passwd", false},
    };
    // A problem is an optional message, so its absence means the address is good.
    for (const auto& [address, good] : cases) EXPECT_EQ(!filter_lists::addressProblem(address), good) << address;
    EXPECT_EQ(filter_lists::host(filter_lists::kDefaultList), "easylist-downloads.adblockplus.org");
    // Text that is not an address has an empty host rather than an error.
    EXPECT_EQ(filter_lists::host("not an address"), "");
}

// Age matters only for a compiled list; one that was never compiled is due even a day after its
// last update.
TEST(FilterLists, IsDueWeeklyOrWhenNeverCompiled) {
    Date at = dateFromUnixSeconds(1'800'000'000);
    // Leaving out the days makes a list that was never updated.
    auto state = [&](std::optional<double> daysAgo, bool compiled) {
        ListState list{"https://a.example/l.json"};
        if (daysAgo) list.updatedAt = at - std::chrono::duration<double>(*daysAgo * 86400);
        list.compiled = compiled;
        return list;
    };
    struct Case {
        ListState list;
        bool due;
    };
    // The week is inclusive: 7 days are due, 6.9 are not. An update dated two days ahead is due
    // too; otherwise a clock that was set back would hold the list up until the date is reached.
    const Case cases[] = {
        {state(std::nullopt, false), true}, {state(1, false), true}, {state(1, true), false},
        {state(6.9, true), false},          {state(7, true), true},  {state(-2, true), true},  // a clock set back
    };
    for (const auto& c : cases) EXPECT_EQ(filter_lists::isDue(c.list, at), c.due);
}

// One state has all its fields set and the other just its address, so the round trip also covers
// absent values.
TEST(FilterLists, StatesRoundTripAndSkipUnreadableEntries) {
    ListState full{"https://a.example/l.json", dateFromUnixSeconds(1'800'000'000), "Tue, 01 Dec 2026 10:00:00 GMT",
                   "The list\u2019s server answered 500 instead of the list. Check the address.", true};
    ListState bare{"https://b.example/l.json"};
    EXPECT_EQ(filter_lists::decode(filter_lists::encode({full, bare})), (std::vector<ListState>{full, bare}));
    // An entry needs an address to be kept. The first has none and the second is not an object;
    // the third is read with defaults for the rest.
    EXPECT_EQ(filter_lists::decode(R"({"lists":[{"compiled":true},7,{"address":"https://c.example/"}]})"),
              (std::vector<ListState>{ListState{"https://c.example/"}}));
    EXPECT_TRUE(filter_lists::decode("not json").empty());
    int skipped = 0;
    filter_lists::decode(R"({"lists":[{"compiled":true},7,{"address":"https://c.example/"}]})", &skipped);
    EXPECT_EQ(skipped, 2);
    // A text that is not an object with a list of entries counts as one skipped. The count is set
    // anew by each call, not added to: it was 2 before this loop.
    for (const char* whole : {"not json", "[]", R"({"lists": {}})"}) {
        filter_lists::decode(whole, &skipped);
        EXPECT_EQ(skipped, 1) << whole;
    }
    EXPECT_NE(filter_lists::identifier("https://a.example/l.json"),
              filter_lists::identifier("https://b.example/l.json"));
}

// A list server over HTTPS, answering 304 to a request that names the list's date.
class ListServer {
public:
    // A certificate authority made for the test signs a certificate for localhost, and the trust
    // database holds that authority, so the downloads can verify the server. The route reads
    // status, body and date at each request, which lets a test change them between updates. It
    // captures `this`, so the object must stay where it was built.
    ListServer() {
        auto authority = testing::certificates::authority(folder_.path(), "authority");
        auto leaf = testing::certificates::issued(folder_.path(), "leaf", authority, "localhost", "DNS:localhost");
        server = std::make_unique<LocalServer>(leaf);
        trust_ = g_tls_file_database_new(authority.certificate.c_str(), nullptr);
        server->route("/list.json", [this](const ServerRequest& request) {
            ServerResponse response{status, "application/json", body, {{"Last-Modified", modified}}};
            auto since = request.headers.find("if-modified-since");
            // An error status comes first: a matching date does not turn a 500 into a 304.
            if (status == 200 && since != request.headers.end() && since->second == modified)
                response = {304, "text/plain", "", {}};
            return response;
        });
    }
    // The database was created here and this is the reference to give back.
    ~ListServer() { g_object_unref(trust_); }

    // The real download with the test's trust added to each request. The pointer is copied without
    // a reference of its own, so the function must not be used after this server is gone.
    ContentFilterLists::Download download() {
        return [trust = trust_](list_download::Request request) {
            request.tlsDatabase = trust;
            return list_download::fetch(request);
        };
    }
    std::string address() const { return server->url("/list.json"); }

    int status = 200;
    std::string body = rules(2);
    std::string modified = "Tue, 01 Dec 2026 10:00:00 GMT";
    std::unique_ptr<LocalServer> server;

private:
    testing::TempFolder folder_;
    GTlsDatabase* trust_ = nullptr;
};

class ContentFilterListsTest : public ::testing::Test {
protected:
    // The preference is written before make(), so the model starts with the local server's list
    // and not with the default one.
    ContentFilterListsTest() : preferences(folder / "preferences.json") {
        preferences.set(filter_lists::kListsKey, std::vector<std::string>{server.address()});
    }

    // Builds a model over the fixture's files. Calling it a second time stands for a restart: the
    // new model knows what was saved and nothing else.
    std::unique_ptr<ContentFilterLists> make() {
        ContentFilterLists::Engine engine{
            [this](const std::string& identifier, std::shared_ptr<const std::string> rules, auto done) {
                // The rules are recorded before the error is reported, so a refused list counts in
                // `compiled` too. `done` is called at once, with no error unless a test has set
                // one.
                compiled.emplace_back(identifier, *rules);
                done(compileError);
            },
            [this](const std::string& identifier) { forgotten.push_back(identifier); }};
        // The clock is read through the fixture, so moving `clock` also moves the time of models
        // already made.
        return std::make_unique<ContentFilterLists>(preferences, folder / "ContentFilters" / "lists.json", engine,
                                                    server.download(), [this] { return clock; });
    }

    // An update is over when no address is left in `updating`, whether it worked or not. The limit
    // is generous because some lists have more rules than the model allows.
    bool settle(ContentFilterLists& lists) {
        return testing::runUntil([&] { return lists.updating.get().empty(); }, 20000);
    }

    // Reads the published list anew on each call; at() throws if there is none.
    const ListState& only(const ContentFilterLists& lists) { return lists.lists.get().at(0); }

    testing::TempFolder folder;
    ListServer server;
    Preferences preferences;
    Date clock = dateFromUnixSeconds(1'800'000'000);
    std::vector<std::pair<std::string, std::string>> compiled;
    std::vector<std::string> forgotten;
    std::optional<std::string> compileError;
};

TEST_F(ContentFilterListsTest, DownloadsCompilesAndAsksAgainOnlyWithTheListsDate) {
    auto lists = make();
    lists->updateDue();
    ASSERT_TRUE(settle(*lists));
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(compiled.size(), 1u);
    EXPECT_EQ(compiled[0], std::pair(filter_lists::identifier(server.address()), server.body));
    EXPECT_TRUE(only(*lists).compiled);
    EXPECT_EQ(only(*lists).updatedAt, clock);
    EXPECT_EQ(lists->compiledIdentifiers(), std::vector{filter_lists::identifier(server.address())});
    // Nothing was kept yet, so the first request cannot name a date.
    EXPECT_FALSE(server.server->requests("/list.json")[0].headers.contains("if-modified-since"));

    // Not due within the week; "Update now" asks with the date and the server says nothing changed.
    lists->updateDue();
    // No settling is needed: a list that is not due starts no request.
    EXPECT_EQ(server.server->hits("/list.json"), 1);
    clock += std::chrono::hours(1);
    lists->updateNow();
    ASSERT_TRUE(settle(*lists));
    EXPECT_EQ(server.server->requests("/list.json").back().headers["if-modified-since"], server.modified);
    // A 304 leaves the compiled filter in place but still counts as an update, so the date moves
    // on to the new hour.
    EXPECT_EQ(compiled.size(), 1u);
    EXPECT_EQ(only(*lists).updatedAt, clock);

    // A week later the changed list is compiled again; a new model reads what was kept.
    clock += filter_lists::kRefreshAfter;
    // With a new date on the server the one the model sends no longer matches, so the whole list
    // is answered instead of a 304.
    server.modified = "Tue, 08 Dec 2026 10:00:00 GMT";
    server.body = rules(3);
    lists->updateDue();
    ASSERT_TRUE(settle(*lists));
    EXPECT_EQ(compiled.size(), 2u);
    // Writes the pending states to disk; the model made next reads them from there.
    lists->flush();
    auto again = make();
    EXPECT_EQ(only(*again).lastModified, server.modified);
    EXPECT_TRUE(only(*again).compiled);
    again->updateDue();
    // The three are the first download, the one asked for by hand and the weekly one. The second
    // model adds none, because the saved state says the list is fresh.
    EXPECT_EQ(server.server->hits("/list.json"), 3);
}

TEST_F(ContentFilterListsTest, AFailingUpdateKeepsTheLastGoodFilterAndSaysWhy) {
    auto lists = make();
    lists->updateNow();
    ASSERT_TRUE(settle(*lists));
    ASSERT_TRUE(only(*lists).compiled);
    // The time of the last good download, which no failure below may move.
    Date good = *only(*lists).updatedAt;

    // The cases run in order on one model, and each builds on the server as the one before left
    // it: the second has to set the status back to 200.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string problem;
    };
    const Case cases[] = {
        {"server error", [&] { server.status = 500; },
         "The list\u2019s server answered 500 instead of the list. Check the address."},
        {"too many rules",
         [&] {
             server.status = 200;
             // Without a new date the server could answer 304, and the body with too many rules
             // would never be sent.
             server.modified = "Wed, 02 Dec 2026 10:00:00 GMT";
             server.body = rules(filter_lists::kMaxRules + 1);
         },
         "The list has more than 150,000 rules, so it was not used. Choose a smaller list."},
        {"the engine refuses it",
         [&] {
             server.body = rules(1);
             server.modified = "Thu, 03 Dec 2026 10:00:00 GMT";
             // The list itself passes the checks here; the refusal comes from the engine, and its
             // words are put into the message.
             compileError = "Invalid trigger";
         },
         "The list could not be used (Invalid trigger). Check the list\u2019s address."},
    };
    for (const auto& c : cases) {
        c.arrange();
        // The clock moves before each try, so a wrongly refreshed date would differ from the good
        // one.
        clock += std::chrono::hours(1);
        lists->updateNow();
        ASSERT_TRUE(settle(*lists)) << c.name;
        EXPECT_EQ(only(*lists).problem, c.problem) << c.name;
        EXPECT_TRUE(only(*lists).compiled) << c.name;
        EXPECT_EQ(only(*lists).updatedAt, good) << c.name;
    }
    // The first good list and the one the engine refused. The server error and the oversized list
    // stopped before the engine.
    EXPECT_EQ(compiled.size(), 2u);

    // The next good download clears the problem.
    compileError.reset();
    // Again a new date, so the server sends the list itself and the engine gets to accept it.
    server.modified = "Fri, 04 Dec 2026 10:00:00 GMT";
    lists->updateNow();
    ASSERT_TRUE(settle(*lists));
    EXPECT_EQ(only(*lists).problem, std::nullopt);
}

TEST_F(ContentFilterListsTest, AddsAndRemovesListsByAddress) {
    auto lists = make();
    // add() returns the reason for refusing, or nothing when the list was taken.
    EXPECT_EQ(lists->add("http://lists.example/a.json"), "Enter the list\u2019s full address, starting with https://.");
    // Spaces around the address are removed before it is compared with the lists in use.
    EXPECT_EQ(lists->add(" " + server.address() + " "), "That list is already in use.");
    // The query makes this another address, while the server still answers it from the same route.
    std::string second = server.server->url("/list.json?second");
    EXPECT_EQ(lists->add(second), std::nullopt);
    // Adding starts the download by itself; no update is asked for here.
    ASSERT_TRUE(settle(*lists));
    ASSERT_EQ(lists->lists.get().size(), 2u);
    EXPECT_EQ(lists->lists.get()[1].address, second);
    EXPECT_TRUE(lists->lists.get()[1].compiled);
    lists->remove(second);
    // The engine is told to drop the filter under the identifier it was compiled with, and the
    // address leaves the preferences too, so the list does not come back with the next model.
    EXPECT_EQ(forgotten, std::vector{filter_lists::identifier(second)});
    EXPECT_EQ(preferences.get(filter_lists::kListsKey, std::vector<std::string>{}), std::vector{server.address()});
}

TEST_F(ContentFilterListsTest, DownloadsNothingWhileBlockingIsOff) {
    auto lists = make();
    // The list is due, having never been compiled, so the switch alone holds the download back.
    lists->setEnabled(false);
    lists->updateDue();
    EXPECT_TRUE(lists->updating.get().empty());
    EXPECT_EQ(server.server->hits("/list.json"), 0);
    // The fallback passed here is true, so a false result proves that the choice was stored.
    EXPECT_FALSE(preferences.get(filter_lists::kBlockKey, true));
}

// Making the model is enough for the sweep; no update or flush is needed.
TEST_F(ContentFilterListsTest, OpeningSweepsTheStatesStaleTemporaries) {
    auto stale = folder / "ContentFilters" / ".lists.json.0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D.tmp";
    testing::writeFile(stale, "{\"lists\": [");
    // The file is dated an hour back so that it counts as left over and not as just written.
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    auto lists = make();
    EXPECT_FALSE(std::filesystem::exists(stale));
}

// The order is the point: the copy is there as soon as the model is made, before any update can
// write the states again.
TEST_F(ContentFilterListsTest, ADamagedStatesFileIsCopiedAsideAndToldBeforeItIsRewritten) {
    for (const char* fixture : {"lists-with-unreadable-entry.json", "lists-cut.json"}) {
        const auto states = folder / "ContentFilters" / "lists.json";
        const std::string stored = testing::readFile(testing::fixturesFolder() / "contentblocking" / fixture);
        // Empties the folder between the two fixtures, so the single copy counted below belongs to
        // this round.
        std::filesystem::remove_all(states.parent_path());
        testing::writeFile(states, stored);
        auto lists = make();
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(states.parent_path()))
            if (entry.path().filename().string().starts_with("lists-unreadable-")) copies.push_back(entry.path());
        ASSERT_EQ(copies.size(), 1u) << fixture;
        EXPECT_EQ(testing::readFile(copies[0]), stored) << fixture;
        // The message names the copy, so the user can find what was left out.
        EXPECT_EQ(lists->problem(),
                  "The filter lists\u2019 saved states could not all be read and were left out. The original file was "
                  "kept as \u201C" +
                      copies[0].filename().string() + "\u201D.")
            << fixture;
        // The update and the flush replace the damaged file. The copy has to keep its bytes
        // through that, since it is then the last place that holds them.
        lists->updateDue();
        ASSERT_TRUE(settle(*lists));
        lists->flush();
        EXPECT_EQ(testing::readFile(copies[0]), stored) << fixture;
        EXPECT_NE(testing::readFile(states), stored) << "the states are written again";
    }
}

TEST(FilterLists, DefaultToEasyListWithBlockingOn) {
    testing::TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    // The engine is left empty, which is enough here as no update is started and nothing gets
    // compiled. The preferences are new, so both values checked are the built-in ones.
    ContentFilterLists lists(preferences, folder / "lists.json", {});
    ASSERT_EQ(lists.lists.get().size(), 1u);
    EXPECT_EQ(lists.lists.get()[0].address,
              "https://easylist-downloads.adblockplus.org/easylist_min_content_blocker.json");
    EXPECT_TRUE(lists.enabled.get());
}

}  // namespace
}  // namespace vesk

/*
 * Follows search suggestions from typed text to finished rows. A policy decides whether text may
 * leave the machine, a parser turns an engine's answer into rows, and a loader debounces, caches
 * and filters what a fetcher returns. The loader is driven with a canned fetcher, and the real
 * fetch runs against local servers. Answers arrive through callbacks on the main loop, so the
 * tests spin that loop until a result appears or a time limit passes.
 */
#include <gtest/gtest.h>

#include <thread>

#include <glib.h>

#include "core/search/search_suggestions.h"
#include "support/gtk_warnings.h"
#include "support/local_server.h"
#include "support/stream_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::ServerRequest;
using testing::ServerResponse;

// Anything that could be an address, a path or a port stays on the machine. Plain words pass, yet
// switching the second argument off or the third one on refuses the same words.
TEST(SearchSuggestionPolicy, WhatIsNeverSent) {
    for (std::string text : {"https://a.b", "~/notes", "8080", "localhost:3000/api", "192.168.1.20", "[::1]:8080",
                             "printer.local", "example.com", "/usr/bin", "about:blank", "JavaScript:alert(1)"}) {
        EXPECT_FALSE(SearchSuggestionPolicy::mayFetch(text, true, false)) << text;
    }
    EXPECT_TRUE(SearchSuggestionPolicy::mayFetch("three plain words", true, false));
    // Digits alone are not enough to be refused: 8080 above is held back, while 123456, larger
    // than the highest port number 65535, may be sent.
    EXPECT_TRUE(SearchSuggestionPolicy::mayFetch("123456", true, false));
    EXPECT_FALSE(SearchSuggestionPolicy::mayFetch("three plain words", false, false));
    EXPECT_FALSE(SearchSuggestionPolicy::mayFetch("three plain words", true, true));
    EXPECT_FALSE(SearchSuggestionPolicy::mayFetch("  \n", true, false));
    // The length limit applies after trimming. This text has 202 characters with its spaces and
    // 200 without them, so it passes, while 201 letters do not.
    EXPECT_TRUE(SearchSuggestionPolicy::mayFetch(" " + std::string(200, 'a') + " ", true, false));
    EXPECT_FALSE(SearchSuggestionPolicy::mayFetch(std::string(201, 'a'), true, false));
}

TEST(EngineSuggestionsParse, Answers) {
    // Rows are compared without regard to case or outer spaces and the first spelling wins, so
    // four forms of Rust leave one. The entry that starts with a control character and the empty
    // one are dropped.
    EXPECT_EQ(EngineSuggestions::parse(R"(["q",["Rust","RUST","rust ","rust","\u0007bell","", "ok"]])", 8),
              (std::vector<std::string>{"Rust", "ok"}));
    EXPECT_EQ(EngineSuggestions::parse(R"(["q",[]])", 8), std::vector<std::string>{});
    // The limit counts kept rows, not array entries. The number and the null are skipped first, so
    // "a" and "b" fill the limit of 2 and "c" is cut.
    EXPECT_EQ(EngineSuggestions::parse(R"(["q",[1, null, "a", "b", "c"]])", 2), (std::vector<std::string>{"a", "b"}));
    // An answer of the wrong shape gives nullopt, which callers can tell from the valid but empty
    // list above.
    for (std::string bad : {R"(["q"])", R"({"q":[]})", R"(["q","a"])", "not json"}) {
        EXPECT_EQ(EngineSuggestions::parse(bad, 8), std::nullopt) << bad;
    }
}

// Answers each query with canned lists, counting what it was asked.
class CannedFetcher : public SearchSuggestionFetching {
public:
    std::vector<std::string> asked;
    std::vector<std::function<void()>> held;  // answers not yet given, when holding
    bool holding = false;
    void suggestions(const std::string& query, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                     std::function<void(SuggestionResult)> done) override {
        // Recorded before any answer is given, so the count includes requests that are still held
        // or later cancelled.
        asked.push_back(query);
        // Captures copies because it runs after this call has returned. The cancellable is looked
        // at when the answer is delivered, so a cancel made in the meantime still silences it.
        auto answer = [query, cancellable, done] {
            if (!cancellable->is_cancelled()) done(std::vector<std::string>{query + " one", query + " two"});
        };
        // Posting to the main loop keeps the callback from running inside the call that asked, as
        // with a real network fetch. A held answer waits until the test runs it by hand.
        if (holding) held.push_back(answer); else main_loop::post(answer);
    }
};

TEST(SearchSuggestionLoader, DebouncesCachesAndTypesAhead) {
    auto fetcher = std::make_shared<CannedFetcher>();
    SearchSuggestionLoader loader(fetcher);
    loader.update("ru", true, false);
    // This update comes before the debounce of the first has run out and replaces it, so "ru" is
    // never asked for.
    loader.update("rus", true, false);
    ASSERT_TRUE(testing::runUntil([&] { return loader.answer.get().has_value(); }));
    EXPECT_EQ(fetcher->asked, std::vector<std::string>{"rus"});
    // Longer text is answered from the cached "rus" rows that begin with it, ignoring case: none
    // begins with "rust", and one begins with "rus o". Shorter text such as "ru" gets nothing from
    // that entry.
    EXPECT_EQ(loader.suggestions("RUST"), std::vector<std::string>{});
    EXPECT_EQ(loader.suggestions("RUS O"), std::vector<std::string>{"rus one"});
    EXPECT_EQ(loader.suggestions("ru"), std::vector<std::string>{});
    // "Rus " and "rus" share one cache key, since case and outer spaces do not count.
    loader.update("Rus ", true, false);  // cached: no request
    EXPECT_EQ(fetcher->asked.size(), 1u);
    EXPECT_EQ(loader.suggestions("rus"), (std::vector<std::string>{"rus one", "rus two"}));
    loader.update("rust lang", true, true);  // private: nothing asked
    testing::spin(200);
    EXPECT_EQ(fetcher->asked.size(), 1u);
}

TEST(SearchSuggestionLoader, CacheEvictsTheFirstStoredKey) {
    auto fetcher = std::make_shared<CannedFetcher>();
    SearchSuggestionLoader loader(fetcher);
    loader.debounce = std::chrono::milliseconds(0);
    // 65 words are one more than the cache keeps: storing word64 pushes out word0, and word1
    // survives. If the repeat of word0 at step 10 renewed its place, word1 would be the one to go.
    for (int i = 0; i < 65; ++i) {
        std::string word = "word" + std::to_string(i);
        loader.update(word, true, false);
        // Each answer has to arrive before the next word is typed, or the next update could
        // replace the request and leave that word out of the cache.
        ASSERT_TRUE(testing::runUntil([&] { return loader.answer.get() && loader.answer.get()->query == word; }));
        if (i == 10) loader.update("word0", true, false);  // a read does not refresh its place
    }
    EXPECT_TRUE(loader.suggestions("word0").empty());
    EXPECT_EQ(loader.suggestions("word1").size(), 2u);
}

TEST(SearchSuggestionLoader, LateAnswersAreDropped) {
    auto first = std::make_shared<CannedFetcher>();
    first->holding = true;
    SearchSuggestionLoader loader(first);
    loader.debounce = std::chrono::milliseconds(0);
    loader.update("late", true, false);
    // The loop has not run since the update, so with a debounce of zero the request is made within
    // the call itself.
    ASSERT_EQ(first->held.size(), 1u);
    auto second = std::make_shared<CannedFetcher>();
    loader.use(second);
    // Delivers the old fetcher's answer after the swap. It must neither show up as the current
    // answer nor fill the cache.
    first->held.front()();
    testing::spin(50);
    EXPECT_FALSE(loader.answer.get());
    EXPECT_TRUE(loader.suggestions("late").empty());
}

// The engine fetch against a local server standing in for an engine.
class EngineFetch : public ::testing::Test {
protected:
    LocalServer server;
    // Runs one request to its end and returns what the callback received, or nullopt if it was not
    // called within 8 seconds. That allowance is longer than the 4 seconds the slow route takes,
    // so a missing timeout shows up as a wrong result and not as a missing one.
    std::optional<SuggestionResult> fetch(const std::string& path, const std::string& query) {
        EngineSuggestions engine(SuggestionEndpoint{server.url(path), "q", {{"client", "test"}}});
        std::optional<SuggestionResult> result;
        engine.suggestions(query, Gio::Cancellable::create(), [&](SuggestionResult got) { result = std::move(got); });
        testing::runUntil([&] { return result.has_value(); }, 8000);
        return result;
    }
    // False for a missing result and for a list of rows as well as for a failure of another kind.
    static bool failedWith(const std::optional<SuggestionResult>& result, SuggestionFailure::Kind kind) {
        const auto* failure = result ? std::get_if<SuggestionFailure>(&*result) : nullptr;
        return failure && failure->kind == kind;
    }
};

TEST_F(EngineFetch, GoodAnswersAndTheirRequest) {
    EngineSuggestions::setUserAgent("VeskTest/1");
    // Echoes the query string back as a suggestion, so one comparison covers the parameter names,
    // their order and the escaping. The unescaped string is allocated by GLib, hence the copy and
    // the g_free.
    server.route("/ac", [](const ServerRequest& request) {
        gchar* query = g_uri_unescape_string(request.query.c_str(), nullptr);
        std::string echoed = query;
        g_free(query);
        return ServerResponse{200, "application/json", "[\"x\",[\"" + echoed + "\"]]"};
    });
    auto result = fetch("/ac", "c++ & go = 1");
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(*result));
    EXPECT_EQ(std::get<std::vector<std::string>>(*result), std::vector<std::string>{"q=c++ & go = 1&client=test"});
    auto seen = server.requests("/ac").front();
    EXPECT_EQ(seen.headers["user-agent"], "VeskTest/1");
    EXPECT_EQ(seen.headers["accept"], "application/json");
    EXPECT_FALSE(seen.headers.contains("cookie"));
    EXPECT_FALSE(seen.headers.contains("authorization"));
}

TEST_F(EngineFetch, FailuresGiveNoRows) {
    // The body is a good answer, so the status alone has to cause the failure. The broken route is
    // the reverse: status 200 with JSON that stops short.
    server.route("/missing", ServerResponse{404, "application/json", "[\"x\",[\"a\"]]"});
    server.route("/broken", ServerResponse{200, "application/json", "[\"x\""});
    server.route("/slow", [](const ServerRequest&) {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        return ServerResponse{200, "application/json", "[\"x\",[\"late\"]]"};
    });
    EXPECT_TRUE(failedWith(fetch("/missing", "a"), SuggestionFailure::Kind::status));
    EXPECT_TRUE(failedWith(fetch("/broken", "a"), SuggestionFailure::Kind::unreadable));
    auto started = std::chrono::steady_clock::now();
    // GLib warns with "Source ID ... was not found" when code removes a timer that has already
    // fired and ended, so this counter has to be in place before the slow fetch starts.
    testing::GtkWarnings missingSource("Source ID");
    EXPECT_TRUE(failedWith(fetch("/slow", "a"), SuggestionFailure::Kind::transport));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3900));
    EXPECT_EQ(missingSource.count(), 0) << "the timed-out fetch leaves its ended timer alone";
}

TEST_F(EngineFetch, AnEndlessBodyFailsAtOnce) {
    testing::StreamServer endless;
    // 2 to the 40th is about 1.1 trillion, so the body cannot end within the test.
    std::uint64_t forever = std::uint64_t(1) << 40;
    endless.route("/ac?q=a", testing::StreamResponse{{{"Content-Type", "application/json"}}, forever, forever, 20});
    EngineSuggestions engine(SuggestionEndpoint{endless.url("/ac"), "q", {}});
    std::optional<SuggestionResult> result;
    auto started = std::chrono::steady_clock::now();
    engine.suggestions("a", Gio::Cancellable::create(), [&](SuggestionResult got) { result = std::move(got); });
    ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(failedWith(result, SuggestionFailure::Kind::tooLarge));
    // The short bound shows that the size limit ended the fetch while data was still coming, not a
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace vesk

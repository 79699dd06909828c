// The https tries of a tab under HTTPS-Only Mode: which address a load asks for, which http
// address a failed https one stood for, and when the page's own tries are forgotten.
#include "web/tab/https_tries.h"

#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "support/testing.h"

namespace vesk::web {
namespace {

// The members are made in the order they depend on each other: the folder, the preferences file in
// it, the mode that reads the preferences, then the tries that ask the mode. SetUp turns the mode
// on, so a test that needs it off has to say so.
class Tries : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<HTTPSOnlyMode> mode = std::make_shared<HTTPSOnlyMode>(preferences);
    HTTPSTries tries{mode};

    void SetUp() override { preferences.set(HTTPSOnlyMode::key, true); }
};

// begin() answers the address to ask for and remembers the http one when it changed it. failed()
// hands that address back when the failing one is the https address of a standing try.
TEST_F(Tries, ALoadAsksForItsHTTPSAddressAndOnlyThatFailureNamesTheHTTPOne) {
    struct Case {
        const char* name;
        bool on;
        std::string url;
        std::string asked;
        std::string failing;
        std::optional<std::string> standsFor;
    };
    const Case cases[] = {
        {"upgraded", true, "http://example.com/a", "https://example.com/a", "https://example.com/a",
         "http://example.com/a"},
        {"mode off", false, "http://example.com/a", "http://example.com/a", "https://example.com/a", std::nullopt},
        {"already https", true, "https://example.com/", "https://example.com/", "https://example.com/", std::nullopt},
        {"an http failure is no try", true, "http://example.com/", "https://example.com/", "http://example.com/",
         std::nullopt},
        {"a local host", true, "http://localhost:8080/", "http://localhost:8080/", "https://localhost:8080/",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.set(HTTPSOnlyMode::key, c.on);
        EXPECT_EQ(tries.begin(c.url), c.asked);
        EXPECT_EQ(tries.failed(c.failing), c.standsFor);
        // Clears what a row leaves behind. In "an http failure is no try" the try for example.com
        // outlives the failure and would otherwise stand when the next row starts.
        tries.committed();
    }
}

// A try is used up by its own failure: the second failure of the same https address names nothing.
TEST_F(Tries, AFailedTryEndsItAndAnHTTPFailureLeavesItStanding) {
    tries.begin("http://example.com/");
    EXPECT_EQ(tries.tried(), "https://example.com/");
    EXPECT_EQ(tries.failed("http://example.com/"), std::nullopt);
    EXPECT_EQ(tries.failed("https://example.com/"), "http://example.com/");
    EXPECT_EQ(tries.tried(), std::nullopt);
    EXPECT_EQ(tries.failed("https://example.com/"), std::nullopt);
}

TEST_F(Tries, ThePagesOwnTriesLastUntilACommitOrAFailure) {
    tries.noteNavigation("http://a.example/");
    tries.noteNavigation("http://b.example/");
    tries.noteNavigation("https://c.example/");
    // A load the browser asks for over https keeps the page's tries.
    EXPECT_EQ(tries.begin("https://d.example/"), "https://d.example/");
    EXPECT_EQ(tries.failed("https://c.example/"), std::nullopt);
    EXPECT_EQ(tries.failed("https://b.example/"), "http://b.example/");
    EXPECT_EQ(tries.failed("https://a.example/"), std::nullopt);

    tries.noteNavigation("http://a.example/");
    tries.committed();
    EXPECT_EQ(tries.failed("https://a.example/"), std::nullopt);
}

// The allowance goes by host and not by address: letting /first through also lets /second through,
// while example.org is still tried over https. Tries made without a mode accept the same calls,
// leave the address as it is and name nothing on a failure.
TEST_F(Tries, AHostLetThroughLoadsOverHTTPAndNoModeTriesNothing) {
    tries.allowHTTP("http://example.com/first");
    EXPECT_EQ(tries.begin("http://example.com/second"), "http://example.com/second");
    EXPECT_EQ(tries.begin("http://example.org/"), "https://example.org/");

    HTTPSTries none{nullptr};
    EXPECT_EQ(none.begin("http://example.com/"), "http://example.com/");
    none.noteNavigation("http://example.com/");
    none.allowHTTP("http://example.com/");
    EXPECT_EQ(none.failed("https://example.com/"), std::nullopt);
}

}  // namespace
}  // namespace vesk::web

// Where the task goes and what the note shows of it, read from note fields the test sets and a real
// workspace's models: the destination's display and button, what keeps a task from going, and the
// projects offered to pick from.
#include "core/composer/composer_route.h"

#include <gtest/gtest.h>

#include "core/composer/note_parts.h"

namespace vesk {
namespace {

using Display = ComposerRouteDisplay;

// Each case writes the note's fields itself and then reads `route`, so what a field held before
// matters as much as the call under test.
class ComposerRouteTest : public testing::RouteFields {
protected:
    // Four projects are one more than the three `pickable()` offers, so a test can see the limit
    // at work.
    void SetUp() override {
        workspace->provider().set(AgentProvider::claude);
        addProjects({"alpha", "beta", "gamma", "delta"});
    }
};

TEST_F(ComposerRouteTest, ShowsTheDestinationAndNamesTheButtonForIt) {
    std::string alpha = named("alpha").path;
    struct Case {
        const char* name;
        ComposerDestination destination;
        bool waits;
        // A change in the order of the display's alternatives changes these numbers. Position 2 is
        // the page, the one alternative the loop also opens.
        std::size_t shown;  // the display's alternative
        std::string floating;
        std::string docked;
    };
    // The last two rows differ only in `waits`, which moves the display from 6 to 7. "/gone"
    // matches no project, so it shows as 6 too and the docked button has no name to add.
    const Case cases[] = {
        {"the page", ComposerDestination::page(), false, 2, "Ask", "Ask"},
        {"a library project", ComposerDestination::project(alpha), false, 1, "Send", "Send to alpha"},
        {"a project no longer in the library", ComposerDestination::project("/gone"), false, 6, "Send", "Send"},
        {"the router, while a send waits for it", ComposerDestination::automatic(), true, 7, "Send", "Send"},
        {"the router, before it is asked", ComposerDestination::automatic(), false, 6, "Send", "Send"},
    };
    text.set("fix the export button");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        destination.set(c.destination);
        waiting.set(c.waits);
        auto shown = route.display();
        EXPECT_EQ(shown.index(), c.shown);
        EXPECT_EQ(route.sendTitle(false), c.floating);
        EXPECT_EQ(route.sendTitle(true), c.docked);
        // True for the page row alone. The index check above has already failed if that row gave
        // another alternative.
        if (auto page = std::get_if<Display::Page>(&shown)) {
            EXPECT_EQ(page->title, "docs") << "the page display names the front tab";
            EXPECT_EQ(page->url, std::optional<std::string>(window.tab("docs")->url.get()));
        }
    }
    // The destination is still the page here, but the selected tab has none to offer. The display
    // stays a `Page` with an empty title; with any other alternative `std::get` would throw.
    window.model->select(window.tab("-"));
    destination.set(ComposerDestination::page());
    EXPECT_EQ(route.page(), nullptr) << "a start page is no page to ask about";
    EXPECT_EQ(std::get<Display::Page>(route.display()).title, "");
}

TEST_F(ComposerRouteTest, ATaskCannotGoToAFolderThatCannotBeAProject) {
    // The text is set first, so that `canSend()` can be false only because of the folder.
    text.set("tidy up");
    destination.set(ComposerDestination::project((h.temp / "home").string()));
    auto problem = route.problem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, ComposerProblem::Kind::projectRefused);
    EXPECT_FALSE(route.canSend());

    // With the same text a project from the library clears the problem, which ties the refusal to
    // the folder.
    destination.set(ComposerDestination::project(named("beta").path));
    EXPECT_EQ(route.problem(), std::nullopt);
    EXPECT_TRUE(route.canSend());
    text.set("  ");
    EXPECT_FALSE(route.canSend()) << "a blank note sends nothing";
}

// The text and the network stay the same throughout. Only the destination changes, and it alone
// decides whether being offline is a problem and of which kind.
TEST_F(ComposerRouteTest, OfflineKeepsAConversationFromGoingAndARoutedTaskWaiting) {
    offline.set(true);
    text.set("what does this page say");
    destination.set(ComposerDestination::page());
    ASSERT_TRUE(route.problem());
    EXPECT_EQ(route.problem()->kind, ComposerProblem::Kind::offlineConversation);
    EXPECT_FALSE(route.canSend());

    destination.set(ComposerDestination::automatic());
    ASSERT_TRUE(route.problem());
    EXPECT_EQ(route.problem()->kind, ComposerProblem::Kind::offline);
    EXPECT_FALSE(route.canSend()) << "the router cannot pick while offline";

    destination.set(ComposerDestination::project(named("alpha").path));
    EXPECT_EQ(route.problem(), std::nullopt) << "a chosen project's task can be held";
    EXPECT_TRUE(route.canSend());
}

TEST_F(ComposerRouteTest, OffersRecentProjectsOrTheCandidatesWithTheChosenFirst) {
    auto names = [](const std::vector<AgentProject>& list) {
        std::vector<std::string> out;
        for (const auto& each : list) out.push_back(each.name);
        return out;
    };
    EXPECT_EQ(names(route.pickable()), (std::vector<std::string>{"alpha", "beta", "gamma"})) << "three at most";
    // Setting the destination is enough to empty the list, as there are no candidates yet.
    destination.set(ComposerDestination::project(named("delta").path));
    EXPECT_TRUE(route.pickable().empty()) << "no recent list once one is chosen";

    // The candidates come as gamma, delta, alpha while delta is chosen. The chosen one moves to
    // the front and the others keep their order: delta, gamma, alpha.
    candidates.set({RouteCandidate{named("gamma"), "its tests"}, RouteCandidate{named("delta"), ""},
                    RouteCandidate{named("alpha"), "its docs"}});
    EXPECT_EQ(names(route.pickable()), (std::vector<std::string>{"delta", "gamma", "alpha"}));
    EXPECT_EQ(route.reason(named("gamma").path), std::optional<std::string>("its tests"));
    EXPECT_EQ(route.reason(named("delta").path), std::nullopt) << "an empty reason is none";
    auto chosen = std::get<Display::Chosen>(route.display());
    EXPECT_EQ(chosen.project.name, "delta");
    // Three candidates less the chosen one.
    EXPECT_EQ(chosen.others.size(), 2u);
    // The best project of the map's route is the chosen delta, although gamma comes first among
    // the candidates.
    auto line = route.mapRoute();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->best, std::optional<std::string>(named("delta").path));
}

TEST(ComposerRouteNames, ShortensLongNamesAroundAnEllipsisByCharacters) {
    auto accented = [](int count) {
        std::string out;
        for (int index = 0; index < count; ++index) out += "e\u0301";  // one character of two code points
        return out;
    };
    struct Case {
        std::string name;
        std::string shown;
    };
    // The limit is 24 characters, ellipsis included. The 29 of "a-project-name-that-runs-long"
    // become the first 12, the ellipsis and the last 11. Twenty-four accented letters are 48 code
    // points and 72 bytes, so counting either of those would cut a name that fits.
    const Case cases[] = {
        {"short", "short"},
        {"exactly-twenty-four-char", "exactly-twenty-four-char"},
        {"a-project-name-that-runs-long", "a-project-na…t-runs-long"},
        {accented(24), accented(24)},
        {accented(25), accented(12) + "…" + accented(11)},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposerRoute::shortName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace vesk

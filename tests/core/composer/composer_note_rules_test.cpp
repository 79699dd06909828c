// The composer note's rules: route keys, the allow-edits title, placeholders, question lines,
// inline chips and popover placement.
#include <gtest/gtest.h>

#include "core/composer/composer_note_rules.h"
#include "core/routing/project_router.h"
#include "core/wording/vesk_time.h"

namespace vesk {
namespace {

using RD = ComposerModel::RouteDisplay;
using Problem = ComposerModel::Problem;

// Checks composer_note function by function: route displays, problems, chips and plain values are
// built by hand, passed in, and the returned key, text, order or number is compared. The tests
// share no state, so they can run in any order, and the larger ones loop over a local table of
// cases. The builders derive everything from a path: the name is what follows the last slash, and
// a path with no slash becomes the name whole, since npos + 1 wraps to 0. Displays can therefore
// be told apart by path alone.
AgentProject project(const std::string& path) {
    AgentProject made;
    made.path = path;
    made.name = path.substr(path.rfind('/') + 1);
    return made;
}

RouteCandidate candidate(const std::string& path, const std::string& reason = "") { return {project(path), reason}; }

TEST(ComposerNoteRules, RouteKeysNameWhatTheRowsShow) {
    struct Case {
        RD::Value display;
        const char* key;
    };
    // A key holds only part of its display. The routed one has the path and the number of
    // alternates, so two alternates give "2", and neither the reason nor the flag shows. The
    // clarify one has the candidate count, the chosen path and the first of its two flags; with no
    // chosen path that slot is empty, which leaves two spaces in "clarify 0  false". A page's
    // title and address stay out of its key, while a continuing thread is known by its title.
    const Case cases[] = {
        {RD::Routed{candidate("/a"), {candidate("/b"), candidate("/c")}, true}, "routed /a 2"},
        {RD::Chosen{project("/a"), "why", {}}, "chosen /a 0"},
        {RD::Page{"Title", "https://x.test", std::nullopt}, "page"},
        {RD::Clarify{"m", {candidate("/a"), candidate("/b")}, std::string("/b"), true, true, std::nullopt},
         "clarify 2 /b true"},
        {RD::Clarify{"m", {}, std::nullopt, false, true, std::nullopt}, "clarify 0  false"},
        {RD::Confirm{project("/a"), "r"}, "confirm /a"},
        {RD::Continuing{"Fix it", "web", "/a", false}, "continuing Fix it"},
        {RD::Idle{}, "idle"},
        {RD::Choosing{}, "choosing"},
    };
    for (const auto& c : cases) EXPECT_EQ(composer_note::routeKey(c.display, std::nullopt), c.key);
    // The same project with a new reason and as many alternates keeps its key; another project does not.
    EXPECT_EQ(composer_note::routeKey(RD::Routed{candidate("/a", "x"), {candidate("/b")}, false}, std::nullopt),
              composer_note::routeKey(RD::Routed{candidate("/a", "y"), {candidate("/c")}, true}, std::nullopt));

    // The first and third problems share a kind and swap their two agents, so the key has to carry
    // the agents as well as the kind to tell them apart.
    Problem missing{Problem::Kind::agentMissing, AgentProvider::codex, AgentProvider::claude, ""};
    Problem offline{Problem::Kind::offline, AgentProvider::codex, std::nullopt, ""};
    Problem otherAgent{Problem::Kind::agentMissing, AgentProvider::claude, AgentProvider::codex, ""};
    auto key = composer_note::routeKey(RD::Idle{}, missing);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means the key
    // starts with the word and its space.
    EXPECT_EQ(key.rfind("problem ", 0), 0u);
    EXPECT_EQ(key, composer_note::routeKey(RD::Choosing{}, missing)) << "a problem hides the display";
    EXPECT_NE(key, composer_note::routeKey(RD::Idle{}, offline));
    EXPECT_NE(key, composer_note::routeKey(RD::Idle{}, otherAgent));
}

// Appends whole strings, because std::string's fill constructor repeats a single char and an
// accented letter takes more than one byte in UTF-8.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ComposerNoteRules, AllowEditsTitleCutsNamesPastThirtyCharacters) {
    struct Case {
        std::string name;
        std::string title;
    };
    // Thirty characters pass whole; from 31 on the title keeps the first 15, an ellipsis and the
    // last 14, which is 30 again. In the third case 26 letters and 5 digits make 31, so only "p"
    // and "q" are lost. The last two cases fix what counts as a character: "é" is several bytes,
    // and "e" with U+0301 is two code points, yet each counts once and is never split from its
    // accent.
    const Case cases[] = {
        {"web", "Allow edits in web?"},
        {std::string(30, 'a'), "Allow edits in " + std::string(30, 'a') + "?"},
        {"abcdefghijklmnopqrstuvwxyz01234", "Allow edits in abcdefghijklmno\u2026rstuvwxyz01234?"},
        {repeat("é", 31), "Allow edits in " + repeat("é", 15) + "\u2026" + repeat("é", 14) + "?"},
        {repeat("e\u0301", 31), "Allow edits in " + repeat("e\u0301", 15) + "\u2026" + repeat("e\u0301", 14) + "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(composer_note::allowEditsTitle(c.name), c.title) << c.name;
    // size() counts bytes. The 29 kept letters take one each and the ellipsis takes three in
    // UTF-8, which makes 32, or 30 + 2.
    EXPECT_EQ(composer_note::allowEditsTitle("abcdefghijklmnopqrstuvwxyz01234").size(),
              std::string("Allow edits in ?").size() + 30 + 2) << "15 + … + 14";
}

TEST(ComposerNoteRules, PlaceholdersLabelsAndCaps) {
    // The flags are ranked: the first one that is true picks the text, so the thread wins although
    // all three are set, and the last flag matters only when the other two are false.
    EXPECT_EQ(composer_note::placeholder(true, true, true), "Follow up in this thread");
    EXPECT_EQ(composer_note::placeholder(false, true, true), "What would you like to move forward?");
    EXPECT_EQ(composer_note::placeholder(false, false, true), "Ask about this page, or send a task to a project");
    EXPECT_EQ(composer_note::placeholder(false, false, false), "Ask about your browsing, or send a task");
    EXPECT_EQ(composer_note::cardLabel(true, true), "Question about this page");
    EXPECT_EQ(composer_note::cardLabel(true, false), "Question");
    EXPECT_EQ(composer_note::cardLabel(false, true), "New task");
    // Seconds round to the nearest minute with halves going up, and the result is at least 1: 89 s
    // is 1.48 and shows 1, 90 s is 1.5 and shows 2, 150 s is 2.5 and shows 3, and 0 s still shows
    // 1.
    std::pair<std::int64_t, long> minutes[] = {{0, 1}, {89, 1}, {90, 2}, {150, 3}};
    for (auto [seconds, shown] : minutes) EXPECT_EQ(composer_note::readingMinutes(seconds), shown) << seconds;
    Calendar utc = Calendar::utc();
    // The expected clock time comes from VeskTime with the same calendar, so the test does not
    // depend on how a time is written, and UTC keeps the machine's own time zone out of it.
    EXPECT_EQ(composer_note::visitText(dateFromSecondsSince2001(0), 90, utc), VeskTime::clock(dateFromSecondsSince2001(0), utc) + " \u00B7 2 min");
    std::pair<std::size_t, const char*> sent[] = {{1, "With 1 page you read"}, {12, "With 12 pages you read"}};
    for (auto [pages, text] : sent) EXPECT_EQ(composer_note::sentReadingLabel(pages), text);
    // The step lies exactly at 520, which already gets the larger cap; half a point less still
    // gets the smaller one.
    EXPECT_EQ(composer_note::nameCap(519.5), 130);
    EXPECT_EQ(composer_note::nameCap(520), 250);
}

TEST(ComposerNoteRules, ReasonsPagesAndSealedProjectsFollowTheDisplay) {
    RD::Value page = RD::Page{"T", std::nullopt, std::string("")};
    EXPECT_TRUE(composer_note::isPage(page));
    // One continuing display counts as a page and the next does not, so the type of the display
    // alone does not settle the question.
    EXPECT_TRUE(composer_note::isPage(RD::Continuing{"t", "site", "x.test", true}));
    EXPECT_FALSE(composer_note::isPage(RD::Continuing{"t", "web", "/a", false}));
    EXPECT_FALSE(composer_note::isPage(RD::Idle{}));
    EXPECT_EQ(composer_note::routeReason(RD::Routed{candidate("/a", "uses `npm`"), {}, false}), "uses `npm`");
    // An empty reason comes back as an empty string, which differs from the nullopt that a clarify
    // display gives for having no reason at all.
    EXPECT_EQ(composer_note::routeReason(page), "");
    EXPECT_EQ(composer_note::routeReason(RD::Clarify{}), std::nullopt);

    auto paths = [](const std::vector<AgentProject>& list) {
        std::vector<std::string> out;
        for (const auto& each : list) out.push_back(each.path);
        return out;
    };
    std::vector<AgentProject> recent = {project("/r")};
    using V = std::vector<std::string>;
    // The display's own project comes first, then its alternates, and the recent list is left out.
    // Recent projects show only for the idle display; while choosing, the list is empty even
    // though a recent project exists.
    EXPECT_EQ(paths(composer_note::visibleProjects(RD::Routed{candidate("/a"), {candidate("/b")}, false}, recent)), (V{"/a", "/b"}));
    EXPECT_EQ(paths(composer_note::visibleProjects(RD::Chosen{project("/c"), std::nullopt, {candidate("/d")}}, recent)), (V{"/c", "/d"}));
    EXPECT_EQ(paths(composer_note::visibleProjects(RD::Idle{}, recent)), (V{"/r"}));
    EXPECT_EQ(paths(composer_note::visibleProjects(RD::Choosing{}, recent)), V{});
}

TEST(ComposerNoteRules, QuestionLineTellsTheRoutersMessagesApart) {
    using Q = composer_note::Question;
    struct Case {
        std::string message;
        Q question;
    };
    // The no-projects message is the one case with a false flag, and it keeps its text. The two
    // fixed choose messages give true and no text, and other messages give true with their own
    // text. There the last space becomes U+00A0, so the final word cannot wrap onto a line alone;
    // "Ambiguous." has no space and stays as it is.
    const Case cases[] = {
        {ProjectRouter::kNoProjects, {false, std::string(ProjectRouter::kNoProjects)}},
        {ProjectRouter::kChooseWhere, {true, std::nullopt}},
        {ProjectRouter::kChooseProject, {true, std::nullopt}},
        {"It could be either web app.", {true, std::string("It could be either web\u00A0app.")}},
        {"Ambiguous.", {true, std::string("Ambiguous.")}},
    };
    for (const auto& c : cases) EXPECT_EQ(composer_note::question(c.message), c.question) << c.message;
}

ComposerChip chip(std::string url, bool attached) {
    auto made = ComposerChip::link(url, std::nullopt);
    made.attached = attached;
    return made;
}

TEST(ComposerNoteRules, InlineChipsKeepAttachedAndReadingFirstAndFitFromThreeDown) {
    // The offered page is passed in first and must come out last, so a function that left the
    // order alone would fail here.
    auto offeredPage = ComposerChip::page(std::string("https://x.test"), "X");
    auto attached = chip("https://a.test", true);
    auto reading = ComposerChip::reading(ReadingOffer{{ReadingPage{}}, "today", std::nullopt}, false);
    auto order = composer_note::prioritized({offeredPage, attached, reading});
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].id(), attached.id());
    EXPECT_EQ(order[1].id(), reading.id());
    EXPECT_EQ(order[2].id(), offeredPage.id());

    struct Case {
        std::size_t chips;
        int room;  // the most chips a row fits
        int shown;
    };
    // Three is the ceiling even where five would fit. With 5 chips and room for 2, a limit of 3 is
    // refused and 2 is the answer; with no room at all the answer is 0.
    const Case cases[] = {{0, 3, 0}, {5, 5, 3}, {5, 2, 2}, {2, 3, 2}, {4, 0, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        std::vector<int> tried;
        // The callback plays the part of measuring a row: it is given a number of chips and says
        // whether they fit. Each number asked is kept, so the first one can be checked below.
        int shown = composer_note::inlineCount(c.chips, [&](int limit) {
            tried.push_back(limit);
            return limit <= c.room;
        });
        EXPECT_EQ(shown, c.shown) << c.chips << " chips, room for " << c.room;
        // With no chips the callback may never be asked, and front() on an empty vector is
        // undefined. Otherwise the first limit tried is the chip count capped at three.
        if (!tried.empty()) {
            EXPECT_EQ(tried.front(), std::min<int>(static_cast<int>(c.chips), 3));
        }
    }
}

TEST(ComposerNoteRules, PopoversStayEightPointsInsideTheCard) {
    // The arguments are the card's width, the popover's width and the wanted x, which is held
    // between 8 and card − popover − 8. In the last case the upper bound is 300 − 380 − 8 = −88,
    // below the lower one, and the lower bound has to win.
    EXPECT_EQ(composer_note::popoverX(400, 380, 300), 12) << "400 − 380 − 8";
    EXPECT_EQ(composer_note::popoverX(800, 380, 18), 18);
    EXPECT_EQ(composer_note::popoverX(800, 340, 2), 8);
    EXPECT_EQ(composer_note::popoverX(300, 380, 50), 8) << "a card narrower than the popover";
}

}  // namespace
}  // namespace vesk

/*
 * Feeds hand-written model answers to RouteDecision::parse and checks the decision that comes out,
 * along with the schema text itself. Most cases pass through the parsed helper, which holds the
 * offered ids and the fallback title fixed so that the answer text is the one thing that varies.
 * The tests go from answers that throw, through fields that are repaired one by one, to repairs of
 * the mode that depend on which ids survive. The text helpers for ids, sentences and titles are
 * checked directly at the end.
 */
#include "core/routing/route_decision.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vesk {
namespace {

// The repeated-candidates case names six distinct ids from this set and expects five back, so at
// least six must stay here for the cap to be seen.
const std::set<std::string> kValid{"/p/alpha", "/p/beta", "/p/gamma", "/p/delta", "/p/epsilon", "/p/zeta", "/p/eta"};

RouteDecision parsed(const std::string& text) { return RouteDecision::parse(text, kValid, "Fallback title"); }

TEST(RouteDecision, TheSchemaIsTheOneTextBothPassesSend) {
    // Pins the length in bytes, so an edit that adds or removes even one space of the schema fails
    // here.
    EXPECT_EQ(RouteDecision::kSchema.size(), 528u);
    auto schema = Json::parse(RouteDecision::kSchema);
    EXPECT_EQ(schema["required"].size(), 6u);
    EXPECT_EQ(schema["properties"]["mode"]["enum"], Json({"answer", "project", "clarify", "anywhere"}));
}

TEST(RouteDecision, TheSchemaCompilesStrictlyAndRefusesExtraKeys) {
    Json answer{{"mode", "project"}, {"project_id", "/p/alpha"}, {"confidence", 0.9},
                {"reason", "r"}, {"candidates", Json::array()}, {"title", "t"}};
    // Both variants differ from the good answer by one key, so a refusal can only come from the
    // added note or the absent title.
    Json extra = answer;
    extra["note"] = "x";
    Json missing = answer;
    missing.erase("title");
    auto check = testing::checkSchema(Json::parse(RouteDecision::kSchema), {answer, extra, missing});
    ASSERT_TRUE(check.compiles) << check.error;
    EXPECT_EQ(check.valid, (std::vector<bool>{true, false, false}));
    // The misspelt keyword must fail to compile. This shows that the checker is strict, which
    // gives the successful compile above its meaning.
    EXPECT_FALSE(testing::checkSchema(Json{{"type", "object"}, {"propertiez", Json::object()}}).compiles);
}

TEST(RouteDecision, UnusableAnswersThrowUnreadable) {
    // In the raw string, \n is a JSON escape, so that mode decodes to "project" followed by a
    // newline and is refused, although surrounding spaces and capitals are forgiven in the next
    // test. Two objects in one answer are refused too, rather than the first being taken.
    for (const char* text : {"no json here", "{}", R"({"mode":"route"})", R"({"confidence":1})",
                             R"({"mode":"project\n"})", R"(pre {"mode":"answer"} mid {"mode":"project"} post)",
                             R"({"mode":null})"}) {
        EXPECT_THROW(parsed(text), RoutingError) << text;
    }
    // EXPECT_THROW checks the type alone, so the error is caught here to compare its value and the
    // message people read.
    try {
        parsed("nothing");
    } catch (const RoutingError& error) {
        EXPECT_EQ(error, RoutingError::unreadable());
        EXPECT_EQ(error.message(), "Vesk could not read the routing answer. Try again, or choose a project.");
    }
}

TEST(RouteDecision, ReadsFieldsDefensively) {
    struct Case {
        const char* text;
        RouteDecision::Mode mode;
        double confidence;
        std::string reason;
        std::string title;
    };
    // Confidence is clamped to 0 through 1, so 1.7 gives 1 and -0.2 gives 0, while a boolean or a
    // quoted number counts as 0. A reason has its whitespace runs collapsed and gains a full stop
    // unless it already ends a sentence, as "Why not?" does. A title of nothing but quotes and
    // dots is empty after trimming, so the fallback replaces it.
    const Case cases[] = {
        {R"(Sure! {"mode":"  ANSWER ","confidence":0.4,"reason":"a page question","title":"Page"} Done.)",
         RouteDecision::Mode::answer, 0.4, "a page question.", "Page"},
        {R"({"mode":"answer","confidence":true})", RouteDecision::Mode::answer, 0, "", "Fallback title"},
        {R"({"mode":"answer","confidence":"0.9"})", RouteDecision::Mode::answer, 0, "", "Fallback title"},
        {R"({"mode":"answer","confidence":1.7,"reason":"Why not?"})", RouteDecision::Mode::answer, 1, "Why not?",
         "Fallback title"},
        {R"({"mode":"anywhere","confidence":-0.2,"reason":"a\n  note   to self","title":"“Weekly notes.”"})",
         RouteDecision::Mode::anywhere, 0, "a note to self.", "Weekly notes"},
        {R"({"mode":"answer","title":"\"...\""})", RouteDecision::Mode::answer, 0, "", "Fallback title"},
    };
    for (const auto& c : cases) {
        auto decision = parsed(c.text);
        EXPECT_EQ(decision.mode, c.mode) << c.text;
        EXPECT_DOUBLE_EQ(decision.confidence, c.confidence) << c.text;
        EXPECT_EQ(decision.reason, c.reason) << c.text;
        EXPECT_EQ(decision.title, c.title) << c.text;
        EXPECT_EQ(decision.projectID, std::nullopt) << c.text;
        EXPECT_TRUE(decision.candidates.empty()) << c.text;
    }
}

TEST(RouteDecision, KeepsOnlyOfferedIdsAndRepairsTheMode) {
    struct Case {
        const char* text;
        RouteDecision::Mode mode;
        std::optional<std::string> projectID;
        std::vector<std::string> candidates;
        std::string reason;
    };
    // A lone candidate is promoted to the project when the named project is unknown, or when
    // dropping an unusable entry left it alone. With beta and a made-up id, clarify becomes
    // project beta and takes beta's reason. With beta as the one entry given, clarify stands and
    // keeps "top.". A valid project_id under clarify moves to the front of the candidates, and
    // answer discards project and candidates alike.
    const Case cases[] = {
        {R"({"mode":"project","project_id":" /p/alpha/ ","reason":"x",
             "candidates":[{"project_id":"/p/alpha","reason":"same"},{"project_id":"/p/beta","reason":"b"}]})",
         RouteDecision::Mode::project, "/p/alpha", {"/p/beta"}, "x."},
        {R"({"mode":"project","project_id":"/p/nope","reason":"",
             "candidates":[{"project_id":"/p/beta","reason":"commit says so"}]})",
         RouteDecision::Mode::project, "/p/beta", {}, "commit says so."},
        {R"({"mode":"project","project_id":"/p/nope","candidates":[{"project_id":"/p/beta","reason":""},
             {"project_id":"/p/gamma","reason":""}]})",
         RouteDecision::Mode::clarify, std::nullopt, {"/p/beta", "/p/gamma"}, ""},
        {R"({"mode":"clarify","reason":"top","candidates":[{"project_id":"/p/beta","reason":"only one"},
             {"project_id":"/p/made-up","reason":"?"}]})",
         RouteDecision::Mode::project, "/p/beta", {}, "only one."},
        {R"({"mode":"clarify","reason":"top","candidates":[{"project_id":"/p/beta","reason":"only one"}]})",
         RouteDecision::Mode::clarify, std::nullopt, {"/p/beta"}, "top."},
        {R"({"mode":"clarify","project_id":"/p/alpha","reason":"top","candidates":[{"project_id":"/p/beta"}]})",
         RouteDecision::Mode::clarify, std::nullopt, {"/p/alpha", "/p/beta"}, "top."},
        {R"({"mode":"clarify","candidates":[{"project_id":"/p/beta"},{"project_id":"/p/beta"},{"project_id":"/p/alpha"},
             {"project_id":"/p/gamma"},{"project_id":"/p/delta"},{"project_id":"/p/epsilon"},{"project_id":"/p/zeta"}]})",
         RouteDecision::Mode::clarify, std::nullopt, {"/p/beta", "/p/alpha", "/p/gamma", "/p/delta", "/p/epsilon"}, ""},
        {R"({"mode":"answer","project_id":"/p/alpha","candidates":[{"project_id":"/p/beta"}]})",
         RouteDecision::Mode::answer, std::nullopt, {}, ""},
        {R"({"mode":"clarify","candidates":[{},{"project_id":"/p/beta"}]})", RouteDecision::Mode::project, "/p/beta",
         {}, ""},
    };
    for (const auto& c : cases) {
        auto decision = parsed(c.text);
        EXPECT_EQ(decision.mode, c.mode) << c.text;
        EXPECT_EQ(decision.projectID, c.projectID) << c.text;
        std::vector<std::string> ids;
        for (const auto& candidate : decision.candidates) ids.push_back(candidate.projectID);
        EXPECT_EQ(ids, c.candidates) << c.text;
        EXPECT_EQ(decision.reason, c.reason) << c.text;
    }
}

TEST(RouteDecision, CutsReasonsAndTitles) {
    // Fifty repeats of five bytes make exactly 250, well past the limit of 200.
    std::string words;
    while (words.size() < 250) words += "word ";
    // One valid candidate with nothing dropped stays under clarify, so its reason can still be
    // read from the list.
    auto decision = parsed(R"({"mode":"clarify","candidates":[{"project_id":"/p/beta","reason":")" + words + R"("}]})");
    ASSERT_EQ(decision.candidates.size(), 1u);
    const std::string& reason = decision.candidates[0].reason;
    EXPECT_TRUE(reason.ends_with("…")) << reason;
    // The limit counts characters but size() counts bytes. The ellipsis is one character of three
    // bytes, so 199 letters plus the ellipsis come to 202.
    EXPECT_LE(reason.size(), 200u + 2);

    // The root keeps its slash, since trimming it would leave no id at all.
    EXPECT_EQ(RouteDecision::normalizedID("/"), "/");
    EXPECT_EQ(RouteDecision::normalizedID(" /a/b// \n"), "/a/b");
    EXPECT_EQ(RouteDecision::sentence(std::string("Done…"), 300), "Done…");
    // The full stop sits inside the closing quote, so the quote has to go before the stop can be
    // trimmed.
    EXPECT_EQ(RouteDecision::conversationTitle(std::string("“Fix the build.”")), "Fix the build");
}

}  // namespace
}  // namespace vesk

/*
 * Checks the C++ wrappers around a web view's page scripts against real WebKit pages. Page owns a
 * view and turns asynchronous calls into blocking ones: it starts the call, runs the main loop
 * until the callback sets a flag, then hands back the result, so the tests read top to bottom.
 * Script results arrive as Json and are compared with values worked out from small HTML texts. The
 * highlighter tests add FakeOverlay, which records the boxes it is given instead of drawing them.
 * The kit is installed before the first load, and later kit calls count on that.
 */
#include <webkit/webkit.h>

#include "support/local_server.h"
#include "support/testing.h"
#include "web/page/bounded_script.h"
#include "web/page/page_highlighter.h"
#include "web/page/page_kit.h"
#include "web/page/script_values.h"
#include "web/page/web_configuration.h"
#include "web/runtime/page_scripts.h"

namespace vesk {
namespace {

using namespace web;

// A web view showing one HTML text, made the way tabs make theirs.
class Page {
public:
    // An empty html skips the load, so a test can make its own request the first one the view
    // sends.
    explicit Page(const std::string& html, const std::string& base = "http://localhost/") {
        manager_ = webkit_user_content_manager_new();
        WebKitSettings* settings = web_configuration::settings(WebViewRole::browsing);
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager_, "settings",
                                             settings, nullptr));
        // The view holds its own reference to the settings, so the one received here is given back
        // at once. The view itself starts with a floating reference, which the sink below turns
        // into one this object owns.
        g_object_unref(settings);
        g_object_ref_sink(view_);
        page_kit::install(manager_, [this] { ++scrolls; });
        if (!html.empty()) load(html, base);
    }
    ~Page() {
        // Both references taken in the constructor are released here, the view's before that of
        // the manager it uses.
        g_object_unref(view_);
        g_object_unref(manager_);
    }
    void load(const std::string& html, const std::string& base) {
        // Cleared before each load, or a second load would see the flag of the first and return
        // before its own document is there.
        finished_ = false;
        // The plus turns the lambda into a plain function pointer, as a GObject callback must be.
        // It can capture nothing, so the object travels as user data.
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED) static_cast<Page*>(self)->finished_ = true;
                         }),
                         this);
        webkit_web_view_load_html(view_, html.c_str(), base.c_str());
        EXPECT_TRUE(testing::runUntil([&] { return finished_; }, 30000));
        // Finds the handler by its user data. Without this each load would leave one more handler
        // on the view, holding a pointer to this object.
        g_signal_handlers_disconnect_by_data(view_, this);
    }
    WebKitWebView* view() const { return view_; }

    // Runs a script body with the kit at hand and waits for its value. A script error fails the
    // test, and a missing value becomes a null Json, so callers can test for null without an
    // optional.
    Json kit(const std::string& body, const Json& arguments = Json::object()) {
        bool done = false;
        Json result;
        page_kit::run(view_, body, arguments, [&](std::optional<Json> value, std::optional<std::string> error) {
            EXPECT_FALSE(error) << *error;
            result = value.value_or(Json());
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }, 10000));
        return result;
    }

    // The answer is an optional inside an optional. The outer one is empty when the limit passed
    // or the call was cancelled; the inner one is empty when the script ended without a value, by
    // throwing or by returning undefined.
    ScriptAnswer bounded(const std::string& body, double limit) {
        bool done = false;
        ScriptAnswer answer;
        bounded_script::call(view_, body, Json::object(), kScriptWorld, limit, [&](ScriptAnswer a) {
            answer = std::move(a);
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }, 10000));
        return answer;
    }

    int scrolls = 0;

private:
    WebKitUserContentManager* manager_;
    WebKitWebView* view_;
    bool finished_ = false;
};

// The text a kit range covers, and where it starts.
const char* kFoundText = "const hit = kit.find(quote); return hit ? {text: hit.range.toString(), start: hit.start, "
                         "inside: hit.range.startContainer.parentElement.id} : null;";

TEST(WebConfiguration, TheEnginesUserAgentCarriesVeskAndItsVersion) {
    const std::string& agent = web_configuration::userAgent();
    EXPECT_NE(agent.find("AppleWebKit/"), std::string::npos) << agent;
    EXPECT_NE(agent.find(std::string("Vesk/") + VESK_VERSION), std::string::npos) << agent;
    EXPECT_EQ(agent.find("Macintosh"), std::string::npos) << agent;

    testing::LocalServer server;
    server.route("/", testing::ServerResponse{200, "text/html", "<title>ua</title>"});
    Page page("");
    webkit_web_view_load_uri(page.view(), server.url("/").c_str());
    // Waits for the request and not for the end of the load, since the header under test has
    // reached the server by then.
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/") == 1; }, 30000));
    EXPECT_EQ(server.requests("/")[0].headers["user-agent"], agent);

    // The caller owns the settings it gets and must release them, as Page does for the browsing
    // role.
    WebKitSettings* agentSettings = web_configuration::settings(WebViewRole::agent);
    EXPECT_FALSE(webkit_settings_get_enable_developer_extras(agentSettings));
    EXPECT_TRUE(webkit_settings_get_media_playback_requires_user_gesture(agentSettings));
    g_object_unref(agentSettings);
}

TEST(BoundedScript, TheAnswerOrTheLimitDecidesOnce) {
    Page page("<p>hi</p>");
    auto answered = page.bounded("return 6 * 7;", 5);
    ASSERT_TRUE(answered && *answered);
    EXPECT_EQ(**answered, 42);

    // This promise never settles, so nothing but the limit of 0.2 can end the call.
    auto silent = page.bounded("return await new Promise(() => {});", 0.2);
    EXPECT_FALSE(silent);

    // A throw counts as an answer: the outer optional is set and the inner one empty, which tells
    // it apart from a script that ran out of time.
    auto thrown = page.bounded("throw new Error('no');", 5);
    ASSERT_TRUE(thrown);
    EXPECT_FALSE(*thrown);

    auto nothing = page.bounded("return undefined;", 5);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);

    // A limit of 0 does not mean unlimited. The script would answer 1 after 300 ms, yet the call
    // has given up by then.
    EXPECT_FALSE(page.bounded("return await new Promise((r) => setTimeout(() => r(1), 300));", 0));

    // Cancelling decides at once; a late answer changes nothing.
    int calls = 0;
    // Starts with a value, so that the empty answer checked at the end can only have come from the
    // callback.
    ScriptAnswer cancelled = std::optional<Json>(Json(1));
    auto reply = bounded_script::call(page.view(), "return await new Promise((r) => setTimeout(() => r(2), 50));",
                                      Json::object(), kScriptWorld, 5, [&](ScriptAnswer a) {
                                          cancelled = a;
                                          ++calls;
                                      });
    reply->cancel();
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cancelled);
}

TEST(ScriptValues, CutTextNeverYieldsInvalidUTF8) {
    Page page("<p>x</p>");
    // An emoji cut after its first UTF-16 unit leaves a lone surrogate.
    auto answer = page.bounded("return {text: 'ab\\u{1F600}'.slice(0, 3), pair: '\\u{1F600}', low: '\\uDE00x'};", 5);
    ASSERT_TRUE(answer && *answer);
    // The slice keeps 'a', 'b' and the high half of the pair. That half has no UTF-8 form of its
    // own, so U+FFFD, the bytes EF BF BD, stands in its place. The whole pair below keeps its four
    // bytes.
    EXPECT_EQ(json::string(**answer, "text"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(json::string(**answer, "pair"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(json::string(**answer, "low"), "\xEF\xBF\xBDx");
    // ED A0 80 is a surrogate written as three bytes, which UTF-8 forbids. The three bytes
    // together become one replacement character, not three.
    EXPECT_EQ(validUTF8("a\xED\xA0\x80z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(validUTF8("ok \xC3\xA9"), "ok \xC3\xA9");
}

TEST(PageKit, AQuoteThatOccursTwiceIsFoundByItsSurroundings) {
    Page page(R"(<body>
        <p id="first">Before the river the bridge stands tall.</p>
        <p id="second">After the storm the bridge stands tall again.</p>
        <textarea>the bridge stands tall</textarea>
        <script>var s = "the bridge stands tall";</script>
        </body>)");
    struct Case {
        Json quote;
        std::string inside;
    };
    // Surroundings are written without spaces: "tallagain" matches "tall again". With no
    // surroundings the first match wins. Positions skip white space too, so the quote starts at 14
    // in the first paragraph and at 47 in the second, and a start of 60 lies closer to the second.
    const std::vector<Case> cases{
        {{{"exact", "the bridge stands"}, {"prefix", "storm"}, {"suffix", "tallagain"}, {"caseInsensitive", false}}, "second"},
        {{{"exact", "the bridge stands"}, {"prefix", "theriver"}, {"suffix", "tall."}, {"caseInsensitive", false}}, "first"},
        {{{"exact", "the bridge stands"}, {"prefix", ""}, {"suffix", ""}, {"caseInsensitive", false}}, "first"},
        {{{"exact", "the bridge stands"}, {"prefix", ""}, {"suffix", ""}, {"start", 60}, {"caseInsensitive", false}}, "second"},
        {{{"exact", "THE BRIDGE"}, {"prefix", "STORM"}, {"suffix", ""}, {"caseInsensitive", true}}, "second"},
    };
    for (const auto& c : cases) {
        auto found = page.kit(kFoundText, {{"quote", c.quote}});
        ASSERT_TRUE(found.is_object()) << c.quote.dump();
        EXPECT_EQ(json::string(found, "inside"), c.inside) << c.quote.dump();
        // The range yields the page's own spelling. The ten letters of "THE BRIDGE" therefore come
        // back in lower case.
        EXPECT_EQ(json::string(found, "text"), json::string(c.quote, "exact").size() == 10 ? "the bridge" : "the bridge stands")
            << c.quote.dump();
    }
    // A quote of nothing but white space finds nothing, and the text of a script element is not
    // searched.
    EXPECT_TRUE(page.kit(kFoundText, {{"quote", {{"exact", "  \n "}}}}).is_null());
    EXPECT_TRUE(page.kit(kFoundText, {{"quote", {{"exact", "var s"}}}}).is_null());
}

TEST(PageKit, QuotesSpanElementsAndDescribeTheSelection) {
    Page page("<div><p id=a>alpha <b>beta</b></p>\n\n<p id=b>gamma delta</p></div>");
    // One space in the quote matches the two line breaks between the paragraphs, while the range
    // keeps the page's white space as it is.
    auto found = page.kit(kFoundText, {{"quote", {{"exact", "beta gamma"}}}});
    ASSERT_TRUE(found.is_object());
    EXPECT_EQ(json::string(found, "text"), "beta\n\ngamma");

    auto described = page.kit(R"(
        const range = document.createRange();
        range.setStart(document.querySelector('b').firstChild, 1);
        range.setEnd(document.getElementById('b').firstChild, 5);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        return kit.selection();)");
    auto quote = TextQuote::fromScript(described);
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->exact, "eta\n\ngamma");
    // The prefix drops the space of "alpha b". The offsets count the same way: "alphab" is 6 long,
    // so the passage starts at 6, and "eta" with "gamma" adds 8, which ends it at 14.
    EXPECT_EQ(quote->prefix, "alphab");
    EXPECT_EQ(quote->suffix, "delta");
    EXPECT_EQ(quote->start, 6);
    EXPECT_EQ(quote->end, 14);
    // The description finds its own passage again.
    auto again = page.kit(kFoundText, {{"quote", quote->argument()}});
    EXPECT_EQ(json::string(again, "text"), "eta\n\ngamma");

    EXPECT_TRUE(page.kit("getSelection().removeAllRanges(); return kit.selection();").is_null());
}

TEST(PageKit, HighlightsReportFoundAndMissingQuotes) {
    Page page("<p>one two three</p><p>four five</p>");
    auto answer = page.kit("return kit.highlight('fresh', 'background-color: red;', quotes, false);",
                           {{"quotes", Json::array({{{"exact", "two"}}, {{"exact", "absent"}}, {{"exact", "five"}}})}});
    // Both lists hold indexes into the quotes passed in, not texts: "two" is 0, "absent" 1 and
    // "five" 2.
    EXPECT_EQ(answer["found"], Json::array({0, 2}));
    EXPECT_EQ(answer["missing"], Json::array({1}));
    EXPECT_EQ(json::string(answer, "mode"), "highlight");

    // A last argument of true asks for rectangles to draw outside the page, four numbers each, in
    // place of a highlight in the page.
    auto overlay = page.kit("return kit.highlight('kept', '', quotes, true);", {{"quotes", Json::array({{{"exact", "four"}}})}});
    EXPECT_EQ(json::string(overlay, "mode"), "overlay");
    ASSERT_EQ(overlay["rects"].size(), 1u);
    EXPECT_EQ(overlay["rects"][0].size(), 4u);
    // Clearing tells whether there was something under that name; an unknown name is answered with
    // false and no error.
    EXPECT_EQ(page.kit("return [kit.clear('kept'), kit.clear('never')];"), Json::array({true, false}));
    // The kit lives with the document: a second run shares its names.
    EXPECT_EQ(page.kit("return kit.nameOf('fresh');"), page.kit("return kit.nameOf('fresh');"));
}

TEST(TextQuote, StoredFormRequiresItsKeys) {
    TextQuote quote{"a b", "x", "y", 3, 5, true};
    Json stored = quote;
    EXPECT_EQ(stored.get<TextQuote>(), quote);
    Json partial = {{"exact", "a"}, {"prefix", ""}, {"suffix", ""}, {"caseInsensitive", false}};
    // The offsets may be missing from the stored form, but a missing suffix throws. A script's
    // answer is treated more gently: an unusable one gives an empty optional.
    EXPECT_FALSE(partial.get<TextQuote>().start);
    partial.erase("suffix");
    EXPECT_THROW(partial.get<TextQuote>(), Json::exception);
    EXPECT_FALSE(TextQuote::fromScript(Json{{"exact", ""}}));
}

class FakeOverlay : public PageOverlay {
public:
    void setBoxes(const std::string& group, std::vector<OverlayBox> boxes, bool) override {
        // Compares before storing, so handing over the same boxes again does not count as a
        // redraw. An unknown group starts empty, so setting it to no boxes is not counted either.
        if (groups[group] != boxes) ++redraws;
        groups[group] = std::move(boxes);
    }
    std::map<std::string, std::vector<OverlayBox>> groups;
    int redraws = 0;
};

// Highlights and waits for the outcome. Without an answer the result keeps its default values.
PageHighlighter::Result run(PageHighlighter& highlighter, const std::vector<TextQuote>& quotes, HighlightPurpose purpose,
                            const HighlightStyle& style) {
    bool done = false;
    PageHighlighter::Result result;
    highlighter.highlight(quotes, purpose, style, [&](auto answer, auto error) {
        EXPECT_FALSE(error);
        if (answer) result = *answer;
        done = true;
    });
    EXPECT_TRUE(testing::runUntil([&] { return done; }, 10000));
    return result;
}

TEST(PageHighlighter, StylesWriteTheirDeclarations) {
    HighlightStyle yellow{RGBA{1, 0.84, 0.04, 0.35}, std::nullopt, 0, 0};
    // Colour parts run from 0 to 1 and are written from 0 to 255, rounded: 0.84 gives 214.2 and so
    // 214, 0.04 gives 10. The opacity stays as it is.
    EXPECT_EQ(yellow.css(), "background-color: rgba(255, 214, 10, 0.35);");
    // Lengths keep at most three decimals and no trailing zeros.
    const std::vector<std::pair<double, std::string>> thicknesses{{2, "2px"}, {1.25, "1.25px"}, {0.3333, "0.333px"}};
    for (const auto& [thickness, text] : thicknesses) {
        HighlightStyle line{std::nullopt, RGBA{0, 0, 1, 1}, thickness, 2};
        EXPECT_EQ(line.css(), "text-decoration-line: underline; text-decoration-color: rgba(0, 0, 255, 1); "
                              "text-decoration-thickness: " + text + "; text-underline-offset: 2px;");
    }
    EXPECT_EQ(HighlightStyle{}.css(), "");
}

TEST(PageHighlighter, KeptPassagesAreDrawnAsNumberedOverlayBoxes) {
    Page page("<p>alpha beta</p><p>gamma delta</p>");
    FakeOverlay overlay;
    auto highlighter = std::make_shared<PageHighlighter>(page.view(), [&](bool) { return &overlay; });
    TextQuote beta{"beta", "", "", std::nullopt, std::nullopt, false};
    TextQuote delta{"delta", "", "", std::nullopt, std::nullopt, false};
    TextQuote absent{"omega", "", "", std::nullopt, std::nullopt, false};

    auto kept = run(*highlighter, {beta, absent, delta}, HighlightPurpose::kept, HighlightStyle{});
    EXPECT_TRUE(kept.overlay);
    EXPECT_EQ(kept.found, (std::vector<int>{0, 2}));
    EXPECT_EQ(kept.missing, (std::vector<int>{1}));
    ASSERT_EQ(overlay.groups["kept"].size(), 2u);
    // Boxes are numbered by themselves, not by quote: "delta" is quote 2, but its box is kept-1
    // because "omega" has none.
    EXPECT_EQ(overlay.groups["kept"][0].id, "kept-0");
    EXPECT_EQ(overlay.groups["kept"][1].id, "kept-1");
    // A style without colours still gets a visible fill, black at a tenth of full opacity.
    EXPECT_EQ(overlay.groups["kept"][0].fill, (RGBA{0, 0, 0, 0.1}));
    EXPECT_LT(overlay.groups["kept"][0].y, overlay.groups["kept"][1].y);

    // Unchanged rectangles cost no redraw; a new document forgets the boxes.
    int redraws = overlay.redraws;
    bool refreshed = false;
    highlighter->refreshOverlay([&] { refreshed = true; });
    ASSERT_TRUE(testing::runUntil([&] { return refreshed; }));
    EXPECT_EQ(overlay.redraws, redraws);
    highlighter->documentChanged();
    EXPECT_TRUE(overlay.groups["kept"].empty());
    EXPECT_FALSE(highlighter->drawsOverlay(HighlightPurpose::kept));
}

TEST(PageHighlighter, RegistryPaintingRemovesAnEarlierOverlayOfItsPurpose) {
    Page page("<p>alpha beta</p>");
    FakeOverlay overlay;
    auto highlighter = std::make_shared<PageHighlighter>(page.view(), [&](bool) { return &overlay; });
    overlay.groups["fresh"] = {OverlayBox{"fresh-0", "fresh"}};
    // The argument object is empty, so paint itself must supply name and css to the script. Asking
    // for overlay mode with no ranges is enough to mark this purpose as drawn by the overlay.
    highlighter->paint("return kit.paint(name, css, [], {found: [], missing: []}, true);", Json::object(),
                       HighlightPurpose::fresh, HighlightStyle{}, false, [](auto, auto) {});
    ASSERT_TRUE(testing::runUntil([&] { return highlighter->drawsOverlay(HighlightPurpose::fresh); }));
    auto fresh = run(*highlighter, {TextQuote{"alpha", "", "", std::nullopt, std::nullopt, false}}, HighlightPurpose::fresh,
                     HighlightStyle{RGBA{1, 1, 0, 0.5}, std::nullopt, 0, 0});
    EXPECT_FALSE(fresh.overlay);
    EXPECT_TRUE(overlay.groups["fresh"].empty());

    // Starts as true, so the false expected below has to come from the callback. One passage is
    // highlighted, which leaves index 5 with nothing to reveal.
    bool revealed = true;
    bool answered = false;
    highlighter->reveal(HighlightPurpose::fresh, 5, [&](bool ok) {
        revealed = ok;
        answered = true;
    });
    ASSERT_TRUE(testing::runUntil([&] { return answered; }));
    EXPECT_FALSE(revealed);
}

}  // namespace
}  // namespace vesk

/*
 * Runs the pointing kit inside real WebKit views and checks what it reports about elements, their
 * sources and their pixels. Page is the shared fixture: it loads markup or an address into a
 * window, then wraps the callback-based calls of WebPointPage so that the main loop turns until
 * the answer arrives. The tests set those answers beside fixed values, the engine's own
 * accessibility tree, a served React application and a scratch git repository. They need a
 * display, and the loop must keep turning because the view answers through it.
 */
#include <future>
#include <map>
#include <regex>

#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "web/pointing/accessible_tree.h"
#include "core/pointing/source.h"
#include "support/local_server.h"
#include "support/web_testing.h"
#include "support/testing.h"
#include "web/page/web_configuration.h"
#include "web/pointing/web_point_page.h"

namespace vesk {
namespace {

using namespace web;

// The boxes used for hit tests and crops are placed absolutely with fixed sizes, so expected
// rectangles can be computed: #buy sits at 100,100 with margins of 8 and 16, which puts its border
// box at 116,108. Moving or resizing one changes the expectations further down.
const char* kShop = R"html(<!doctype html><html><body style="margin:0">
<button id="buy" style="position:absolute;left:100px;top:100px;width:120px;height:32px;margin:8px 16px;padding:4px;border-radius:6px">Buy</button>
<button aria-label="  " style="position:absolute;left:300px;top:100px">Visible words</button>
<label for="pw">Your password</label><input id="pw" type="password" style="position:absolute;left:100px;top:200px">
<div data-testid="card" role="button" aria-label="Card" style="position:absolute;left:100px;top:300px;width:23.924999px;height:40px">x</div>
<nav><ul><li><a href="/a">First</a></li><li><a href="/b" class="second more">Second</a></li></ul></nav>
<section><p><span style="display:inline-block;width:100px;height:40px;position:absolute;left:500px;top:400px" aria-label="XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX" role="note">long</span></p></section>
<div id="wide" style="position:absolute;left:10px;top:500px;width:900px;height:60px;background:#36c"></div>
<div id="box" style="position:absolute;left:300px;top:600px;width:100px;height:40px;background:#c33"></div>
</body></html>)html";

// Owns the window, which in turn owns the view; view_ is a borrowed pointer that is valid until
// the destructor destroys the window. The helpers block by turning the main loop, and they record
// a test failure when an answer does not come in time.
class Page {
public:
    // A page of `html`, or the page at `address` when one is given.
    explicit Page(const std::string& html, const std::string& address = "") {
        window_ = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(window_, 1280, 800);
        WebKitSettings* settings = web_configuration::settings(WebViewRole::browsing);
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
        // The view took its own reference when the property was set, so the local one is dropped
        // here.
        g_object_unref(settings);
        gtk_window_set_child(window_, GTK_WIDGET(view_));
        gtk_window_present(window_);
        // The plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
        // can cast. The flag's address travels as user data, so finished_ has to stay in place
        // while the handler is connected.
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(self) = true;
                         }),
                         &finished_);
        if (address.empty()) webkit_web_view_load_html(view_, html.c_str(), "http://localhost:5173/shop?q=1");
        else webkit_web_view_load_uri(view_, address.c_str());
        // Loading may finish before the window has its size. The tests point as far right as x =
        // 1200, so the width is awaited along with the load.
        EXPECT_TRUE(testing::runUntil([&] { return finished_ && gtk_widget_get_width(GTK_WIDGET(view_)) > 1000; }, 30000));
        // Later loads must not write through the pointer to finished_.
        g_signal_handlers_disconnect_by_data(view_, &finished_);
        highlighter = std::make_shared<PageHighlighter>(view_, [](bool) -> PageOverlay* { return nullptr; });
        page = std::make_unique<WebPointPage>(view_, highlighter);
    }
    ~Page() {
        // The point page works on the view, so it goes before the window takes the view down.
        page.reset();
        gtk_window_destroy(window_);
    }
    Json kit(const std::string& body, const Json& arguments = Json::object()) {
        // Two layers keep two cases apart: the outer one says that the callback ran, the inner one
        // whether it brought a value. Both a timeout and an empty answer come back as a null Json,
        // but only the timeout fails the test here.
        std::optional<std::optional<Json>> answer;
        page->runKit(body, arguments, [&](std::optional<Json> value) { answer = value; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
        return answer && *answer ? **answer : Json();
    }
    Json facts(const std::string& selector) {
        return kit("return point.facts(document.querySelector(sel));", Json{{"sel", selector}});
    }
    Json probe(const std::string& selector) {
        // probeSource takes a path, not an element, so the kit first works out the path of what
        // the selector finds. A probe therefore tests the path's round trip as well.
        std::string path = kit("return point.path(document.querySelector(sel));", Json{{"sel", selector}});
        std::optional<PointPage::ProbeAnswer> answer;
        page->probeSource(path, 2.0, [&](PointPage::ProbeAnswer a) { answer = a; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_FALSE(answer->timedOut);
        return answer->value;
    }
    void run(const std::string& script) {
        bool done = false;
        // The null world name selects the page's own script world, so properties set here sit
        // where a page's framework would put them. done tells that the script ended, not that it
        // succeeded.
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
    }
    // The page is a parameter so that a WebPointPage built without a highlighter can be measured
    // through the same wait.
    std::optional<double> luminance(PointPage& from) {
        std::optional<std::optional<double>> answer;
        from.backgroundLuminance([&](std::optional<double> value) { answer = value; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
        return answer ? *answer : std::nullopt;
    }
    WebKitWebView* view() const { return view_; }
    std::shared_ptr<PageHighlighter> highlighter;
    std::unique_ptr<WebPointPage> page;

private:
    GtkWindow* window_;
    WebKitWebView* view_;
    bool finished_ = false;
};

// styles is a list of name and value pairs. A missing name gives a question mark, which makes the
// expectation fail with a readable value.
std::string styleOf(const Json& facts, const std::string& name) {
    for (const auto& pair : facts["styles"])
        if (pair[0] == name) return pair[1];
    return "?";
}

TEST(PointKit, DescribesElementsAsTheTablesSay) {
    Page shop(kShop);
    Json at = shop.kit("return point.at(x, y);", Json{{"x", 150}, {"y", 120}});
    EXPECT_EQ(at["label"], "button#buy");
    EXPECT_EQ(at["role"], "button");
    // nth-of-type counts only siblings with the same tag, so this is 1 for the first button
    // whatever other elements surround it.
    EXPECT_EQ(at["path"], ":root > body:nth-of-type(1) > button:nth-of-type(1)");
    EXPECT_EQ(at["rect"], Json::parse("[116,108,120,32]"));  // margin 8 16
    EXPECT_EQ(at["radius"], 6);
    // The body is only as tall as its in-flow content, so this point lies below it, on the root
    // element; the kit still answers with body.
    EXPECT_EQ(shop.kit("return point.at(x, y);", Json{{"x", 1200}, {"y", 780}})["tag"], "body");
    // A point outside the viewport has no element under it, hence null.
    EXPECT_TRUE(shop.kit("return point.at(x, y);", Json{{"x", -50}, {"y", 10}}).is_null());
    EXPECT_EQ(shop.kit("return point.move('parent');")["tag"], "body");  // the root is never chosen

    Json buy = shop.facts("#buy");
    EXPECT_EQ(buy["name"], "Buy");
    EXPECT_EQ(buy["locator"], "getByRole('button', { name: 'Buy' })");
    EXPECT_EQ(buy["url"], "http://localhost:5173/shop?q=1");
    EXPECT_EQ(styleOf(buy, "margin"), "8px 16px");
    EXPECT_EQ(styleOf(buy, "padding"), "4px");
    EXPECT_EQ(buy["styles"].size(), 14u);
    // An aria-label of spaces alone counts as none, so the name falls back to the button's text.
    EXPECT_EQ(shop.facts("button[aria-label]")["name"], "Visible words");
    Json card = shop.facts("[data-testid]");
    EXPECT_EQ(card["locator"], "getByTestId('card')");
    // Sizes are given with two decimals: 23.924999px is reported as 23.92px.
    EXPECT_EQ(styleOf(card, "width"), "23.92px");
    Json link = shop.facts("a.second");
    // With no id to use, the label takes the first of the link's two classes.
    EXPECT_EQ(link["label"], "a.second");
    EXPECT_EQ(link["role"], "link");
    Json note = shop.facts("span[role=note]");
    // The span has a role and a name, but the name is very long, and the expected locator is a CSS
    // path that starts at the section rather than at the root.
    EXPECT_EQ(note["locator"], "locator('section:nth-of-type(1) > p:nth-of-type(1) > span:nth-of-type(1)')");

    // The value is set by script rather than written in the markup, and the search through the
    // dump below covers the whole answer, so it would show up in any field.
    shop.run("document.getElementById('pw').value = 'hunter2-typed';");
    Json password = shop.facts("#pw");
    EXPECT_EQ(password["name"], "Your password");
    EXPECT_EQ(password["role"], "textbox");
    EXPECT_EQ(password["text"], "");
    EXPECT_EQ(password.dump().find("hunter2"), std::string::npos);

    // Every locator and path finds exactly the element.
    for (const char* selector : {"#buy", "#pw", "a.second", "span[role=note]", "[data-testid]"}) {
        Json facts = shop.facts(selector);
        // The path must match once and also hit the element that the test's own selector finds; a
        // unique match on a neighbour would not do.
        EXPECT_EQ(shop.kit("return document.querySelectorAll(p).length === 1 && document.querySelector(p) === "
                           "document.querySelector(s);",
                           Json{{"p", facts["path"]}, {"s", selector}}),
                  true)
            << selector;
    }
}

// Elements whose role and accessible name the kit works out as the engine does.
struct Named {
    const char* html;
    const char* id;
    const char* role;
};
// The rows are joined into one body, in order. A row with empty markup checks an element that an
// earlier row already brought: items and one sit inside the menu row. Ids must be unique because
// the tree is looked up by id, and an element located by role needs an engine role and name that
// no other node shares. The header and footer must stay directly in the body, since inside an
// article, say, they lose the banner and contentinfo roles.
const Named kNamed[] = {
    {R"(<button id="buy">Buy</button>)", "buy", "button"},
    {R"(<button id="blank" aria-label="  ">Visible words</button>)", "blank", "button"},
    {R"(<label for="pw">Your password</label><input id="pw" type="password">)", "pw", "textbox"},
    {R"(<span id="hint">Delivery date</span><input id="when" aria-labelledby="hint">)", "when", "textbox"},
    {R"(<textarea id="gift" title="Gift note"></textarea>)", "gift", "textbox"},
    {R"(<input id="find" type="search" placeholder="Find a product">)", "find", "searchbox"},
    {R"(<input id="send" type="submit">)", "send", "button"},
    {R"(<input id="add" type="button" value="Add to cart">)", "add", "button"},
    {R"(<label><input id="agree" type="checkbox"> Agree to terms</label>)", "agree", "checkbox"},
    {R"(<input id="express" type="radio" aria-label="Express">)", "express", "radio"},
    {R"(<input id="volume" type="range" aria-label="Volume">)", "volume", "slider"},
    {R"(<input id="qty" type="number" aria-label="Quantity">)", "qty", "spinbutton"},
    {R"(<select id="size" aria-label="Size"><option>S</option></select>)", "size", "combobox"},
    {R"(<a id="first" href="/a">First link</a>)", "first", "link"},
    {R"(<h2 id="title">Fresh today</h2>)", "title", "heading"},
    {R"(<img id="logo" alt="Shop logo" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">)", "logo", "img"},
    {R"(<div id="reviews" role="tab">Reviews</div>)", "reviews", "tab"},
    {R"(<div id="card" role="button" aria-label="Card" data-testid="card">x</div>)", "card", "button"},
    {R"(<nav id="menu" aria-label="Main menu"><ul id="items"><li id="one">One</li></ul></nav>)", "menu", "navigation"},
    {"", "items", "list"},
    {"", "one", "listitem"},
    {R"(<progress id="done" aria-label="Done so far"></progress>)", "done", "progressbar"},
    {R"(<header id="top" aria-label="Top">t</header><footer id="end" aria-label="End">e</footer>)", "top", "banner"},
    {"", "end", "contentinfo"},
    {R"(<main id="content" aria-label="Content">m</main><aside id="side" aria-label="Side">s</aside>)", "content", "main"},
    {"", "side", "complementary"},
    {R"(<article id="story" aria-label="Story">a</article><form id="order" aria-label="Order"></form>)", "story", "article"},
    {"", "order", "form"},
};

// Where the engine's computed role differs from the kit's: ARIA 1.3 spells "img" "image", and
// WebKit exposes a one-line select as a pop-up button and a number field as a text box.
std::string engineRole(const std::string& role) {
    // Translation runs one way, from kit to engine, and a role not listed passes through. Two kit
    // roles can meet in one engine role: the Size select is a combobox to the kit and is compared
    // as a button.
    static const std::map<std::string, std::string> differs = {{"img", "image"}, {"combobox", "button"}, {"spinbutton", "textbox"}};
    auto found = differs.find(role);
    return found == differs.end() ? role : found->second;
}

// Drops the backslash of each escape and keeps the character behind it, so it\'s becomes it's.
std::string unquoted(const std::string& quoted) { return std::regex_replace(quoted, std::regex(R"(\\(.))"), "$1"); }

TEST(PointKit, RolesAndNamesAgreeWithTheEnginesAccessibilityTree) {
    // Other suites' pages share the bus: this one is told apart by its title.
    std::string title = "Named elements " + std::to_string(getpid());
    std::string html = "<!doctype html><html><head><title>" + title + "</title></head><body>";
    for (const Named& each : kNamed) html += each.html;
    Page page(html + "</body></html>");

    // The engine builds its tree when it is first asked; read it until every element is there.
    std::map<std::string, testing::AccessibleNode> byID;
    std::vector<testing::AccessibleNode> nodes;
    std::string error;
    bool complete = testing::runUntil([&] {
        // The bus calls block, and the page needs this thread's loop while it is being read, so
        // the reading happens on a worker thread and the inner runUntil keeps the loop turning.
        // Calling get at once would stall it. The worker writes error, which is looked at only
        // after get has returned.
        auto reading = std::async(std::launch::async, [&] { return testing::webAccessibles(title, error); });
        testing::runUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
        auto read = reading.get();
        // Returning true ends the wait when the bus cannot be reached. complete is then true as
        // well, which is why error is asserted first.
        if (!read) return true;
        nodes = *read;
        // Entries found in earlier rounds stay in byID, while nodes holds the latest reading
        // alone.
        for (const auto& node : nodes)
            if (!node.id.empty()) byID[node.id] = node;
        return std::all_of(std::begin(kNamed), std::end(kNamed), [&](const Named& each) { return byID.count(each.id); });
    }, 30000);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(complete) << "the tree has " << nodes.size() << " nodes";

    for (const Named& each : kNamed) {
        SCOPED_TRACE(each.id);
        Json facts = page.facts(std::string("#") + each.id);
        ASSERT_TRUE(facts.is_object());
        // The assertion on complete guarantees that the id is present, so the subscript does not
        // add an empty node.
        const auto& node = byID[each.id];
        EXPECT_EQ(facts["role"], each.role);
        EXPECT_EQ(engineRole(facts["role"]), node.role);
        EXPECT_EQ(facts["name"], node.name);

        // The locator finds this element alone: a role and name in the tree, else in the document.
        std::string locator = facts["locator"];
        // Matches one single-quoted argument, with backslash escapes allowed inside. The inner
        // group does not capture, so each use adds exactly one numbered group: below, the role is
        // match 1 and the name match 2.
        static const std::string quoted = R"('((?:[^'\\]|\\.)*)')";
        std::smatch match;
        if (std::regex_match(locator, match, std::regex("getByRole\\(" + quoted + ", \\{ name: " + quoted + " \\}\\)"))) {
            // The count covers the document's nodes with or without an id, because any second node
            // with this role and name would make the locator ambiguous.
            auto same = std::count_if(nodes.begin(), nodes.end(), [&](const testing::AccessibleNode& other) {
                return other.role == engineRole(unquoted(match[1])) && other.name == unquoted(match[2]);
            });
            EXPECT_EQ(same, 1) << locator;
            continue;
        }
        // finds stays empty when the locator has neither remaining form, and the assertion below
        // reports that. The successful regex_match leaves the argument in match[1], which points
        // into locator, so that string must live on unchanged.
        std::string finds;
        if (std::regex_match(locator, match, std::regex("getByTestId\\(" + quoted + "\\)")))
            finds = "document.querySelectorAll(`[data-testid=\"${CSS.escape(arg)}\"]`)";
        else if (std::regex_match(locator, match, std::regex("locator\\(" + quoted + "\\)")))
            finds = "document.querySelectorAll(arg)";
        ASSERT_FALSE(finds.empty()) << locator;
        EXPECT_EQ(page.kit("const found = " + finds + "; return found.length === 1 && found[0].id === id;",
                           Json{{"arg", unquoted(match[1])}, {"id", each.id}}),
                  true)
            << locator;
    }
}

// React 19 keeps no source on its fibers: the probe names the component, which git grep finds.
TEST(SourceProbe, NamesAReact19ComponentForGitGrep) {
    // Declared before the page, so the server is still there when the page is torn down; the
    // routes have to be in place before the page loads.
    testing::LocalServer server;
    for (auto [path, file, type] : {std::tuple{"/", "index.html", "text/html; charset=utf-8"},
                                    std::tuple{"/react.min.js", "react.min.js", "text/javascript"},
                                    std::tuple{"/app.js", "app.js", "text/javascript"}}) {
        server.route(path, {200, type, testing::readFile(testing::fixture(std::string("pointing/react19/") + file))});
    }
    Page shelf("", server.url("/"));
    // The load can finish before the application has rendered, so the button is polled for.
    ASSERT_TRUE(testing::runUntil([&] { return shelf.kit("return document.getElementById('buy') !== null;") == true; }, 20000));
    // React's own properties live in the page's world.
    EXPECT_EQ(testing::evaluate(shelf.view(), R"((() => {
        const el = document.getElementById('buy');
        const fiber = el[Object.keys(el).find((k) => k.startsWith('__reactFiber$'))];
        return fiber !== undefined && fiber._debugOwner != null && !('_debugSource' in fiber);
      })())"),
              "true")
        << "a React 19 development build";

    Json answer = shelf.probe("#buy");
    EXPECT_EQ(answer, Json::parse(R"({"component":"BuyButton","fileName":null,"line":null,"column":null,"method":null})"));
    // The heading names a different component from the button, which shows that the answer depends
    // on the element and not on the page as a whole.
    EXPECT_EQ(shelf.probe("h2")["component"], "Shelf");

    auto result = SourceProbeResult::fromScript(answer);
    ASSERT_TRUE(result && result->component);
    testing::TempFolder project;
    std::filesystem::create_directories(project / "src");
    std::filesystem::copy_file(testing::fixture("pointing/react19/app.js"), project / "src/app.js");
    auto git = GitTool::shared();
    ASSERT_TRUE(git) << "git is needed";
    ASSERT_TRUE(git->run({"init", "-q"}, project.path().string(), 10));
    // git grep searches tracked files, so adding the file is enough and no commit is needed.
    ASSERT_TRUE(git->run({"add", "-A"}, project.path().string(), 10));
    EXPECT_EQ(ComponentLookup::find(*result->component, project.path(), git),
              (std::vector<SourceRef>{{"src/app.js", 4, std::nullopt, "BuyButton", SourceRef::Method::gitGrep}}));
}

TEST(PointKit, ArrowsWalkTheTree) {
    Page shop(kShop);
    // A move starts from the element chosen before it, so these calls depend on their order.
    shop.kit("return point.at(x, y);", Json{{"x", 150}, {"y", 120}});
    // The second button has neither id nor class, so its label is the bare tag.
    EXPECT_EQ(shop.kit("return point.move('next');")["label"], "button");
    EXPECT_EQ(shop.kit("return point.move('previous');")["label"], "button#buy");
    EXPECT_EQ(shop.kit("return point.move('child');")["label"], "button#buy");  // no element children
}

TEST(SourceProbe, ReadsFrameworkMetadata) {
    Page page(R"(<div id="app"><i id="react">r</i><i id="owner">o</i><i id="vue">v</i><i id="svelte4">s</i><i id="svelte5">s</i>
<section data-inspector-relative-path="src/Hero.tsx" data-inspector-line="7" data-inspector-column="3.9"><b id="inspected">i</b></section></div>)");
    // Plants by hand the properties that framework development builds attach to elements. The
    // React keys end in differing suffixes, so the probe has to find them by prefix.
    page.run(R"(
      function BuyButton() {}
      const parent = { type: BuyButton };
      document.getElementById('react')['__reactFiber$x1'] = { type: 'i', return: parent,
          _debugSource: { fileName: '/@fs/app/src/Buy.tsx', lineNumber: 12, columnNumber: 5 } };
      document.getElementById('owner')['__reactFiber$x2'] = { type: 'i', _debugOwner: { type: { displayName: 'Shelf' } } };
      document.getElementById('owner').__vueParentComponent = { type: { __name: 'NotAsked', __file: 'x.vue' } };
      document.getElementById('vue').__vueParentComponent = { type: { __name: 'Cart', __file: '/app/src/Cart.vue' } };
      document.getElementById('svelte4').__svelte_meta = { loc: { file: 'src/A.svelte', line: 0, column: 4, char: 10 } };
      document.getElementById('svelte5').__svelte_meta = { loc: { file: 'src/B.svelte', line: 3, column: 0 } };
    )");
    // The element's own fiber has the type 'i', a plain tag, so the component name comes from the
    // parent fiber, while file and position come from the element's _debugSource.
    EXPECT_EQ(page.probe("#react"), Json::parse(R"({"component":"BuyButton","fileName":"/@fs/app/src/Buy.tsx","line":12,"column":5,"method":"reactDebugSource"})"));
    // This element carries both React and Vue data. React's answer wins and is not filled up from
    // Vue's: the file stays null although Vue offers one.
    EXPECT_EQ(page.probe("#owner"), Json::parse(R"({"component":"Shelf","fileName":null,"line":null,"column":null,"method":null})"));
    EXPECT_EQ(page.probe("#vue"), Json::parse(R"({"component":"Cart","fileName":"/app/src/Cart.vue","line":null,"column":null,"method":"vueFile"})"));
    EXPECT_EQ(page.probe("#svelte4")["line"], 1);
    EXPECT_EQ(page.probe("#svelte4")["column"], 5);
    EXPECT_EQ(page.probe("#svelte5")["line"], 3);
    EXPECT_EQ(page.probe("#svelte5")["column"], 1);
    // The attributes sit on the enclosing section, not on the probed element, so ancestors count
    // too. The column 3.9 is cut to the whole number 3.
    EXPECT_EQ(page.probe("#inspected"), Json::parse(R"({"component":null,"fileName":"src/Hero.tsx","line":7,"column":3,"method":"inspectorAttributes"})"));
    std::optional<PointPage::ProbeAnswer> missing;
    // Called directly, because the probe helper needs an existing element to derive a path from. A
    // path that matches nothing must still bring an answer, one that holds null.
    page.page->probeSource(":root > nothing", 2.0, [&](PointPage::ProbeAnswer a) { missing = a; });
    ASSERT_TRUE(testing::runUntil([&] { return missing.has_value(); }));
    EXPECT_TRUE(missing->value.is_null());
}

TEST(PointPageBackground, TheTabsHighlighterMeasuresHowDarkThePageIs) {
    Page dark(R"html(<!doctype html><html><body style="background:#121212;color:#eee">Night</body></html>)html");
    auto measured = dark.luminance(*dark.page);
    ASSERT_TRUE(measured);
    // Each channel of #121212 is 18 of 255, about 0.07 even before gamma, so the result lies well
    // under 0.2. kShop sets no body background and must land on the other side.
    EXPECT_LT(*measured, 0.2);
    Page light(kShop);
    measured = light.luminance(*light.page);
    ASSERT_TRUE(measured);
    EXPECT_GE(*measured, 0.2);
    // Without a highlighter the page's tone is unknown, so the picker draws for a light page.
    WebPointPage bare(dark.view());
    EXPECT_FALSE(dark.luminance(bare));
}

TEST(PointCrop, CutsTheElementWithItsMarginAtTwicePointSize) {
    Page shop(kShop);
    // The expected sizes include 12 points on each side. #box is 100 by 40, so (100 + 24) * 2 =
    // 248 and (40 + 24) * 2 = 128. #wide would pass 1200 pixels when doubled, so its width is held
    // there and the height shrinks in proportion: 84 * 1200 / 924 is about 109.
    for (auto [selector, width, height] : {std::tuple{"#box", 248, 128}, std::tuple{"#wide", 1200, 109}}) {
        Json summary = shop.kit("return point.summary(document.querySelector(s));", Json{{"s", selector}});
        PageRect rect{summary["rect"][0], summary["rect"][1], summary["rect"][2], summary["rect"][3]};
        std::optional<std::optional<std::string>> png;
        shop.page->crop(rect, [&](std::optional<std::string> bytes) { png = bytes; });
        ASSERT_TRUE(testing::runUntil([&] { return png.has_value(); }, 20000));
        ASSERT_TRUE(*png);
        GBytes* bytes = g_bytes_new((*png)->data(), (*png)->size());
        // Decoding the bytes proves that they form an image and gives its real pixel size,
        // whatever the crop was asked for.
        GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
        g_bytes_unref(bytes);
        ASSERT_TRUE(texture);
        EXPECT_EQ(gdk_texture_get_width(texture), width) << selector;
        EXPECT_EQ(gdk_texture_get_height(texture), height) << selector;
        g_object_unref(texture);
    }
    std::optional<std::optional<std::string>> outside;
    shop.page->crop({5000, 10, 10, 10}, [&](std::optional<std::string> bytes) { outside = bytes; });
    // There is no wait here: for a rectangle outside the page the callback must run before crop
    // returns, and it brings no image.
    ASSERT_TRUE(outside);
    EXPECT_FALSE(*outside);
}

}  // namespace
}  // namespace vesk

/*
 * Runs content filter lists through the real engine and checks their effect on pages from local
 * servers. A list is prepared, compiled into a store folder under an identifier, and handed to a
 * window whose single tab is a real web view. Effects are measured from outside: the servers count
 * which requests arrived, and scripts read the computed style of elements. Compiling, loading and
 * page visits are asynchronous, so the helpers spin the main loop until a result shows. The last
 * test covers tracking prevention and cookie policy on a network session.
 */
#include <gtest/gtest.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/browser/failure_codes.h"
#include "core/files/library_paths.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "web/contentblocking/content_filters.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
using testing::LocalServer;
using testing::ServerResponse;

// A block and an element hiding rule, as the lists are handed to the engine.
const std::string kRules =
    filter_lists::prepare(
        R"([{"trigger":{"url-filter":"/ads/"},"action":{"type":"block"}},)"
        R"({"trigger":{"url-filter":".*"},"action":{"type":"css-display-none","selector":".ad-box"}}])")
        .rules;

// Status, content type, body and extra headers, in that order.
ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body, {}}; }

// Built on the first call and shared by all windows here, since each model receives a pointer to
// it and the static outlives them.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "content-filters-preferences.json");
    return store;
}

// A window of one real tab whose pages get `filters`.
class Window {
public:
    // The context must be complete before the model is made, because the model creates page views
    // through a callback that reads it. The callbacks capture this object's address, so a window
    // has to stay where it was built.
    Window(std::shared_ptr<ContentFilters> filters, BrowsingMode mode = BrowsingMode::normal) {
        host = GTK_WINDOW(gtk_window_new());
        g_object_ref_sink(host);
        // Private windows get a session of their own; for normal ones the pointer stays null in
        // the context.
        if (mode == BrowsingMode::private_) session = webkit_network_session_new_ephemeral();
        context.session = session;
        context.hostWindow = [this] { return host; };
        context.contentFilters = std::move(filters);
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.mode = mode;
        // Nothing is saved to the session file, so one test's tabs are not carried into the next.
        options.session = BrowserSession::make(BrowserSession::Contents{
            .file = {library_paths::support() / "content-filters-session.json"}, .saves = false});
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> { return WebTab::make(tab, context); };
        model = BrowserModel::make(std::move(options));
    }
    // Teardown runs from the inside out: tabs close and the model goes while the host window and
    // session still exist, then the window is destroyed and its reference dropped. The session is
    // released last, and only if this window created one.
    ~Window() {
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
        if (session) g_object_unref(session);
    }
    // Throws if the window has no tab, so a missing tab stops the test at this point.
    TabPointer tab() const { return model->tabs.get().at(0); }

    void open(const std::string& url) {
        auto shown = tab();
        shown->load(url, VisitTransition::typed);
        // The address must equal the requested one exactly, so a page that redirects elsewhere
        // would time out here.
        EXPECT_TRUE(testing::runUntil([&] { return shown->url.get() == url && !shown->loading.get(); }, 20000)) << url;
    }

    GtkWindow* host;
    WebKitNetworkSession* session = nullptr;
    WebTabContext context;
    std::shared_ptr<BrowserModel> model;
};

// A site whose page loads a listed image and a plain one, with a frame of another site; after
// the frame, the page asks for a second listed image.
class Site {
public:
    // The page's requests form a chain that ends in a known signal. The frame's load event asks
    // for the late listed image, and whether that one loads or is blocked, its handler asks for
    // done.png. Once done.png is hit, the late listed request has been decided, so zero hits means
    // blocked and not merely pending. The image handler covers both load and error because "x" is
    // no valid picture and a blocked load reports an error.
    Site() {
        frames.route("/frame", html("<p>frame</p>"));
        server.route("/page",
                     html("<div class='ad-box'>ad</div><img src='/ads/banner.png'><img src='/ok.png'><iframe src='" +
                          frames.url("/frame", "127.0.0.2") +
                          "' onload=\"var i=new Image();i.src='/ads/late.png';i.onerror=i.onload=function(){"
                          "var d=new Image();d.src='/done.png'}\"></iframe>"));
        for (const char* path : {"/ok.png", "/done.png", "/ads/banner.png", "/ads/late.png"})
            server.route(path, ServerResponse{200, "image/png", "x", {}});
    }
    // Opens the page and waits for its last request.
    void visit(Window& window) {
        // The count is taken before opening, so that a hit left from an earlier visit to the same
        // site does not end the wait early.
        int before = server.hits("/done.png");
        window.open(server.url("/page"));
        EXPECT_TRUE(testing::runUntil([&] { return server.hits("/done.png") > before; }, 20000));
    }
    // One visit gives 2 when nothing is blocked and 0 when both listed images are.
    int listedHits() const { return server.hits("/ads/banner.png") + server.hits("/ads/late.png"); }
    // Whether the page's element of a listed class is hidden.
    static bool hidesElements(Window& window) {
        // Asks the engine for the computed style, which reflects the hiding rule whether or not
        // the page has a style of its own. A script that gives no answer counts as not hidden.
        auto shown = testing::evaluate(WebTab::of(*window.tab())->view(),
                                       "getComputedStyle(document.querySelector('.ad-box')).display");
        return shown == "none";
    }

    LocalServer server;
    // The frame server listens on a different loopback address, so its pages belong to another
    // site than the localhost page around them.
    LocalServer frames{std::nullopt, std::string("127.0.0.2")};
};

// Returns nothing on success and the problem text when the list is refused. The identifier is the
// same in each call, so a second compile against the same filters targets the same entry.
std::optional<std::string> compile(ContentFilters& filters, const std::string& rules) {
    bool done = false;
    std::optional<std::string> error;
    filters.compile("list-test", std::make_shared<const std::string>(rules), [&](std::optional<std::string> problem) {
        error = problem;
        done = true;
    });
    // The callback refers to locals of this function, so it has to run before the return. If the
    // wait runs out, the empty result looks like success, but the expectation has already failed
    // the test.
    EXPECT_TRUE(testing::runUntil([&] { return done; }, 30000));
    return error;
}

TEST(ContentFilters, BlockListedLoadsInNormalAndPrivatePagesAndComeBackWithoutCompiling) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    ASSERT_EQ(compile(*filters, kRules), std::nullopt);
    // One compiled filter serves both modes. Each round has a fresh site, so its hit counts start
    // at zero.
    for (auto mode : {BrowsingMode::normal, BrowsingMode::private_}) {
        Site site;
        Window window(filters, mode);
        site.visit(window);
        EXPECT_EQ(site.server.hits("/ok.png"), 1);
        EXPECT_EQ(site.listedHits(), 0);
        EXPECT_TRUE(Site::hidesElements(window));
    }

    // The next launch loads the stored filter; a page made before it arrives gets it too.
    auto later = std::make_shared<ContentFilters>(folder / "Store");
    Window window(later);
    Site unfiltered;
    unfiltered.visit(window);
    // Both listed images arrive, which shows that stored filters do nothing until they are loaded.
    // The same window is then used again to show that an existing page view gets the filter.
    EXPECT_EQ(unfiltered.listedHits(), 2);
    later->load({"list-test", "list-never-compiled"});
    // Loading is asynchronous, and the identifiers fill in only as filters arrive. The identifier
    // that was never compiled must not stop the other one, nor show up in the list.
    ASSERT_TRUE(testing::runUntil([&] { return !later->identifiers().empty(); }, 10000));
    Site site;
    site.visit(window);
    EXPECT_EQ(site.listedHits(), 0);
    EXPECT_EQ(later->identifiers(), std::vector<std::string>{"list-test"});
}

TEST(ContentFilters, TheAddressChipCountsThePagesBlockedLoads) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    ASSERT_EQ(compile(*filters, kRules), std::nullopt);
    Window window(filters);
    // Looks the fact up afresh on each call, because the tab's facts change with each page.
    auto fact = [&]() -> std::optional<AddressChipFact> {
        for (const auto& each : window.tab()->addressFacts.get())
            if (each.kind == AddressChipFact::Kind::blockedContent) return each;
        return std::nullopt;
    };
    Site site;
    site.visit(window);
    // The image, and the one asked for after the frame loaded.
    ASSERT_TRUE(testing::runUntil([&] { return WebTab::of(*window.tab())->blockedLoads() == 2; }, 10000))
        << WebTab::of(*window.tab())->blockedLoads();
    ASSERT_TRUE(fact());
    EXPECT_EQ(fact()->label, "2 blocked");
    EXPECT_EQ(fact()->scope, AddressChipFact::Scope::onPage(site.server.url("/page")));

    // A page with nothing blocked has no fact; an allowed site says so.
    site.server.route("/plain", html("<img src='/ok.png'>"));
    window.open(site.server.url("/plain"));
    // The count belongs to the current page: the 2 from the page before must not carry over.
    EXPECT_EQ(WebTab::of(*window.tab())->blockedLoads(), 0);
    EXPECT_FALSE(fact());
    // Allowing each site turns the same page from "2 blocked" into "Ads allowed", so the chip's
    // fact stays but its label changes.
    filters->allows = [](const std::string&) { return true; };
    window.open(site.server.url("/page"));
    ASSERT_TRUE(fact());
    EXPECT_EQ(fact()->label, "Ads allowed");
    filters->allows = nullptr;
}

TEST(ContentFilters, APageAListBlocksSaysSoAndLoadsOnceItsSiteIsAllowed) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    // The pattern matches any address, so the page itself is blocked and not just something inside
    // it.
    ASSERT_EQ(compile(*filters,
                      filter_lists::prepare(R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}}])").rules),
              std::nullopt);
    // The failure shows the names supplied by this callback, so the expected text below is this
    // address.
    filters->listNames = [] { return std::vector<std::string>{"https://lists.example/everything.json"}; };
    // A private window keeps its allowance to itself, as the app's filters ask the normal windows' store.
    for (auto mode : {BrowsingMode::normal, BrowsingMode::private_}) {
        SCOPED_TRACE(mode == BrowsingMode::normal ? "normal" : "private");
        Window window(filters, mode);
        // Null in the private round, which makes the callback below refuse every site there. The
        // page can then load only through the allowance kept in the private window itself.
        auto normalStore = mode == BrowsingMode::normal ? window.model->permissions() : nullptr;
        filters->allows = [normalStore](const std::string& url) {
            auto origin = SiteOrigin::fromURL(url);
            return normalStore && origin &&
                   normalStore->decision(PermissionKind::adsAndTrackers, *origin) == PermissionDecision::allow;
        };
        LocalServer server;
        server.route("/", html("<title>Listed</title>listed"));
        auto tab = window.tab();
        tab->load(server.url("/"), VisitTransition::typed);
        ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000));
        EXPECT_EQ(tab->pageFailure.get()->code, failure_code::blockedByContentFilter);
        EXPECT_EQ(tab->pageFailure.get()->filterLists, "https://lists.example/everything.json");
        // The block happens before the request leaves, so the server has not seen it even once.
        EXPECT_EQ(server.hits("/"), 0);

        WebTab::of(*tab)->allowContentOnSite();
        // No second load is requested here: allowing the site has to bring the page back by
        // itself, and the title proves that the real content came.
        ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Listed" && !tab->loading.get(); }, 20000))
            << tab->title.get();
        EXPECT_FALSE(tab->pageFailure.get());
        // The decision is stored in this window's own permissions, in both modes.
        EXPECT_EQ(window.model->permissions()->decision(PermissionKind::adsAndTrackers,
                                                        *SiteOrigin::fromURL(server.url("/"))),
                  PermissionDecision::allow);
        // The callback holds this round's store, so it is removed before the window and its model
        // go.
        filters->allows = nullptr;
    }
}

TEST(ContentFilters, AllowedSitesAndBlockingOffLoadEverything) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    ASSERT_EQ(compile(*filters, kRules), std::nullopt);
    struct Case {
        const char* name;
        bool enabled;
        bool allowLocalhost;
        int listedHits;
    };
    const Case cases[] = {
        {"blocking", true, false, 0},
        {"site allowed, its frame's site not", true, true, 2},
        {"blocking off", false, false, 2},
    };
    for (const auto& c : cases) {
        // Both settings are in place before the window is built, so its first page is already
        // judged by them.
        filters->setEnabled(c.enabled);
        filters->allows = [&c](const std::string& url) {
            return c.allowLocalhost && url.find("//localhost:") != std::string::npos;
        };
        Site site;
        Window window(filters);
        site.visit(window);
        EXPECT_EQ(site.listedHits(), c.listedHits) << c.name;
        // Hiding goes along with blocking: an allowed site or switched-off blocking must also
        // bring the ad box back.
        EXPECT_EQ(Site::hidesElements(window), c.listedHits == 0) << c.name;
        // The same tab blocks again once the next page is on a site that is not allowed.
        filters->allows = nullptr;
        // Resets both settings while the window is open, so the next visit tests that an existing
        // tab follows the change. It also stops the callback from holding on to this row.
        filters->setEnabled(true);
        Site next;
        next.visit(window);
        EXPECT_EQ(next.listedHits(), 0) << c.name;
    }
}

TEST(ContentFilters, ARefusedListLeavesTheLastGoodFilter) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    ASSERT_EQ(compile(*filters, kRules), std::nullopt);
    // The trigger has no url-filter, so the list is refused. It uses the same identifier as the
    // good list, which must survive the failed attempt and keep blocking below.
    auto error = compile(*filters, R"([{"trigger":{},"action":{"type":"block"}}])");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
    Site site;
    Window window(filters);
    site.visit(window);
    EXPECT_EQ(site.listedHits(), 0);
}

// A host block as list builds write `||host^`.
Json hostBlock(const std::string& host) {
    return {{"trigger", {{"url-filter", "^[^:]+:(//)?([^/]+\\.)?" + host + "([^a-zA-Z0-9_.%-].*)?$"}}},
            {"action", {{"type", "block"}}}};
}

// A list in EasyList's shape: thousands of generic hiding rules by class and id, some of them in
// selector groups as its content blocker build writes them, hiding for other sites, host blocks,
// and an exception with generic hiding after it.
std::string easyListShapedList() {
    // The loop adds 6000 hiding rules, 6000 host blocks and 2000 rules bound to one site, and four
    // more follow it, 14004 in all. Order matters, since an exception cancels rules listed before
    // it.
    Json rules = Json::array();
    std::string group;
    for (int i = 0; i < 6000; ++i) {
        std::string name = "ad-slot-" + std::to_string(i);
        // Odd numbers become ids and even ones classes. So ad-slot-4 is hidden as a class, and
        // ad-slot-3001 as an id but not as a class, which the test's cases rely on.
        rules.push_back({{"trigger", {{"url-filter", ".*"}}},
                         {"action", {{"type", "css-display-none"}, {"selector", (i % 2 ? "#" : ".") + name}}}});
        auto block = hostBlock("adhost" + std::to_string(i) + "\\.example");
        // Limits the block to requests made from another site.
        block["trigger"]["load-type"] = {"third-party"};
        rules.push_back(std::move(block));
        if (i % 3 == 0)
            rules.push_back(
                {{"trigger", {{"url-filter", ".*"}, {"if-domain", {"*site" + std::to_string(i) + ".example"}}}},
                 {"action", {{"type", "css-display-none"}, {"selector", ".local-" + name}}}});
        // All 6000 banner classes end up in one selector, so the single rule pushed after the loop
        // is very long. The test looks at its last member, banner-5999.
        group += (group.empty() ? "" : ", ") + std::string(".banner-") + std::to_string(i);
    }
    rules.push_back(
        {{"trigger", {{"url-filter", "^https?://"}}}, {"action", {{"type", "css-display-none"}, {"selector", group}}}});
    // Blocks the loopback host of the test's listed server. Unlike the blocks in the loop it has
    // no load type.
    rules.push_back(hostBlock("127\\.0\\.0\\.2"));
    // The exception applies to addresses containing /never-listed/, which the test does not
    // request. The rules before it must therefore keep working, and the hiding rule after it must
    // take effect too.
    rules.push_back({{"trigger", {{"url-filter", "/never-listed/"}}}, {"action", {{"type", "ignore-previous-rules"}}}});
    rules.push_back({{"trigger", {{"url-filter", ".*"}}},
                     {"action", {{"type", "css-display-none"}, {"selector", ".after-exception"}}}});
    return json::dump(rules);
}

TEST(ContentFilters, ARealShapedListBlocksItsHostsAndHidesItsElementsOnEveryPage) {
    testing::TempFolder folder;
    auto filters = std::make_shared<ContentFilters>(folder / "Store");
    auto prepared = filter_lists::prepare(easyListShapedList());
    // Preparing reports a refusal separately from compiling, so a list turned down early is told
    // apart from one the engine rejects.
    ASSERT_EQ(prepared.refusal, std::nullopt);
    ASSERT_EQ(compile(*filters, prepared.rules), std::nullopt);
    LocalServer server;
    // The listed host, and one whose name only begins with it.
    LocalServer listed{std::nullopt, std::string("127.0.0.2")}, unlisted{std::nullopt, std::string("127.0.0.20")};
    for (auto* host : {&listed, &unlisted}) host->route("/pixel.png", ServerResponse{200, "image/png", "x", {}});
    // The last element comes once the page has loaded, as ads do.
    server.route("/page", html("<img src='" + listed.url("/pixel.png", "127.0.0.2") + "'><img src='" +
                               unlisted.url("/pixel.png", "127.0.0.20") +
                               "'>"
                               "<div class='story ad-slot-4'>a</div><div id='ad-slot-3001'>b</div>"
                               "<div class='banner-5999'>c</div><div class='local-ad-slot-0'>d</div>"
                               "<div class='ad-slot-3001'>e</div><div id='story'>f</div>"
                               "<div class='after-exception'>g</div>"
                               "<script>addEventListener('load', () => { const late = document.createElement('div');"
                               "late.id = 'late'; late.className = 'ad-slot-5998'; document.body.append(late); })"
                               "</script>"));
    Window window(filters);
    window.open(server.url("/page"));
    EXPECT_EQ(listed.hits("/pixel.png"), 0);
    // The single hit also proves that images from a foreign host do load, so the zero above comes
    // from the rule.
    EXPECT_EQ(unlisted.hits("/pixel.png"), 1);
    auto* view = WebTab::of(*window.tab())->view();
    struct Case {
        const char* element;
        const char* display;
    };
    // Rows expecting "none" come first and are polled until the rules have taken effect. Rows
    // expecting "block" follow, when a wrongly matching rule would already show.
    const Case cases[] = {
        {".story", "none"},             // a listed class beside one of the page's own
        {"#ad-slot-3001", "none"},      // a listed id
        {".banner-5999", "none"},       // the last selector of a group
        {"#late", "none"},              // added after the load
        {".after-exception", "none"},   // listed after an exception
        {".local-ad-slot-0", "block"},  // hidden only on another site
        {".ad-slot-3001", "block"},     // the name is listed as an id, not a class
        {"#story", "block"},            // not listed
    };
    for (const auto& c : cases) {
        // Answers "missing" when no element matches, so a typing mistake in a selector cannot pass
        // as a visible element.
        std::string script = std::string("(() => { const e = document.querySelector('") + c.element +
                             "'); return e ? getComputedStyle(e).display : 'missing'; })()";
        // Polling matters for the late element, which the page adds in its load handler and which
        // may get its style a moment after the page counts as open.
        EXPECT_TRUE(testing::runUntil([&] { return testing::evaluate(view, script) == c.display; }, 10000))
            << c.element << ": " << testing::evaluate(view, script).value_or("no answer");
    }
}

// Applies the six combinations of tracking prevention and cookie policy to one session and reads
// both back from the engine. Because the session is reused, each step must replace what the one
// before it set.
TEST(TrackingSettings, ReachTheSession) {
    using filter_lists::CookiePolicy;
    const std::pair<CookiePolicy, WebKitCookieAcceptPolicy> cases[] = {
        {CookiePolicy::all, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS},
        {CookiePolicy::noThirdParty, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY},
        {CookiePolicy::none, WEBKIT_COOKIE_POLICY_ACCEPT_NEVER},
    };
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    for (bool prevent : {true, false}) {
        for (const auto& [policy, engine] : cases) {
            applyTrackingSettings(session, prevent, policy);
            EXPECT_EQ(bool(webkit_network_session_get_itp_enabled(session)), prevent);
            struct Answer {
                bool done = false;
                WebKitCookieAcceptPolicy policy{};
            } answer;
            // The policy can only be read asynchronously. The callback writes into the local
            // answer, so the loop must not move on before it is done.
            webkit_cookie_manager_get_accept_policy(
                webkit_network_session_get_cookie_manager(session), nullptr,
                [](GObject* manager, GAsyncResult* result, gpointer data) {
                    auto* got = static_cast<Answer*>(data);
                    got->policy =
                        webkit_cookie_manager_get_accept_policy_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
                    got->done = true;
                },
                &answer);
            ASSERT_TRUE(testing::runUntil([&] { return answer.done; }));
            // With tracking prevention on, the engine blocks third-party cookies itself and reports
            // its own policy as accepting them.
            bool itpOwnsThirdParty = prevent && policy == CookiePolicy::noThirdParty;
            EXPECT_EQ(answer.policy, itpOwnsThirdParty ? WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS : engine)
                << prevent << " " << rawValue(policy);
        }
    }
    g_object_unref(session);
}

}  // namespace
}  // namespace vesk

/*
 * Runs real web tabs against a local HTTP server to check when a page's window.open is refused and
 * counted, and when it becomes a tab. Window wraps a browser model that starts with one tab; tests
 * load a page through it, then poll three things that change asynchronously: the tab's blocked
 * count, the model's tab count and the server's hits per path. Windows built from the same session
 * share its permission decisions, so a test can allow a site in one and look for the effect in
 * another. Tests that need a user gesture must show the tab first, because the click is sent to a
 * window on screen.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "support/xdotool.h"
#include "web/page/bounded_script.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
using testing::LocalServer;
using testing::ServerResponse;

ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body, {}}; }

// Function-local static: the path is looked up on the first call, and later windows in the process
// get the same store.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "popups-preferences.json");
    return store;
}

// A window of real tabs sharing one session's site permissions.
class Window {
public:
    explicit Window(std::shared_ptr<BrowserSession> session, BrowsingMode mode = BrowsingMode::normal) {
        host = GTK_WINDOW(gtk_window_new());
        // Adds a reference of our own to the one GTK holds for a toplevel, so host stays a valid
        // pointer after gtk_window_destroy until the destructor's unref.
        g_object_ref_sink(host);
        // Captures this, as the pageViews factory below does, so a Window must stay at one address
        // while its model lives.
        context.hostWindow = [this] { return host; };
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.session = std::move(session);
        options.mode = mode;
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs = {SavedTab::fresh()};
        // The selection is held as a tab id, so it has to be taken from the tab just put in the
        // list.
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> { return WebTab::make(tab, context); };
        model = BrowserModel::make(std::move(options));
    }
    ~Window() {
        // The model and its tabs go before the GTK window, since their context still hands out
        // host through the lambda set in the constructor.
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }
    // Makes a new session at each call, with saving turned off. To share decisions between
    // windows, call it once and pass the same pointer to both.
    static std::shared_ptr<BrowserSession> session() {
        return BrowserSession::make(
            BrowserSession::Contents{.file = {library_paths::support() / "popups-session.json"}, .saves = false});
    }
    TabPointer tab(size_t index = 0) const { return model->tabs.get().at(index); }
    size_t tabCount() const { return model->tabs.get().size(); }

    // Waits until the tab reports exactly this URL, is no longer loading and has no requested URL
    // pending. The string must therefore match what the tab reports, as server.url("/") does. A
    // failed ASSERT here leaves this helper but not the calling test.
    void open(const TabPointer& shown, const std::string& url) {
        shown->load(url, VisitTransition::typed);
        ASSERT_TRUE(testing::runUntil(
            [&] { return shown->url.get() == url && !shown->loading.get() && !shown->requestedURL.get(); }, 20000))
            << url;
    }
    // Makes an asynchronous script call look synchronous: the callback stores the value and sets
    // done, which runUntil polls. An answer that is an error or holds no value leaves result as a
    // default Json.
    Json run(const TabPointer& shown, const std::string& body) {
        Json result;
        bool done = false;
        bounded_script::call(WebTab::of(*shown)->view(), body, Json::object(), nullptr, 5, [&](ScriptAnswer answer) {
            if (answer && *answer) result = **answer;
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        return result;
    }

    // Shows the tab's page in the window, titled for xdotool, once it is laid out.
    void show(const TabPointer& shown, const char* title) {
        gtk_window_set_title(host, title);
        gtk_window_set_default_size(host, 800, 600);
        gtk_window_set_child(host, GTK_WIDGET(WebTab::of(*shown)->view()));
        gtk_window_present(host);
        ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(WebTab::of(*shown)->view())); }));
        // A mapped widget does not yet mean that the page has its size. The page's own innerWidth
        // has to pass 300, the width of the button in the click tests, before a click can be
        // expected to hit it.
        ASSERT_TRUE(testing::runUntil([&] { return run(shown, "return innerWidth > 300;") == true; }, 10000));
    }
    // A real click at (100, 100) of the window titled `title`.
    static void click(const char* title) {
        // %1 is xdotool's name for the first window on its stack, which makes the coordinates
        // relative to that window. The click tests pin a 300 by 200 button to the page's top left
        // corner, so (100, 100) falls on it.
        ASSERT_EQ(testing::runXdotool(testing::windowNamed(title), "mousemove --window %1 100 100 click 1"), 0);
    }

    GtkWindow* host;
    WebTabContext context;
    std::shared_ptr<BrowserModel> model;
};

// Opens two windows once its load event has passed: no user action.
constexpr const char* kOpener =
    "<title>Opener</title><p>opener</p><script>addEventListener('load', () => setTimeout(() => {"
    "  document.body.dataset.first = String(window.open('/first') === null);"
    "  document.body.dataset.second = String(window.open('/second', 'named') === null);"
    "  document.title = 'Opened';"
    "}, 50));</script>";

TEST(BlockedPopups, ScriptsWindowsWithoutAClickAreBlockedAndCountedUntilTheSiteIsAllowed) {
    LocalServer server;
    server.route("/", html(kOpener));
    server.route("/first", html("<title>First</title>first"));
    server.route("/second", html("<title>Second</title>second"));
    auto session = Window::session();
    Window window(session);
    auto opener = window.tab();
    window.open(opener, server.url("/"));
    // The opener sets this title after both window.open calls, so once it shows, the two dataset
    // values are there to read.
    ASSERT_TRUE(testing::runUntil([&] { return opener->title.get() == "Opened"; }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return opener->blockedPopups.get() == 2; }, 10000));
    // window.open answered null, as a blocked pop-up does, and nothing was asked of the server.
    EXPECT_EQ(window.run(opener, "return [document.body.dataset.first, document.body.dataset.second];"),
              Json::array({"true", "true"}));
    EXPECT_EQ(window.tabCount(), 1u);
    EXPECT_EQ(server.hits("/first") + server.hits("/second"), 0);

    // Reloading counts afresh.
    opener->reload();
    // The old page is also titled "Opened". Without first seeing the load begin, the next wait
    // could pass at once on the page being replaced.
    ASSERT_TRUE(testing::runUntil([&] { return opener->loading.get(); }, 10000));
    ASSERT_TRUE(testing::runUntil([&] { return opener->title.get() == "Opened" && !opener->loading.get(); }, 10000));
    // Two again, not four: the count belongs to the loaded page and does not add up across
    // reloads.
    EXPECT_TRUE(testing::runUntil([&] { return opener->blockedPopups.get() == 2; }, 10000));

    // Allowing opens the pop-up blocked last.
    WebTab::of(*opener)->allowPopups();
    // Read without waiting, so allowPopups has to clear the count before it returns.
    EXPECT_EQ(opener->blockedPopups.get(), 0);
    auto origin = *SiteOrigin::fromURL(server.url("/"));
    EXPECT_EQ(session->permissions()->decision(PermissionKind::popups, origin), PermissionDecision::allow);
    // The opener plus the reopened /second make 2 tabs. /first was blocked earlier and stays
    // unrequested.
    ASSERT_TRUE(testing::runUntil([&] { return window.tabCount() == 2; }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/second") == 1; }, 10000));
    EXPECT_EQ(server.hits("/first"), 0);

    // From now on the site's windows open as tabs, in this tab and in another one of the session.
    opener->reload();
    // Both calls now succeed: 2 tabs + 2 = 4, and /second goes from 1 hit to 2 while /first gets
    // its first.
    ASSERT_TRUE(testing::runUntil([&] { return window.tabCount() == 4; }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/first") == 1 && server.hits("/second") == 2; }, 10000));
    EXPECT_EQ(opener->blockedPopups.get(), 0);

    // A new window on the same session, where nobody called allowPopups: its 1 tab grows to 3
    // through the stored decision alone.
    Window other(session);
    other.open(other.tab(), server.url("/"));
    EXPECT_TRUE(testing::runUntil([&] { return other.tabCount() == 3; }, 10000));
    EXPECT_EQ(other.tab()->blockedPopups.get(), 0);

    // Another site of the same host is not allowed.
    LocalServer elsewhere;
    // Both servers run at once and so differ in port, which makes this a different origin even
    // though the session is the same.
    elsewhere.route("/", html(kOpener));
    Window third(session);
    third.open(third.tab(), elsewhere.url("/"));
    EXPECT_TRUE(testing::runUntil([&] { return third.tab()->blockedPopups.get() == 2; }, 10000));
    EXPECT_EQ(third.tabCount(), 1u);
}

// The iframe runs the opener script, while the count is read from the tab that holds the outer
// page. The count is what the test waits for, since the title the script sets is the frame's own.
TEST(BlockedPopups, AFramesPopupsCountForItsPage) {
    LocalServer server;
    server.route("/", html("<title>Framed</title><iframe src='/frame'></iframe>"));
    server.route("/frame", html(kOpener));
    Window window(Window::session());
    auto page = window.tab();
    window.open(page, server.url("/"));
    EXPECT_TRUE(testing::runUntil([&] { return page->blockedPopups.get() == 2; }, 10000));
    EXPECT_EQ(window.tabCount(), 1u);
    EXPECT_EQ(server.hits("/first") + server.hits("/second"), 0);
}

TEST(BlockedPopups, AClickOpensTheWindow) {
    LocalServer server;
    server.route("/",
                 html("<title>Click</title><button id=open style='position:fixed;left:0;top:0;width:300px;height:200px'"
                      " onclick=\"window.open('/clicked')\">Open</button>"));
    server.route("/clicked", html("<title>Clicked</title>clicked"));
    Window window(Window::session());
    auto page = window.tab();
    window.open(page, server.url("/"));
    window.show(page, "vesk-popup-click");
    window.click("vesk-popup-click");
    ASSERT_TRUE(testing::runUntil([&] { return window.tabCount() == 2; }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/clicked") == 1; }, 10000));
    // A window opened by a click must not be counted as blocked as well.
    EXPECT_EQ(page->blockedPopups.get(), 0);
}

TEST(BlockedPopups, OneClickOpensOnePopupAndAllowingOpensTheOneJustBlocked) {
    LocalServer server;
    std::string opens;
    // Five window.open calls in one click handler: the first uses up the click, and p2 to p5 are
    // blocked, giving a count of 4.
    for (int i = 1; i <= 5; ++i) opens += "window.open('/p" + std::to_string(i) + "');";
    server.route("/", html("<title>Click</title><button style='position:fixed;left:0;top:0;width:300px;height:200px'"
                           " onclick=\"" +
                           opens + "\">Open</button>"));
    for (int i = 1; i <= 5; ++i) server.route("/p" + std::to_string(i), html("<title>P</title>p"));
    auto hits = [&] {
        int total = 0;
        for (int i = 1; i <= 5; ++i) total += server.hits("/p" + std::to_string(i));
        return total;
    };
    Window window(Window::session());
    auto page = window.tab();
    window.open(page, server.url("/"));
    window.show(page, "vesk-popup-clicks");
    auto click = [&] { window.click("vesk-popup-clicks"); };

    click();
    ASSERT_TRUE(testing::runUntil([&] { return page->blockedPopups.get() == 4; }, 10000));
    EXPECT_EQ(window.tabCount(), 2u);
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/p1") == 1; }, 10000));
    // The total over all five paths is 1, so none of the four blocked pages was fetched.
    EXPECT_EQ(hits(), 1);

    // A second click opens one more.
    click();
    // No reload happened in between, so the count adds up: 4 + 4 = 8, with one more tab for the
    // second click.
    ASSERT_TRUE(testing::runUntil([&] { return page->blockedPopups.get() == 8; }, 10000));
    EXPECT_EQ(window.tabCount(), 3u);

    // Allowing the site opens the pop-up it blocked last, without a reload.
    WebTab::of(*page)->allowPopups();
    // 3 tabs + 1 = 4. The last call of the second click was for /p5, so that is the page
    // requested.
    ASSERT_TRUE(testing::runUntil([&] { return window.tabCount() == 4; }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/p5") == 1; }, 10000));
    EXPECT_EQ(page->blockedPopups.get(), 0);
}

// The private window is given the ordinary session, yet its model answers with permissions of its
// own: allow there, while the session still says ask.
TEST(BlockedPopups, APrivateWindowKeepsItsAllowanceToItself) {
    LocalServer server;
    server.route("/", html(kOpener));
    server.route("/first", html("<title>First</title>first"));
    server.route("/second", html("<title>Second</title>second"));
    auto session = Window::session();
    Window window(session, BrowsingMode::private_);
    auto opener = window.tab();
    window.open(opener, server.url("/"));
    ASSERT_TRUE(testing::runUntil([&] { return opener->blockedPopups.get() == 2; }, 10000));
    WebTab::of(*opener)->allowPopups();
    auto origin = *SiteOrigin::fromURL(server.url("/"));
    EXPECT_EQ(window.model->permissions()->decision(PermissionKind::popups, origin), PermissionDecision::allow);
    EXPECT_EQ(session->permissions()->decision(PermissionKind::popups, origin), PermissionDecision::ask);
}

}  // namespace
}  // namespace vesk

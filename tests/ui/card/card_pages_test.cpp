// The card over real pages on localhost: switching tabs, moving one to another window, the
// Projects surface, and failures as they really happen.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "core/tabsleep/tab_sleep_controller.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "ui/card/card_fixture.h"
#include "ui/card/error_pages.h"
#include "ui/design/after_frame.h"

namespace vesk::testing {
namespace {

// The field can hold typed text and the tall block gives the page room to scroll, the two things
// state() reads back.
ServerResponse page(const std::string& title) {
    return ServerResponse{200, "text/html; charset=utf-8",
                          "<title>" + title + "</title><input id=field><div style='height:4000px'>" + title + "</div>"};
}

// Gives one string to compare, such as "typed one@300". The scroll offset is rounded because
// engines may report fractions, and a script without a result gives "?", which matches no
// expectation.
std::string state(WebKitWebView* view) {
    return evaluate(view, "document.getElementById('field').value + '@' + Math.round(window.scrollY)").value_or("?");
}

// Each page is given text and a scroll offset that a reload would lose. Finding them again, with
// the server's count still at 3, shows that the same live page came back.
TEST(CardPages, SwitchingAndMovingTabsKeepsTheirPagesWithoutNewRequests) {
    LocalServer server;
    for (const char* name : {"one", "two", "three"}) server.route(std::string("/") + name, page(name));
    CardWindow window({.tabs = 3, .title = "vesk-card-pages"});
    const std::vector<std::string> names{"one", "two", "three"};
    for (size_t i = 0; i < names.size(); ++i) {
        // Selecting comes before loading so that the card shows each page once and its host takes
        // it in.
        window.model->select(window.tab(i));
        ASSERT_TRUE(window.open(i, server.url("/" + names[i])));
        auto* view = window.page(i)->view();
        // The offsets are 300, 600 and 900, so one page can't pass for another.
        evaluate(view, "document.getElementById('field').value = 'typed " + names[i] + "'; window.scrollTo(0, " +
                           std::to_string(300 * (i + 1)) + "); true");
        ASSERT_TRUE(runUntil([&] { return state(view) == "typed " + names[i] + "@" + std::to_string(300 * (i + 1)); }));
    }
    auto hits = [&] { return server.hits("/one") + server.hits("/two") + server.hits("/three"); };
    EXPECT_EQ(hits(), 3);
    EXPECT_EQ(window.card->host().pages().size(), 3u) << "pages shown once stay in the host";

    // Tab 2 is selected when the loop begins, so each step is a real switch. The order goes both
    // ways and returns to pages already revisited.
    for (size_t i : {0, 2, 1, 0, 2}) {
        window.model->select(window.tab(i));
        ASSERT_TRUE(runUntil([&] { return window.card->host().shownPage() == GTK_WIDGET(window.page(i)->view()); }));
        EXPECT_EQ(state(window.page(i)->view()), "typed " + names[i] + "@" + std::to_string(300 * (i + 1)));
    }
    EXPECT_EQ(hits(), 3) << "switching asks the server nothing";

    // Projects hides the page without taking it out of the host; back on browse it shows again.
    GtkWidget* shown = window.card->host().shownPage();
    window.model->setSurface(BrowserSurface::projects);
    // Read with no wait: the page has to be hidden by the time setSurface returns.
    EXPECT_EQ(window.card->host().shownPage(), nullptr);
    EXPECT_EQ(window.card->host().pages().size(), 3u);
    window.model->setSurface(BrowserSurface::browse);
    EXPECT_EQ(window.card->host().shownPage(), shown);

    // A tab moved to a second window leaves this host and shows there as it was.
    CardWindow second({.tabs = 1, .title = "vesk-card-second"});
    // From here on index 1 in the first window means another tab, so the moved one is reached
    // through this pointer.
    auto moved = window.model->detach(window.tab(1));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(runUntil([&] { return window.card->host().pages().size() == 2u; }));
    // The second model has to own the tab before it can select it.
    second.model->adopt(moved);
    second.model->select(moved);
    auto* view = web::WebTab::of(*moved)->view();
    ASSERT_TRUE(runUntil([&] { return second.card->host().shownPage() == GTK_WIDGET(view); }));
    // It was the second tab, so its offset is 300 * 2.
    EXPECT_EQ(state(view), "typed two@600");
    EXPECT_EQ(hits(), 3) << "moving a tab asks the server nothing";
    EXPECT_TRUE(runUntil([&] { return second.window.get_title() == "two"; }));
}

// Focus in a page follows the switch: after two switches in a row it lands in the page shown last
// and is still there once the switch is drawn.
TEST(CardPages, FocusFollowsThePageShownLast) {
    LocalServer server;
    for (const char* name : {"one", "two", "three"}) server.route(std::string("/") + name, page(name));
    CardWindow window({.tabs = 3, .title = "vesk-card-focus"});
    const std::vector<std::string> names{"one", "two", "three"};
    // All three pages are shown once and stay in the host, so the later switches are between pages
    // already loaded.
    for (size_t i = 0; i < names.size(); ++i) {
        window.model->select(window.tab(i));
        ASSERT_TRUE(window.open(i, server.url("/" + names[i])));
    }
    // The focus may sit on the web view or on a widget inside it, and both count. A window with no
    // focus at all gives false.
    auto focusIn = [&](size_t i) {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.window.gobj()));
        auto* view = GTK_WIDGET(window.page(i)->view());
        return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
    };
    window.model->select(window.tab(0));
    // The test puts the focus in a page itself, since what it follows is focus that was already in
    // one.
    gtk_widget_grab_focus(GTK_WIDGET(window.page(0)->view()));
    ASSERT_TRUE(runUntil([&] { return focusIn(0); }));

    // No turn of the main loop lies between the two selections, so the middle page is passed over
    // before anything is drawn.
    window.model->select(window.tab(1));
    window.model->select(window.tab(2));
    ASSERT_TRUE(runUntil([&] { return focusIn(2); })) << "the focus goes to the page shown last";
    bool drawn = false;
    // Focus work left over from the first switch could still run with the frame, so the check is
    // made once more after it.
    after_frame::once(*window.card, [&] { drawn = true; });
    ASSERT_TRUE(runUntil([&] { return drawn; }));
    EXPECT_TRUE(focusIn(2)) << "no later step takes it to the page passed over";
    EXPECT_EQ(window.card->host().shownPage(), GTK_WIDGET(window.page(2)->view()));
}

// Titles are first awaited while pages load, then read at once after a switch, and last counted
// during a burst.
TEST(CardPages, WindowTitlesFollowTheCard) {
    LocalServer server;
    server.route("/", page("Docs"));
    server.route("/untitled", ServerResponse{200, "text/html", "<p>no title</p>"});
    CardWindow window({.tabs = 2, .title = "vesk-card-titles"});
    EXPECT_TRUE(runUntil([&] { return window.window.get_title() == "Vesk"; })) << "a blank tab";
    ASSERT_TRUE(window.open(0, server.url("/")));
    EXPECT_TRUE(runUntil([&] { return window.window.get_title() == "Docs"; }));
    // A switch of surface or tab shows its title before the next frame, not after a pause.
    window.model->setSurface(BrowserSurface::projects);
    EXPECT_EQ(window.window.get_title(), "Projects — Vesk");
    window.model->setSurface(BrowserSurface::history);
    EXPECT_EQ(window.window.get_title(), "History — Vesk");
    window.model->setSurface(BrowserSurface::browse);
    EXPECT_EQ(window.window.get_title(), "Docs");
    window.model->select(window.tab(1));
    EXPECT_EQ(window.window.get_title(), "Vesk");
    window.model->select(window.tab(0));
    EXPECT_EQ(window.window.get_title(), "Docs");
    // The page's own titles in a burst set the window's once: the pause they settle in outlasts a
    // busy machine's delay between them.
    window.model->titleDelay = std::chrono::milliseconds(static_cast<int>(1000 * patience()));
    std::vector<std::string> shown;
    // Each change of the window's title adds an entry, so a title shown only briefly is caught
    // too, where a look at the end would miss it.
    auto follow =
        window.window.property_title().signal_changed().connect([&] { shown.push_back(window.window.get_title()); });
    evaluate(window.page(0)->view(), "document.title = 'One'; setTimeout(() => document.title = 'Two', 10); true");
    EXPECT_TRUE(runUntil([&] { return window.window.get_title() == "Two"; }, 10000));
    // Anything still queued gets to run before the recording stops, so a late extra change would
    // be in the list.
    ASSERT_TRUE(testing::runUntilIdle());
    follow.disconnect();
    EXPECT_EQ(shown, std::vector<std::string>{"Two"});

    CardWindow privateWindow({.tabs = 1, .mode = BrowsingMode::private_, .title = "vesk-card-private"});
    EXPECT_TRUE(runUntil([&] { return privateWindow.window.get_title() == "Private Browsing"; }));
}

// A server that answers every request with bytes that are no HTTP.
class GarbageServer {
public:
    GarbageServer() {
        service_ = g_socket_service_new();
        // GLib picks a free port, so tests running side by side don't collide; it returns 0 if it
        // can't listen.
        port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
        // The service delivers connections on the main loop, so requests are answered only while a
        // test is running it, as runUntil does.
        g_signal_connect(service_, "incoming", G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
                             GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
                             const char garbage[] = "\x01\x02 not http at all\r\n\r\n";
                             // The size leaves out the string's closing zero byte. The connection
                             // itself succeeds and the load fails on the reply, a different
                             // failure from a port where nobody listens.
                             g_output_stream_write(out, garbage, sizeof garbage - 1, nullptr, nullptr);
                             g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                             // TRUE tells the service that the connection is dealt with and that
                             // no other handler should see it.
                             return TRUE;
                         }),
                         nullptr);
        g_socket_service_start(service_);
    }
    ~GarbageServer() {
        // The service stops accepting before the reference is dropped.
        g_socket_service_stop(service_);
        g_object_unref(service_);
    }
    int port() const { return port_; }

private:
    GSocketService* service_;
    int port_;
};

// One tab goes through every failure in turn: a name that can't be found, a refused connection, a
// reply that isn't HTTP and a web process that ends. A good load lies between the last two.
TEST(CardPages, RealFailuresReadAsWorded) {
    LocalServer server;
    server.route("/", page("Alive"));
    // The server lives only as long as this lambda, and its port number is copied out before it
    // goes. What remains is a port that was free a moment ago and where nothing should answer.
    int closedPort = [] {
        LocalServer gone;
        return gone.port();
    }();
    GarbageServer garbage;
    CardWindow window({.tabs = 1, .title = "vesk-card-failures"});
    auto tab = window.tab(0);
    // Asked for anew each time, because the cover changes between failures and is null when a page
    // shows.
    auto cover = [&] { return window.card->coverView(); };
    auto failsWith = [&](const std::string& url, const std::string& sentence) {
        tab->load(url, VisitTransition::typed);
        // The last failure's cover may still be up, so the wait is for the sentence and not just
        // for a cover. Each sentence names its own host, so an old one can't satisfy it.
        bool shown = runUntil([&] { return cover() && shows(*cover(), sentence); }, 20000);
        EXPECT_TRUE(shown) << url << " shows " << ::testing::PrintToString(cover() ? texts(*cover()) : std::vector<std::string>{});
        return shown;
    };

    // The .invalid ending is reserved and never resolves, so this fails in the lookup whatever
    // network the machine has.
    ASSERT_TRUE(failsWith("http://nothing.invalid/", "Vesk can’t find nothing.invalid. Check the address."));
    EXPECT_EQ(window.card->cover(), card_rules::PageCover::pageError);
    EXPECT_EQ(window.card->host().shownPage(), nullptr) << "the error page stands in for the page";
    EXPECT_EQ(tab->pageFailure.get()->domain, "g-resolver-error-quark");
    std::string focusBefore = window.model->focusAddress.get();
    EXPECT_TRUE(press(*cover(), "Edit Address"));
    // The value itself doesn't matter; a changed one is the request for focus.
    EXPECT_NE(window.model->focusAddress.get(), focusBefore) << "Edit Address asks the address field for focus";
    render(*window.card, screenshotPath("card-error-light.png"));

    // A local host is named with its port.
    std::string closed = "127.0.0.1:" + std::to_string(closedPort);
    ASSERT_TRUE(failsWith("http://" + closed + "/", "Vesk can’t reach " + closed + ". Check your connection, then Reload."));
    EXPECT_TRUE(shows(*cover(), "Reload"));
    EXPECT_EQ(tab->pageFailure.get()->domain, "g-io-error-quark");

    std::string odd = "127.0.0.1:" + std::to_string(garbage.port());
    ASSERT_TRUE(failsWith("http://" + odd + "/", "Vesk can’t open " + odd + ". Reload to try again."));

    // A page whose web process ends, then Reload.
    ASSERT_TRUE(window.open(0, server.url("/")));
    EXPECT_EQ(window.card->cover(), card_rules::PageCover::nothing);
    webkit_web_view_terminate_web_process(window.page(0)->view());
    ASSERT_TRUE(runUntil([&] { return cover() && shows(*cover(), "This page stopped. Reload to continue."); }, 20000));
    // The route was already asked for by the load above, so Reload is measured from here: exactly
    // one more request.
    int before = server.hits("/");
    EXPECT_TRUE(press(*cover(), "Reload"));
    EXPECT_TRUE(runUntil([&] { return server.hits("/") == before + 1 && !tab->pageFailure.get() && !tab->loading.get(); }, 20000));
    EXPECT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::nothing; }));
    EXPECT_EQ(window.card->host().shownPage(), GTK_WIDGET(window.page(0)->view()));
}

// The web processes this test process started, under whatever launcher the engine uses, still running.
int webProcesses() {
    // The process table is read once into two maps, then walked down from this process. Processes
    // may come and go during the reading, so the count is a snapshot and callers repeat it until
    // it settles.
    std::multimap<std::string, std::string> children;  // parent id, child id
    std::map<std::string, std::string> programs;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The program's name stands in parentheses and may itself hold spaces or brackets, so
        // fields are counted from the last one. From "42 (a b) S 17" this leaves state S and
        // parent 17. Entries without such a line, or processes just gone, are skipped.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state, parent;
        rest >> state >> parent;
        std::ifstream command(entry.path() / "cmdline");
        std::string argv0;
        // Arguments are separated by zero bytes, so this reads the program alone. A launcher that
        // merely has the web process among its arguments isn't counted, nor is a process that has
        // ended but not been collected, as its command line is empty.
        std::getline(command, argv0, '\0');
        const std::string id = entry.path().filename();
        children.emplace(parent, id);
        // The "self" link in /proc is listed like a process, but under the parent of this one, so
        // the walk down never meets it.
        programs[id] = argv0;
    }
    int count = 0;
    std::vector<std::string> open{std::to_string(::getpid())};
    while (!open.empty()) {
        std::string id = open.back();
        open.pop_back();
        auto [first, last] = children.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (programs[it->second].find("WebKitWebProcess") != std::string::npos) ++count;
            // Every child is followed, counted or not, so web processes several launchers deep are
            // found.
            open.push_back(it->second);
        }
    }
    return count;
}

// Pages of three sites, each shown once, so each sits in the card's page host; then two sleep.
TEST(CardPages, TabsThatSleepEndTheWebProcessesOfTheirSitesOnceShown) {
    // Declared before the window, so the servers are still there when the window and its pages go.
    std::vector<std::unique_ptr<LocalServer>> sites;
    CardWindow window({.tabs = 3, .title = "vesk-card-sleep"});
    for (int i = 0; i < 3; ++i) {
        // Each server has its own loopback host, ending in 2, 3 and 4, so the pages belong to
        // three sites and not to one site with three ports.
        std::string host = "127.0.0." + std::to_string(i + 2);
        sites.push_back(std::make_unique<LocalServer>(std::nullopt, host));
        sites.back()->route("/", page("Site " + std::to_string(i)));
        window.model->select(window.tab(i));
        ASSERT_TRUE(window.open(i, sites.back()->url("/", host))) << host;
    }
    window.model->select(window.tab(0));
    // More than three are accepted, since an earlier test may have left some running. The number
    // found becomes the baseline.
    ASSERT_TRUE(runUntil([&] { return webProcesses() >= 3; }, 20000)) << webProcesses();
    const int awake = webProcesses();

    gpointer gone = window.page(1)->view();
    // The weak pointer holds no reference; GLib sets gone to null when the view is destroyed,
    // which is what the test waits for below.
    g_object_add_weak_pointer(G_OBJECT(gone), &gone);
    Date clock = now();
    // The controller reads the time through this reference, so moving clock forward lets the delay
    // pass without waiting.
    auto controller = TabSleepController::make(cardPreferences(), [&] { return clock; });
    controller->attach(window.model);
    // The hidden times are set to the test's own clock. Tab 0 is the one on show and must stay
    // awake.
    window.tab(1)->hiddenSince = clock;
    window.tab(2)->hiddenSince = clock;
    // One minute past the policy's delay, whatever it is set to, so both tabs are due.
    clock += std::chrono::seconds(static_cast<int>(controller->policy.delay) + 60);
    // Empty until the sweep reports, which keeps "no answer yet" apart from "nothing slept".
    std::optional<std::vector<std::string>> slept;
    controller->sweep([&](std::vector<std::string> ids) { slept = ids; });
    ASSERT_TRUE(runUntil([&] { return slept.has_value(); }, 10000));
    EXPECT_EQ(slept->size(), 2u);
    EXPECT_TRUE(window.tab(1)->isHibernated() && window.tab(2)->isHibernated());
    // Exactly two fewer: the process of the shown site has to survive.
    EXPECT_TRUE(runUntil([&] { return webProcesses() == awake - 2; }, 20000))
        << webProcesses() << " web processes of " << awake << " after two of three sites slept";
    EXPECT_TRUE(runUntil([&] { return gone == nullptr; })) << "the card lets the sleeping page's view go";
    EXPECT_EQ(window.card->host().shownPage(), GTK_WIDGET(window.page(0)->view())) << "the shown page stays";
    // Stopped while the clock and window it works with still exist.
    controller->stop();
}

}  // namespace
}  // namespace vesk::testing

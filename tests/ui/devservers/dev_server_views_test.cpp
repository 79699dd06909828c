// The dev-server chip section and the stopped-server page, built in real windows, pressed through
// their rows and buttons, and drawn in light and dark.

#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gtkmm/window.h>

#include "core/browser/failure_codes.h"
#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/devservers/dev_server_views.h"

namespace vesk::testing {
namespace {

// A fixed server whose values reappear in the expected texts. Its project ID equals the path of
// shop(), and its start time is the base for the uptime: the chip test sets its clock 42 seconds
// later.
DevServer runningServer() {
    DevServer server;
    server.pid = 4242;
    server.port = 5173;
    server.command = "vite --port 5173";
    server.cwd = "/home/me/shop";
    server.projectID = "/home/me/shop";
    server.startedAt = dateFromUnixSeconds(1'780'000'000);
    server.addresses = {"*"};
    server.tool = "vite";
    return server;
}

AgentProject shop() {
    AgentProject project;
    project.path = "/home/me/shop";
    project.name = "Shop";
    return project;
}

// Saves a light and a dark picture, giving the window time to restyle before each. It ends with a
// default override and not with none, so what follows is drawn in light whatever the desktop
// prefers.
void screenshots(Gtk::Widget& widget, const std::string& name) {
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        spin(400);
        render(widget, screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
    }
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
}

TEST(DevServerChipSection, ShowsTheServerAndItsProjectAndActs) {
    // Every callback adds a line to this one list, so the test can check the order of the calls as
    // well as their number.
    std::vector<std::string> done;
    DevServerActions actions{
        .sendTask = [&](const AgentProject& project) { done.push_back("task " + project.name); },
        .openTerminal = [&](const std::string& folder) { done.push_back("terminal " + folder); },
        .showInFiles = [&](const std::string& folder) { done.push_back("files " + folder); },
        .copied = [&] { done.push_back("copied"); },
    };
    Date now = dateFromUnixSeconds(1'780'000'042);
    Gtk::Window window;
    window.set_default_size(320, 200);
    // The home folder and the clock are passed in, which makes the texts independent of the
    // machine: /home/me/shop is shown as ~/shop, and the uptime stays at 42 seconds however long
    // the test runs.
    auto* section = Gtk::make_managed<DevServerChipSection>(
        runningServer(), shop(), "http://localhost:5173/cart", [&] { done.push_back("close"); }, actions, "/home/me",
        [&] { return now; });
    section->set_margin(12);
    window.set_child(*section);
    window.present();
    ASSERT_TRUE(runUntil([&] { return section->get_width() > 0; }));
    EXPECT_EQ(section->line().get_text(), "vite --port 5173 · pid 4242 · up 42\u00A0s");
    // Each label in this text ends with a bar. Searching with the bar makes sure that the label
    // ends there and isn't the start of a longer path.
    EXPECT_NE(shownLabels(*section).find("~/shop|"), std::string::npos);
    EXPECT_EQ(section->rowTitles(),
              (std::vector<std::string>{"Send a task to Shop…", "Open in a terminal", "Show in Files", "Copy URL"}));
    EXPECT_NE(shownLabels(*section).find("Ctrl+E|"), std::string::npos);
    screenshots(window, "devserver-chip-section");

    for (const auto& title : section->rowTitles()) EXPECT_TRUE(section->press(title));
    // Four rows give eight entries, because each press calls close before its action. Swapping the
    // two calls in the view would fail here.
    EXPECT_EQ(done, (std::vector<std::string>{"close", "task Shop", "close", "terminal /home/me/shop", "close",
                                              "files /home/me/shop", "close", "copied"}));
    // The clipboard answers asynchronously through the main loop. The optional tells an answer
    // that hasn't come yet from one that is an empty text.
    std::optional<std::string> pasted;
    section->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = section->get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, "http://localhost:5173/cart");

    // A server in no project: the line alone.
    DevServerChipSection bare(runningServer(), std::nullopt, "http://localhost:5173/", {}, {}, "/home/me", [&] { return now; });
    EXPECT_TRUE(bare.rowTitles().empty());
    // Comparing the whole text, and not searching in it, shows that the folder and the shortcut
    // are gone too.
    EXPECT_EQ(shownLabels(bare), "vite --port 5173 · pid 4242 · up 42\u00A0s|");
}

TEST(LocalServerErrorView, Sentence) {
    StoppedServer bare{"localhost:3000", 3000, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    Date now = dateFromUnixSeconds(1'780'000'000);
    EXPECT_EQ(LocalServerErrorView::sentence(bare, now), "Nothing is running on localhost:3000.");
    // The ampersand in the name is deliberate: the sentence is Pango markup, where a bare one
    // would be invalid, so it must come out escaped.
    StoppedServer known{"localhost:3000", 3000, "Shop & Co", "/home/me/shop", "vite", now - std::chrono::minutes(5)};
    std::string text = LocalServerErrorView::sentence(known, now);
    // rfind with position 0 can only match at the very start, so this is a test for a prefix. The
    // wording of the time near the end is left unchecked.
    EXPECT_EQ(text.rfind("Nothing is running on localhost:3000. Shop &amp; Co ran <span font_family=\"monospace\"", 0), 0u) << text;
    EXPECT_NE(text.find(">vite</span> here "), std::string::npos);
    EXPECT_EQ(text.back(), '.');
}

TEST(LocalServerErrorView, FollowsTheWait) {
    auto monitor = std::make_shared<DevServerMonitor>(DevServerMonitor::Readers{});
    DevServers servers(monitor, std::nullopt);
    int probes = 0;
    // Stands in for the real port check and reports the server as still down each time, so a wait
    // can only end by being stopped or by running out. The answer is posted to the main loop, and
    // so arrives after the call has returned.
    servers.probe = [&](int, double, std::function<void(bool)> done) {
        ++probes;
        main_loop::post([done] { done(false); });
    };
    // A short interval between probes lets the test see one soon after the wait begins.
    servers.timing.probe = 0.05;
    Window browser("a");
    auto tab = browser.tab("a");
    browser.page("a");
    PageFailure failure;
    failure.url = "http://localhost:3000/";
    failure.code = failure_code::cannotConnect;
    failure.message = "Could not connect to the server.";
    // The tab carries the same failure that the page is given, so that the two agree when the page
    // follows the tab's state.
    tab->pageFailure.set(failure);
    std::vector<std::string> terminals;
    StoppedServer stopped{"localhost:3000", 3000, "Shop", "/home/me/shop", "vite", now() - std::chrono::minutes(3)};

    Gtk::Window window;
    window.set_default_size(700, 500);
    auto* page = Gtk::make_managed<LocalServerErrorView>(tab, servers, failure, stopped,
                                                         [&](const std::string& folder) { terminals.push_back(folder); });
    window.set_child(*page);
    window.present();
    ASSERT_TRUE(runUntil([&] { return page->get_width() > 0; }));
    EXPECT_EQ(page->shownPart(), "none");
    EXPECT_NE(shownLabels(*page).find("Details|"), std::string::npos);
    screenshots(window, "stopped-server-page");

    EXPECT_TRUE(page->press("Open a terminal in Shop"));
    EXPECT_EQ(terminals, std::vector<std::string>{"/home/me/shop"});
    EXPECT_TRUE(page->press("Reload when it’s back"));
    ASSERT_TRUE(runUntil([&] { return page->shownPart() == "waiting"; }));
    ASSERT_TRUE(runUntil([&] { return probes > 0; }));
    screenshots(window, "stopped-server-waiting");
    // press returns false for a button that isn't on show, which is how this test tells hidden
    // buttons from visible ones.
    EXPECT_FALSE(page->press("Reload when it’s back")) << "not shown while waiting";
    EXPECT_TRUE(page->press("Stop waiting"));
    EXPECT_EQ(page->shownPart(), "none");
    // Stopping must remove the wait from the shared list as well as from the page, or the probing
    // would go on unseen.
    EXPECT_TRUE(servers.waits.get().empty());

    // With no time allowed the wait runs out almost at once, which brings up the part for a server
    // that is still off without a long test.
    servers.timing.maximumWait = 0;
    EXPECT_TRUE(page->press("Reload when it’s back"));
    ASSERT_TRUE(runUntil([&] { return page->shownPart() == "stillOff"; }));
    EXPECT_NE(shownLabels(*page).find("localhost:3000 is still off.|"), std::string::npos);
    screenshots(window, "stopped-server-still-off");
    // The limit is raised before waiting again. Left at 0, the new wait would run out as well, and
    // the page would not stay on the waiting part.
    servers.timing.maximumWait = 600;
    EXPECT_TRUE(page->press("Keep waiting"));
    ASSERT_TRUE(runUntil([&] { return page->shownPart() == "waiting"; }));
    // The wait begun by the last press is still running, so the servers are shut down while the
    // page and the probe counter still exist.
    servers.shutdown();

    // Without the log's facts: the short sentence and no terminal.
    StoppedServer bare{"localhost:3000", 3000, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    LocalServerErrorView plain(tab, servers, failure, bare, {});
    // The project's name and folder are unknown here and the terminal callback is empty, so the
    // button isn't offered and the press finds nothing.
    EXPECT_FALSE(plain.press("Open a terminal in Shop"));
}

}  // namespace
}  // namespace vesk::testing

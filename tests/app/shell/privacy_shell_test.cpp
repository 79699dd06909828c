#include <gtest/gtest.h>

#include <gtkmm/settings.h>
#include "app/shell/browser_windows.h"
#include "app/shell/private_windows.h"
#include "app/shell/tab_pages.h"
#include "core/downloads/download_item.h"
#include "core/history/history_archive.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "shell_fixture.h"
#include "support/fake_notification_server.h"
#include "support/local_server.h"

#include "support/rendering.h"
#include "support/stream_server.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "ui/card/card_bars.h"
#include "web/favicons/favicon_store.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {
namespace {

// Pages that set a cookie and tell whether the browser sent one.
class PrivacyShell : public ShellFixture {
protected:
    void SetUp() override {
        server.route("/set", ServerResponse{200, "text/html; charset=utf-8", "<title>Set</title>set",
                                            {{"Set-Cookie", "visit=1; Path=/; Max-Age=3600"}}});
        server.route("/echo", [](const ServerRequest& request) {
            auto cookie = request.headers.find("cookie");
            std::string told = cookie == request.headers.end() ? "none" : cookie->second;
            return ServerResponse{200, "text/html; charset=utf-8", "<title>" + told + "</title>" + told, {}};
        });
    }

    // Loads the path in the selected tab and waits until the server has answered and the page shows.
    void show(const std::shared_ptr<BrowserModel>& model, const std::string& path) {
        auto tab = model->active();
        ASSERT_TRUE(tab);
        const int before = server.hits(path);
        const std::string url = server.url(path, "127.0.0.1");
        tab->load(url, VisitTransition::typed);
        ASSERT_TRUE(runUntil([&] { return server.hits(path) > before && tab->url.get() == url && !tab->loading.get(); }, 20000))
            << url;
    }
    // The cookie the server last saw on "/echo", as the page's title tells it.
    static std::string echoed(const std::shared_ptr<BrowserModel>& model) {
        auto tab = model->active();
        runUntil([&] { return !tab->title.get().empty() && tab->title.get() != "127.0.0.1"; }, 5000);
        return tab->title.get();
    }

    LocalServer server;
};

TEST_F(PrivacyShell, PrivateWindowsCopyTheFrontWindowAndKeepNothing) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto normal = delegate->windows().entries().front()->model;
    normal->setTabLayout(TabLayout::horizontal);
    normal->setSidebarVisible(false);

    auto first = delegate->privateWindows().open();
    EXPECT_EQ(first->model->mode(), BrowsingMode::private_);
    EXPECT_EQ(first->model->tabLayout.get(), TabLayout::horizontal);
    EXPECT_FALSE(first->model->sidebarVisible.get());
    // Decisions: the window inherits the session's allow; its own deny stays in the window.
    const SiteOrigin site{"http", "127.0.0.1", server.port()};
    delegate->session()->permissions()->set(PermissionDecision::allow, {PermissionKind::location}, site);
    EXPECT_EQ(first->model->permissions()->decision(PermissionKind::location, site), PermissionDecision::allow);
    first->model->permissions()->set(PermissionDecision::deny, {PermissionKind::microphone}, site);
    EXPECT_EQ(first->model->permissions()->decision(PermissionKind::microphone, site), PermissionDecision::deny);
    EXPECT_EQ(delegate->session()->permissions()->decision(PermissionKind::microphone, site), PermissionDecision::ask);
    show(first->model, "/set");
    show(first->model, "/echo");
    EXPECT_EQ(echoed(first->model), "visit=1");

    // A link opened in a new window stays private.
    ASSERT_TRUE(first->model->openInNewWindow);
    first->model->openInNewWindow(server.url("/echo", "127.0.0.1"));
    ASSERT_EQ(delegate->privateWindows().entries().size(), 2u);
    auto second = delegate->privateWindows().entries().back();
    EXPECT_EQ(second->model->mode(), BrowsingMode::private_);
    ASSERT_TRUE(runUntil([&] { return second->model->active()->url.get() == server.url("/echo", "127.0.0.1"); }, 20000));
    EXPECT_EQ(echoed(second->model), "none") << "each private window has its own cookies";

    // Closing answers a waiting prompt no and lets go of the window's website data.
    auto tab = first->model->active();
    std::vector<bool> answers;
    tab->mediaCaptureHandler(MediaCaptureAsk{tab->id(), SiteOrigin{"http", "127.0.0.1", server.port()}, std::nullopt,
                                             {PermissionKind::camera}},
                             [&](bool allow) { answers.push_back(allow); });
    ASSERT_EQ(first->model->permissionPrompts().requests.get().size(), 1u);
    bool ended = false;
    delegate->privateWindows().onSessionEnded = [&] { ended = true; };
    first->window->close();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(first->model->tabs.get().empty());
    EXPECT_TRUE(runUntil([&] { return ended; }, 10000));

    auto third = delegate->privateWindows().open();
    show(third->model, "/echo");
    EXPECT_EQ(echoed(third->model), "none");
    delegate->shutdown();
}

TEST_F(PrivacyShell, APrivateWindowsHiddenTabsSleepAsNormalOnesDo) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto window = delegate->privateWindows().open();
    show(window->model, "/echo");
    TabPointer hidden = window->model->active();
    window->model->newTab(server.url("/set", "127.0.0.1"));
    ASSERT_TRUE(runUntil([&] { return window->model->active() != hidden; }));
    TabSleepController& sleep = *delegate->workspace().tabSleep();
    sleep.policy.delay = 0;
    auto sweep = [&] {
        std::optional<std::vector<std::string>> slept;
        sleep.sweep([&](std::vector<std::string> ids) { slept = std::move(ids); });
        EXPECT_TRUE(runUntil([&] { return slept.has_value(); }, 10000));
        return slept.value_or(std::vector<std::string>{});
    };
    EXPECT_EQ(sweep(), std::vector<std::string>{hidden->id()}) << "the private window's hidden tab sleeps";
    window->window->close();
    EXPECT_TRUE(sweep().empty()) << "a closed private window is no longer swept";
    delegate->shutdown();
}

// A site's camera request asks inside the page card, not in a sheet over the window; a click on
// "Don’t Allow" answers it.
TEST_F(PrivacyShell, ASitesCameraRequestAsksInsideThePageCard) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    show(entry->model, "/set");
    auto tab = entry->model->active();
    std::vector<bool> answers;
    tab->mediaCaptureHandler(MediaCaptureAsk{tab->id(), SiteOrigin{"http", "127.0.0.1", server.port()}, std::nullopt,
                                             {PermissionKind::camera}},
                             [&](bool allow) { answers.push_back(allow); });
    const std::string question = entry->model->permissionPrompts().requests.get().at(0).question();
    Gtk::Widget* bar = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto* each : testing::all<PermissionPromptBar>(*entry->window))
            if (each->get_mapped() && testing::showsLabel(*each, question)) bar = each;
        return bar && bar->get_width() > 0;
    }, 10000)) << question;
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        EXPECT_FALSE(window->get_visible() && window != entry->window.get() && window->get_modal()) << "no sheet over the window";

    if (!testing::screenshotPath("permission-bar-light.png").empty()) {
        testing::screenshotScreen(*bar, "permission-bar-light.png");
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        testing::screenshotScreen(*bar, "permission-bar-dark.png");
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    Gtk::Button* deny = nullptr;
    for (auto* button : testing::all<Gtk::Button>(*bar))
        if (testing::showsLabel(*button, "Don\u2019t Allow")) deny = button;
    ASSERT_TRUE(deny);
    graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(deny->get_width() / 2.0), static_cast<float>(deny->get_height() / 2.0)), at;
    ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(deny->gobj()), GTK_WIDGET(entry->window->gobj()), &in, &at));
    double shadowX = 0, shadowY = 0;  // the surface holds the window's shadow too
    gtk_native_get_surface_transform(GTK_NATIVE(entry->window->gobj()), &shadowX, &shadowY);
    testing::xdotool(*entry->window, "mousemove --window %1 " + std::to_string(static_cast<int>(at.x + shadowX)) + " " +
                                         std::to_string(static_cast<int>(at.y + shadowY)) + " click 1");
    ASSERT_TRUE(runUntil([&] { return answers == std::vector<bool>{false}; }, 10000));
    EXPECT_TRUE(runUntil([&] { return !bar->get_mapped(); }));
    EXPECT_TRUE(entry->model->permissionPrompts().requests.get().empty());
    delegate->shutdown();
}

// The engine lets a page ask only from a user's click.
TEST_F(PrivacyShell, ASitesNotificationAsksInTheCardAndItsClickBringsItsTabForward) {
    FakeNotificationServer desktop;
    ASSERT_TRUE(desktop.start());
    // The click reaches the default application's action; the others' tests keep theirs.
    GApplication* before = g_application_get_default();
    g_application_set_default(G_APPLICATION(testApplication().gobj()));
    server.route("/notify", ServerResponse{200,
                                           "text/html; charset=utf-8",
                                           R"html(<title>Builds</title><body style="margin:0">
<button style="position:fixed;inset:0;width:100%;height:100%" onclick="
Notification.requestPermission().then((v) => { window.result = v; })">Turn on notifications</button>
<script>window.result = "none"; function notify() { new Notification("Build finished", {body: "All green"}); }</script>)html",
                                           {}});
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    show(entry->model, "/notify");
    auto page = entry->model->active();
    WebKitWebView* view = web::WebTab::of(*page)->view();
    const std::string site = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(runUntil(
        [&] { return gtk_widget_get_mapped(GTK_WIDGET(view)) && gtk_widget_get_width(GTK_WIDGET(view)) > 0; }, 10000));
    graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(GTK_WIDGET(view)) / 2.0), 100.0f),
                     at;
    ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(view), GTK_WIDGET(entry->window->gobj()), &in, &at));
    double shadowX = 0, shadowY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(entry->window->gobj()), &shadowX, &shadowY);
    const std::string question = "Allow " + site + " to show notifications?";
    PermissionPromptBar* bar = nullptr;
    auto asked = [&] {
        for (auto* each : testing::all<PermissionPromptBar>(*entry->window))
            if (each->get_mapped() && testing::showsLabel(*each, question)) bar = each;
        return bar && bar->get_width() > 0;
    };
    // A loaded machine's web process may not yet take the first click: it is made again.
    for (int attempt = 0; attempt < 3 && !asked(); ++attempt) {
        testing::xdotool(*entry->window, "mousemove --window %1 " + std::to_string(static_cast<int>(at.x + shadowX)) +
                                             " " + std::to_string(static_cast<int>(at.y + shadowY)) + " click 1");
        runUntil(asked, 10000);
    }
    ASSERT_TRUE(asked()) << question;
    if (!testing::screenshotPath("notification-bar-light.png").empty()) {
        testing::screenshotScreen(*bar, "notification-bar-light.png");
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        testing::screenshotScreen(*bar, "notification-bar-dark.png");
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    for (auto* check : testing::all<Gtk::CheckButton>(*bar)) check->set_active(true);
    Gtk::Button* allow = nullptr;
    for (auto* button : testing::all<Gtk::Button>(*bar))
        if (testing::showsLabel(*button, "Allow")) allow = button;
    ASSERT_TRUE(allow);
    g_signal_emit_by_name(allow->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return evaluate(view, "result") == "granted"; }, 10000));
    EXPECT_EQ(delegate->session()->permissions()->decision(PermissionKind::notifications,
                                                           SiteOrigin{"http", "127.0.0.1", server.port()}),
              PermissionDecision::allow);

    // Shown while another tab is in front; its click brings the page's tab back.
    auto other = entry->model->tabs.get().at(1);
    entry->model->select(other);
    ASSERT_EQ(entry->model->active(), other);
    evaluate(view, "notify(); true");
    ASSERT_TRUE(runUntil([&] { return desktop.shown.size() == 1; }, 10000));
    EXPECT_EQ(desktop.shown[0].summary, "Build finished");
    EXPECT_EQ(desktop.shown[0].body, site + "\nAll green");
    desktop.click(desktop.shown[0].id);
    EXPECT_TRUE(runUntil([&] { return entry->model->active() == page; }, 10000));
    delegate->shutdown();
    g_application_set_default(before);
}

TEST_F(PrivacyShell, ClearingSiteDataForgetsTheNormalWindowsCookiesAndClosedTabs) {
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto normal = delegate->windows().entries().front()->model;
    show(normal, "/set");
    show(normal, "/echo");
    ASSERT_EQ(echoed(normal), "visit=1");
    normal->close(normal->tabs.get().back());
    ASSERT_EQ(normal->closedTabCount(), 1);

    auto& cleaner = delegate->browsingData();
    std::optional<BrowsingDataClearResult> result;
    ASSERT_TRUE(cleaner.clear(BrowsingDataKinds{BrowsingDataKinds::siteData | BrowsingDataKinds::history},
                              BrowsingDataRange::allTime, [&](const BrowsingDataClearResult& done) { result = done; }));
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(cleaner.problem.get(), std::nullopt);
    EXPECT_EQ(result->closedTabs, 1);
    EXPECT_EQ(normal->closedTabCount(), 0);
    EXPECT_NE(result->summary().find("cookies and site data"), std::string::npos) << result->summary();

    const int before = static_cast<int>(server.requests("/echo").size());
    normal->active()->reload();
    ASSERT_TRUE(runUntil([&] { return static_cast<int>(server.requests("/echo").size()) > before; }, 20000));
    const auto last = server.requests("/echo").back();
    EXPECT_FALSE(last.headers.contains("cookie")) << "the server no longer gets the cookie";
    delegate->shutdown();
}

TEST_F(PrivacyShell, ClearingTodayRemovesTodaysHistoryIconsDownloadsAndEveryClosedTab) {
    const Date today = dateFromUnixSeconds(std::floor(unixSeconds(vesk::now())));
    const Date earlier = today - std::chrono::hours(72);
    HistoryVisit old{.id = "5E1C3A1E-0000-4000-8000-000000000001", .url = "https://old.example/", .title = "Old"};
    old.visitedAt = old.lastVisitedAt = earlier;
    const fs::path days = folder / "Library" / "history";
    writeFile(days / history_archive::fileName(earlier), history_archive::encode({old}));
    auto download = [](const std::string& id, Date started) {
        return toJson(DownloadRecord{.id = id, .startedAt = started, .filename = id + ".txt", .state = "finished", .finishedAt = started});
    };
    writeFile(folder / "downloads.json", Json{{"downloads", Json::array({download("recent", today), download("older", earlier)})}}.dump());
    const fs::path icons = tab_pages::normalFavicons()->directory();
    fs::create_directories(icons);
    writeFile(icons / "recent-icon.png", "png");
    writeFile(icons / "older-icon.png", "png");
    fs::last_write_time(icons / "older-icon.png", fs::last_write_time(icons / "older-icon.png") - std::chrono::hours(72));

    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto& history = delegate->workspace().history();
    PageVisit visit;
    visit.context.url = "https://today.example/";
    visit.context.title = "Today";
    visit.tabID = newUUID();
    visit.transition = VisitTransition::typed;
    history.record(visit);
    ASSERT_TRUE(runUntil([&] { return fs::exists(days / history_archive::fileName(vesk::now())); }, 10000));

    auto normal = delegate->windows().entries().front()->model;
    normal->close(normal->tabs.get().back());
    auto other = delegate->windows().openNew();
    show(other->model, "/echo");
    delegate->windows().close(other->window.get());
    ASSERT_EQ(delegate->windows().closedWindows.get().size(), 1u);

    auto& cleaner = delegate->browsingData();
    std::optional<BrowsingDataClearResult> result;
    const BrowsingDataKinds kinds{BrowsingDataKinds::history | BrowsingDataKinds::siteIcons | BrowsingDataKinds::downloadsList |
                                  BrowsingDataKinds::tabGroups};
    ASSERT_TRUE(cleaner.clear(kinds, BrowsingDataRange::today, [&](const BrowsingDataClearResult& done) { result = done; }));
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(cleaner.problem.get(), std::nullopt);

    ASSERT_TRUE(result->history);
    EXPECT_EQ(result->history->visits, 1);
    EXPECT_EQ(history_archive::decode(readFile(days / history_archive::fileName(earlier))).visits, std::vector{old});
    EXPECT_TRUE(!fs::exists(days / history_archive::fileName(vesk::now())) ||
                history_archive::decode(readFile(days / history_archive::fileName(vesk::now()))).visits.empty());
    EXPECT_FALSE(fs::exists(icons / "recent-icon.png"));
    EXPECT_TRUE(fs::exists(icons / "older-icon.png"));
    EXPECT_GE(result->favicons, 1);
    EXPECT_EQ(result->downloads, 1);
    ASSERT_TRUE(runUntil([&] {
        auto stored = json::parse(readFile(folder / "downloads.json"));
        return stored && (*stored)["downloads"].size() == 1 && (*stored)["downloads"][0]["id"] == "older";
    }, 10000)) << readFile(folder / "downloads.json");
    EXPECT_EQ(result->closedTabs, 2) << "the closed tab and the closed window's tab";
    EXPECT_EQ(normal->closedTabCount(), 0);
    EXPECT_TRUE(delegate->windows().closedWindows.get().empty());
    EXPECT_TRUE(result->tabGroupsCleared);
    EXPECT_TRUE(result->summary().starts_with("Cleared 1 visit, ")) << result->summary();
    EXPECT_TRUE(result->summary().ends_with("1 downloads list entry, and tab groups from today.")) << result->summary();
    EXPECT_EQ(normal->tabs.get().size(), 1u) << "open tabs stay";
    delegate->shutdown();
}

TEST_F(PrivacyShell, ClosingAPrivateWindowCancelsItsRunningDownload) {
    StreamServer files;
    files.route("/slow", StreamResponse{.headers = {{"Content-Type", "application/octet-stream"},
                                                    {"Content-Disposition", "attachment; filename=\"slow.iso\""}},
                                        .length = 256 << 20,
                                        .pauseMsEvery64K = 20});
    writeSession({{""}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto window = delegate->privateWindows().open();
    auto downloads = window->model->downloads();
    ASSERT_NE(downloads, delegate->session()->downloads());
    fs::create_directories(folder / "Downloads");
    downloads->setDirectory(folder / "Downloads");
    show(window->model, "/echo");
    web::WebTab::of(*window->model->active())->startDownload(files.url("/slow"), false);
    ASSERT_TRUE(runUntil([&] { return !downloads->items.get().empty(); }, 10000));
    auto item = downloads->items.get().front();
    ASSERT_TRUE(runUntil([&] { return item->receivedBytes.get() > 0 && item->partialFile.get(); }, 10000));
    const fs::path partial = *item->partialFile.get();
    EXPECT_TRUE(fs::exists(partial));

    window->window->close();
    EXPECT_TRUE(runUntil([&] { return std::holds_alternative<DownloadItem::Cancelled>(item->state.get()); }, 10000));
    EXPECT_TRUE(runUntil([&] { return !fs::exists(partial); }, 10000)) << partial;
    EXPECT_FALSE(fs::exists(folder / "Downloads" / "slow.iso"));
    EXPECT_TRUE(delegate->session()->downloads()->items.get().empty()) << "the normal list never hears of it";
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk::testing

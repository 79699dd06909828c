#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "app/shell/private_windows.h"
#include "shell_fixture.h"
#include "support/local_server.h"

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
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    auto normal = delegate->windows().entries().front()->model;
    normal->setTabLayout(TabLayout::horizontal);
    normal->setSidebarVisible(false);

    auto first = delegate->privateWindows().open();
    EXPECT_EQ(first->model->mode(), BrowsingMode::private_);
    EXPECT_EQ(first->model->tabLayout.get(), TabLayout::horizontal);
    EXPECT_FALSE(first->model->sidebarVisible.get());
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
    delegate->willTerminate();
}

TEST_F(PrivacyShell, ClearingSiteDataForgetsTheNormalWindowsCookiesAndClosedTabs) {
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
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
    delegate->willTerminate();
}

}  // namespace
}  // namespace vesk::testing

// The comparison model over the real hidden page reader: a refresh replaces the run's hidden
// web views instead of adding to them.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/browser/window_fixture.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/history/fake_intelligence.h"
#include "core/threads/hub_fakes.h"
#include "support/gtk_warnings.h"
#include "support/stream_server.h"
#include "support/testing.h"
#include "web/comparison/web_comparison_pages.h"

namespace vesk::testing {
namespace {

// The never-shown windows that carry a hidden reader's web view.
int hiddenViews() {
    int count = 0;
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        // The list model returns a new reference for each window, which is dropped below. The
        // child is only borrowed, and the type check is false for a window with no child.
        auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
        if (WEBKIT_IS_WEB_VIEW(gtk_window_get_child(window))) ++count;
        g_object_unref(window);
    }
    return count;
}

// Members are destroyed in reverse order, so the model goes first, while the hub, filter and pages
// it was built from still exist.
class RefreshedHiddenReads : public ::testing::Test {
protected:
    RefreshedHiddenReads() {
        hub.load();
        runUntil([&] { return hub.isLoaded.get(); });
        // Pages that take minutes to arrive, so every read is still loading when it is replaced.
        for (const char* name : {"shop", "store", "mart"}) {
            std::string path = std::string("/") + name;
            // Each page is 64 MiB in 1024 chunks of 64 KiB. With 500 ms per chunk that is about
            // 512 seconds, far longer than the test runs.
            server.route(path, {.headers = {{"Content-Type", "text/html"}}, .length = 64 << 20, .sendBytes = 64 << 20,
                                .pauseMsEvery64K = 500});
            window.tab(name)->url.set(server.url(path));
        }
    }
    ~RefreshedHiddenReads() override {
        model.cancelAll();
        // Hidden views may take some main loop turns to go, so the session is given up only after
        // the count reaches zero or the wait runs out.
        runUntil([] { return hiddenViews() == 0; });
        g_object_unref(session);
    }
    std::vector<std::string> ids() const { return {window.id("shop"), window.id("store"), window.id("mart")}; }

    StreamServer server;
    TempFolder temp;
    AgentThreadStore store{temp / "Threads"};
    FakeLauncher launcher;
    FakeChanges changes;
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
    FakeIntelligence client;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    web::WebComparisonPages pages{[this] { return session; }, detector};
    Window window{"shop store mart"};  // tabs without web views: read hidden
    TabComparisonModel model{{hub, client, filter, pages, [] { return IntelligenceAvailability::ready; },
                              [] { return AgentProvider::claude; }, [] {}, [](bool) { return VeskRGBA{0, 0.4, 0.9, 1}; }}};
};

TEST_F(RefreshedHiddenReads, RefreshPressedSeveralTimesKeepsOneSetOfHiddenViews) {
    GtkWarnings problems("");
    ASSERT_EQ(hiddenViews(), 0);
    auto id = model.compare(ids(), window.model);
    ASSERT_TRUE(id);
    EXPECT_EQ(hiddenViews(), 3) << "one hidden view per closed tab";
    for (int press = 1; press <= 4; ++press) {
        model.retry(*id, window.model);
        // Polling allows for replaced views that close a little later. If refreshes added views,
        // the count would climb from 3 to 15 over the four presses and never settle at 3.
        EXPECT_TRUE(runUntil([] { return hiddenViews() == 3; }, 2000)) << "after refresh " << press << ": " << hiddenViews();
    }
    EXPECT_TRUE(model.isRunning(*id));

    model.cancelAll();
    EXPECT_TRUE(runUntil([] { return hiddenViews() == 0; }, 2000)) << "cancelling lets go of them all";
    // No page finished loading, so nothing was there to send to the client.
    EXPECT_TRUE(client.asked.empty());
    EXPECT_EQ(problems.count(), 0) << "a replaced view's window is gone without the toolkit reaching for it";
}

}  // namespace
}  // namespace vesk::testing

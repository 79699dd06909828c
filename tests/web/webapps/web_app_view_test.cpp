// The view an installed app runs in, on the real engine: its own pages load in it, another site's
// link and window go to the browser, and its cookies stay in its own data folder.

#include <gtest/gtest.h>

#include "support/local_server.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "web/webapps/web_app_pages.h"

namespace vesk::testing {
namespace {

TEST(WebAppView, ItsOwnPagesLoadHereAndOtherSitesGoToTheBrowser) {
    LocalServer app, elsewhere(std::nullopt, "127.0.0.2");
    elsewhere.route("/news", ServerResponse{200, "text/html", "<title>News</title>"});
    std::string away = elsewhere.url("/news", "127.0.0.2");
    app.route("/", ServerResponse{200, "text/html",
                                  "<title>Board</title><a id=own href=/week>Week</a><a id=away href='" + away +
                                      "'>News</a><a id=popup target=_blank href='" + away +
                                      "'>News</a>"
                                      "<script>document.cookie = 'seen=1; max-age=600';</script>"});
    app.route("/week", ServerResponse{200, "text/html", "<title>Week</title>"});
    TempFolder folder;
    WebApps apps(folder / "WebApps", folder / "applications", "vesk");
    auto installed = apps.install("Board", app.url("/", "127.0.0.1"), "");
    ASSERT_TRUE(installed.ok()) << installed.error;
    std::vector<std::string> toBrowser;
    WebKitWebView* view =
        web::makeWebAppView(apps, *installed.value, [&](const std::string& url) { toBrowser.push_back(url); });
    GtkWidget* window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    auto title = [&] { return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : ""); };
    webkit_web_view_load_uri(view, installed.value->url.c_str());
    ASSERT_TRUE(runUntil([&] { return title() == "Board" && !webkit_web_view_is_loading(view); }, 20000));

    evaluate(view, "away.click(); true");
    ASSERT_TRUE(runUntil([&] { return toBrowser.size() == 1; }, 10000));
    EXPECT_EQ(toBrowser[0], away);
    evaluate(view, "popup.click(); true");
    ASSERT_TRUE(runUntil([&] { return toBrowser.size() == 2; }, 10000));
    EXPECT_EQ(toBrowser[1], away);
    EXPECT_EQ(elsewhere.hits("/news"), 0) << "the app never loads another site";

    evaluate(view, "own.click(); true");
    ASSERT_TRUE(runUntil([&] { return title() == "Week"; }, 10000));
    EXPECT_EQ(toBrowser.size(), 2u);
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(apps.dataOf(installed.value->id)); }, 10000))
        << "the app's site data in its own folder";
    gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace
}  // namespace vesk::testing

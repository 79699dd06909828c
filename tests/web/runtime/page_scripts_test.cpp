#include <webkit/webkit.h>

#include "support/testing.h"
#include "support/web_testing.h"
#include "web/runtime/page_scripts.h"

namespace vesk {
namespace {

TEST(PageScripts, AScriptInTheNamedWorldPostsToItsHandler) {
    testing::TempFolder temp;
    testing::writeFile(temp / "page.html", "<html><head><title>Probe page</title></head><body>hi</body></html>");

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    std::optional<Json> received;
    web::onScriptMessage(manager, "veskProbe", [&](const Json& message) { received = message; });
    web::installScript(manager, "probe.js", web::ScriptFrames::mainFrame, web::ScriptTime::documentEnd);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    g_object_ref_sink(view);
    std::string uri = "file://" + (temp / "page.html").string();
    webkit_web_view_load_uri(view, uri.c_str());

    ASSERT_TRUE(testing::runUntil([&] { return received.has_value(); }, 30000));
    EXPECT_EQ(json::string(*received, "url"), uri);
    EXPECT_EQ(json::string(*received, "title"), "Probe page");
    EXPECT_TRUE(json::boolean(*received, "isMainFrame"));

    // The page's own world cannot see the script's globals.
    EXPECT_EQ(testing::evaluate(view, "String(window.__veskProbe)"), "undefined");

    g_object_unref(view);
    g_object_unref(manager);
}

}  // namespace
}  // namespace vesk

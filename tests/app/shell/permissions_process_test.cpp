// A site's pop-up and notification allowances hold in a browser started after they were given,
// against pages served locally and the real engine.
#include "core/privacy/permission_store.h"
#include "process_fixture.h"
#include "support/local_server.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::runUntil;
using testing::ServerResponse;
namespace fs = std::filesystem;

// Opens a window with no click and says whether it opened, and how the engine answers it for
// notifications.
constexpr const char* kAsking =
    "<title>Asking</title><script>addEventListener('load', () => {"
    "  const opened = window.open('/popup') !== null;"
    "  fetch('/report?popup=' + opened + '&notifications=' + Notification.permission);"
    "});</script>";

class SitePermissionsAfterRelaunch : public testing::VeskProcesses {};

TEST_F(SitePermissionsAfterRelaunch, AnAllowedSitesPopupsAndNotificationsHoldAndAnotherSitesDoNot) {
    LocalServer allowed, other;
    for (auto* server : {&allowed, &other}) {
        server->route("/ask", ServerResponse{200, "text/html; charset=utf-8", kAsking, {}});
        server->route("/popup", ServerResponse{200, "text/html; charset=utf-8", "<title>Popup</title>popup", {}});
        server->route("/report", ServerResponse{200, "text/plain", "", {}});
    }
    // What an earlier run kept once the user allowed both.
    SitePermissions given{*SiteOrigin::fromURL(allowed.url("/"))};
    given.popups = PermissionDecision::allow;
    given.notifications = PermissionDecision::allow;
    given.updatedAt = vesk::now();
    testing::writeFile(support / "permissions.json", PermissionStore::encode({given}));

    GPid vesk = start({allowed.url("/ask"), other.url("/ask")});
    struct Case {
        LocalServer* server;
        std::string report;
    };
    for (const Case& each :
         {Case{&allowed, "popup=true&notifications=granted"}, Case{&other, "popup=false&notifications=default"}}) {
        SCOPED_TRACE(each.server->url("/"));
        ASSERT_TRUE(runUntil([&] { return !each.server->requests("/report").empty(); }, 60000))
            << testing::readFile(folder / "vesk.log");
        EXPECT_EQ(each.server->requests("/report").front().query, each.report);
    }
    EXPECT_TRUE(runUntil([&] { return allowed.hits("/popup") == 1; }, 30000)) << "the allowed site's window loads";
    EXPECT_EQ(other.hits("/popup"), 0);
    ::kill(vesk, SIGTERM);
    EXPECT_EQ(waitFor(vesk, 30000), 0);
}

}  // namespace
}  // namespace vesk

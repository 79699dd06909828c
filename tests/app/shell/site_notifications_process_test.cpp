// A site allowed to notify, as a real process meets it at launch: the first page's own web process
// knows the decision, and the desktop gets the notification with the site's icon.

#include "process_fixture.h"
#include "support/fake_notification_server.h"
#include "support/local_server.h"
#include "support/png_bytes.h"

namespace vesk {
namespace {

using testing::runUntil;

class SiteNotificationsProcess : public testing::VeskProcesses {};

TEST_F(SiteNotificationsProcess, TheLaunchPageOfAnAllowedSiteNotifiesWithItsIcon) {
    testing::FakeNotificationServer desktop;
    ASSERT_TRUE(desktop.start());
    testing::LocalServer server;
    server.route("/icon.png", testing::ServerResponse{200, "image/png", testing::solidPNG(16, 16, 0xcc3333ff)});
    // The page tells what it reads, and notifies until the test has seen enough.
    server.route("/", testing::ServerResponse{200, "text/html; charset=utf-8", R"html(<!doctype html>
<title>Geysers</title><link rel="icon" href="/icon.png">
<script>
let sent = 0;
setInterval(() => {
  document.title = "Geysers " + Notification.permission;
  if (Notification.permission === "granted") new Notification("Eruption " + ++sent, {body: "Strokkur"});
}, 200);
</script>)html"});
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    testing::writeFile(support / "permissions.json",
                       R"({"sites": [{"origin": ")" + origin +
                           R"(", "camera": "ask", "microphone": "ask", "notifications": "allow",
                           "updatedAt": "2027-01-01T00:00:00Z"}], "version": 1})");
    extraEnvironment.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
    start({server.url("/", "127.0.0.1")});

    ASSERT_TRUE(runUntil([&] { return !desktop.shown.empty(); }, 30000))
        << "no notification reached the desktop: " << testing::readFile(folder / "vesk.log");
    EXPECT_EQ(desktop.shown.front().body, "127.0.0.1:" + std::to_string(server.port()) + "\nStrokkur");
    // The icon comes once the tab has it; every notification after carries it.
    ASSERT_TRUE(runUntil([&] { return !desktop.shown.back().imagePath.empty(); }, 30000)) << "the site's icon";
    const auto path = desktop.shown.back().imagePath;
    EXPECT_EQ(path.rfind((folder / "cache").string(), 0), 0u) << path;
    const std::string png = testing::readFile(path);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace vesk

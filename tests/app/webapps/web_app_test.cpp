// An installed web app started from its desktop entry, as the desktop starts it: the built
// program opens the app's site in a window of its own, over the app's own data folder.

#include <signal.h>
#include <sys/wait.h>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include "core/webapps/web_apps.h"
#include "support/folders.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "support/xdotool.h"

namespace vesk::testing {
namespace {

void started(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<GPid*>(data) = pid; }

TEST(WebApp, ItsDesktopEntryValidatesAndStartsTheSiteInAWindowOfItsOwn) {
    LocalServer server;
    server.route("/", ServerResponse{200, "text/html",
                                     "<title>Board</title><p>Planning board</p>"
                                     "<script>document.cookie = 'seen=1; max-age=600';</script>"});
    TempFolder home;
    // As the program run from the build folder finds them.
    WebApps apps(home / "data" / "Vesk-unbundled" / "WebApps", home / "data" / "applications",
                 buildFolder() / "src" / "app" / "vesk");
    auto installed = apps.install("Planning Board", server.url("/", "127.0.0.1"), "");
    ASSERT_TRUE(installed.ok()) << installed.error;
    auto entry = apps.entryOf(installed.value->id);
    std::string validate = "desktop-file-validate '" + entry.string() + "' >&2";
    ASSERT_EQ(std::system(validate.c_str()), 0) << readFile(entry);

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_TRUE(info);
    GAppLaunchContext* context = g_app_launch_context_new();
    for (auto [name, folder] : {std::pair{"HOME", "home"},
                                {"XDG_DATA_HOME", "data"},
                                {"XDG_CONFIG_HOME", "config"},
                                {"XDG_CACHE_HOME", "cache"}}) {
        g_app_launch_context_setenv(context, name, (home / folder).c_str());
    }
    GPid pid = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                          nullptr, started, &pid, &error))
        << (error ? error->message : "");
    EXPECT_TRUE(runUntil([&] { return server.hits("/") >= 1; }, 30000)) << "the app loads its site";
    EXPECT_FALSE(windowNamed("Planning Board").empty()) << "a window of its own, named for the app";
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(apps.dataOf(installed.value->id)); }, 10000))
        << "its site data in its own folder";
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    g_spawn_close_pid(pid);
    g_object_unref(context);
    g_object_unref(info);
}

}  // namespace
}  // namespace vesk::testing

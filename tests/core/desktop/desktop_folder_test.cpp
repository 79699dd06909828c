#include "core/desktop/desktop_folder.h"

#include <gio/gio.h>
#include <glib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A file manager on the test's session bus that records the items it was asked to show.
class FakeFileManager {
public:
    FakeFileManager() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
            "</interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{&FakeFileManager::call, nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", node->interfaces[0], &table, this,
                                                   nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              [](GDBusConnection*, const gchar*, gpointer self) {
                                                  static_cast<FakeFileManager*>(self)->owned = true;
                                              },
                                              nullptr, this, nullptr);
    }
    ~FakeFileManager() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(bus_);
    }

    bool owned = false;
    std::vector<std::string> shown;

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self) {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        for (const gchar* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);) {
            static_cast<FakeFileManager*>(self)->shown.push_back(uri);
        }
        g_variant_iter_free(uris);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* bus_ = nullptr;
    guint object_ = 0;
    guint owner_ = 0;
};

// A folder name that a shell would run a command from.
const char* kHostileName = "a b'c$(touch x)";

TEST(DesktopFolder, ShowsTheFolderInTheFileManagerByItsEncodedURI) {
    TempFolder root;
    fs::path folder = root / kHostileName;
    fs::create_directories(folder);
    FakeFileManager manager;
    ASSERT_TRUE(testing::runUntil([&] { return manager.owned; }));

    desktop_folder::showInFiles(folder.string());
    ASSERT_TRUE(testing::runUntil([&] { return !manager.shown.empty(); }));
    EXPECT_EQ(manager.shown, std::vector<std::string>{"file://" + root.path().string() + "/a%20b'c$(touch%20x)"});
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(folder / "x"));
}

TEST(DesktopFolder, AFileIsShownSelectedWithoutWaitingForTheFileManager) {
    TempFolder root;
    fs::path file = root / "my notes.txt";
    testing::writeFile(file, "notes");
    FakeFileManager manager;
    ASSERT_TRUE(testing::runUntil([&] { return manager.owned; }));

    // The manager answers on this very loop: a call that waited for it would hang until its time-out.
    auto asked = std::chrono::steady_clock::now();
    desktop_folder::showItem(file.string(), root.path().string());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_TRUE(manager.shown.empty());
    ASSERT_TRUE(testing::runUntil([&] { return !manager.shown.empty(); }));
    EXPECT_EQ(manager.shown, std::vector<std::string>{"file://" + root.path().string() + "/my%20notes.txt"});
}

TEST(DesktopFolder, OpensTheTerminalInTheFolderWithoutAShell) {
    TempFolder root;
    fs::path folder = root / kHostileName;
    fs::create_directories(folder);
    fs::path record = root / "terminal-ran-in";
    fs::path terminal = root / "fake-terminal";
    testing::writeFile(terminal, "#!/bin/sh\npwd > '" + record.string() + "'\n", fs::perms(0755));

    std::string oldTerminal = g_getenv("TERMINAL") ? g_getenv("TERMINAL") : "";
    std::string oldPath = g_getenv("PATH") ? g_getenv("PATH") : "";
    g_setenv("TERMINAL", terminal.c_str(), TRUE);
    EXPECT_EQ(desktop_folder::terminal(), terminal.string());
    ASSERT_TRUE(desktop_folder::openTerminal(folder.string()));
    ASSERT_TRUE(testing::runUntil([&] { return !testing::readFile(record).empty(); }));
    EXPECT_EQ(testing::readFile(record), folder.string() + "\n");
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(folder / "x"));

    // Neither $TERMINAL nor x-terminal-emulator on the search path: nothing starts.
    g_setenv("TERMINAL", "no-such-terminal-program", TRUE);
    g_setenv("PATH", root.path().c_str(), TRUE);
    EXPECT_EQ(desktop_folder::terminal(), std::nullopt);
    EXPECT_FALSE(desktop_folder::openTerminal(folder.string()));

    g_setenv("PATH", oldPath.c_str(), TRUE);
    oldTerminal.empty() ? g_unsetenv("TERMINAL") : (void)g_setenv("TERMINAL", oldTerminal.c_str(), TRUE);
}

}  // namespace
}  // namespace vesk

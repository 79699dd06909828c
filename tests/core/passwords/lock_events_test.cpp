// What the lock watcher hears on a bus of its own: a property change counts only from the
// keyring's name, on a path of its collections and of the collection interface.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "core/passwords/device_owner.h"
#include "support/testing.h"

namespace vesk {
namespace {

// A private bus: a dbus-daemon of the test's own, reached by its address only, so the suite's other
// tests keep their session bus.
class PrivateBus {
public:
    PrivateBus() {
        auto config = folder_ / "bus.conf";
        testing::writeFile(config,
                           "<busconfig><type>session</type><listen>unix:tmpdir=" + folder_.path().string() +
                               "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        std::string configArg = "--config-file=" + config.string();
        const char* args[] = {"dbus-daemon",       configArg.c_str(), "--fork",
                              "--print-address=1", "--print-pid=1",   nullptr};
        gchar* output = nullptr;
        EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(args), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                 &output, nullptr, nullptr, nullptr));
        std::string lines = output ? output : "";
        g_free(output);
        auto newline = lines.find('\n');
        address_ = lines.substr(0, newline);
        if (newline != std::string::npos) pid_ = std::atoi(lines.c_str() + newline + 1);
    }
    ~PrivateBus() {
        for (GDBusConnection* connection : connections_) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }

    GDBusConnection* connect() {
        auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GError* error = nullptr;
        GDBusConnection* connection =
            g_dbus_connection_new_for_address_sync(address_.c_str(), flags, nullptr, nullptr, &error);
        EXPECT_NE(connection, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        if (connection) connections_.push_back(connection);
        return connection;
    }

    static bool own(GDBusConnection* connection, const char* name) {
        return call(connection, "RequestName", g_variant_new("(su)", name, 0u));
    }

    // Returns once the bus has handled everything the connection sent before.
    static bool settle(GDBusConnection* connection) { return call(connection, "GetId", nullptr); }

private:
    static bool call(GDBusConnection* connection, const char* method, GVariant* parameters) {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, parameters, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }

    testing::TempFolder folder_;
    std::string address_;
    int pid_ = 0;
    std::vector<GDBusConnection*> connections_;
};

void emitChange(GDBusConnection* from, const char* path, const char* interface, const char* property, bool value) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
    GVariant* parameters = g_variant_new("(sa{sv}as)", interface, &changed, nullptr);
    g_dbus_connection_emit_signal(from, nullptr, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  parameters, nullptr);
}

TEST(LockEvents, APropertyChangeCountsOnlyFromTheKeyringsCollections) {
    PrivateBus bus;
    GDBusConnection* keyring = bus.connect();
    GDBusConnection* stranger = bus.connect();
    GDBusConnection* listener = bus.connect();
    ASSERT_TRUE(keyring && stranger && listener);
    ASSERT_TRUE(PrivateBus::own(keyring, "org.freedesktop.secrets"));

    LockEvents events;
    int locks = 0;
    events.locked().connect([&] { ++locks; });
    events.listen(G_DBUS_CONNECTION(g_object_ref(listener)), false);
    // The end of each case: a signal of the test's own, delivered after whatever came before it.
    int marks = 0;
    guint mark = g_dbus_connection_signal_subscribe(
        listener, nullptr, "org.example.Mark", "Done", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer data) {
            ++*static_cast<int*>(data);
        },
        &marks, nullptr);
    ASSERT_TRUE(PrivateBus::settle(listener)) << "the watcher's match rules are in place";

    const char* collection = "org.freedesktop.Secret.Collection";
    const char* login = "/org/freedesktop/secrets/collection/login";
    struct Case {
        const char* why;
        GDBusConnection* from;
        const char* path;
        const char* interface;
        const char* property;
        bool value;
        int counts;
    };
    const Case cases[] = {
        {"the login collection locks", keyring, login, collection, "Locked", true, 1},
        {"the default alias locks", keyring, "/org/freedesktop/secrets/aliases/default", collection, "Locked", true, 1},
        {"it unlocks", keyring, login, collection, "Locked", false, 0},
        {"another path of the keyring's", keyring, "/org/example/Settings", collection, "Locked", true, 0},
        {"a path that only begins like the keyring's", keyring, "/org/freedesktop/secretsmanager/x", collection,
         "Locked", true, 0},
        {"another interface", keyring, login, "org.example.Settings", "Locked", true, 0},
        {"logind's session interface on the session bus", keyring, "/org/freedesktop/login1/session/_31",
         "org.freedesktop.login1.Session", "Active", false, 0},
        {"another sender", stranger, login, collection, "Locked", true, 0},
    };
    for (const auto& each : cases) {
        int before = locks, marked = marks;
        emitChange(each.from, each.path, each.interface, each.property, each.value);
        ASSERT_TRUE(PrivateBus::settle(each.from));
        g_dbus_connection_emit_signal(keyring, nullptr, "/org/example/Mark", "org.example.Mark", "Done", nullptr,
                                      nullptr);
        ASSERT_TRUE(testing::runUntil([&] { return marks > marked; })) << each.why;
        EXPECT_EQ(locks - before, each.counts) << each.why;
    }
    g_dbus_connection_signal_unsubscribe(listener, mark);
}

}  // namespace
}  // namespace vesk

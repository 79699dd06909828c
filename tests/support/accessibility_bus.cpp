/*
 * Reaches the accessibility bus through blocking GIO calls and can run a private one for a test's
 * lifetime. The AT_SPI_BUS_ADDRESS variable ties the parts together: Own sets it, the daemon it
 * spawns inherits it, and join() reads it before falling back to asking the session bus. Construct
 * Own first, then call ready(), which joins the bus and makes a first registry call. Connections
 * and variants handed back belong to the caller, who must unref them.
 */
#include "support/accessibility_bus.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/testing.h"

namespace vesk::testing::accessibility_bus {

constexpr int kTimeoutMs = 5000;

// A floating `arguments` is consumed by the GIO call, so callers can pass a fresh g_variant_new()
// without unreferencing it. A null `reply` skips the type check on the answer.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path, const char* interface,
               const char* method, GVariant* arguments, const char* reply, std::string* error) {
    GError* failure = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), interface, method, arguments,
                                                   reply ? G_VARIANT_TYPE(reply) : nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                   kTimeoutMs, nullptr, &failure);
    if (failure) {
        if (error) *error = failure->message;
        g_error_free(failure);
    }
    return answer;
}

GDBusConnection* connect(const char* text, std::string& error) {
    GError* failure = nullptr;
    // The message bus flag makes GIO send the Hello call that gives the connection its unique
    // name; a bus daemon expects that before any other call.
    auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(text, flags, nullptr, nullptr, &failure);
    if (!bus) {
        error = std::string("cannot join the accessibility bus: ") + failure->message;
        g_error_free(failure);
    }
    return bus;
}

GDBusConnection* join(std::string& error) {
    if (const char* own = g_getenv("AT_SPI_BUS_ADDRESS")) return connect(own, error);
    GError* failure = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (!session) {
        error = std::string("no session bus: ") + failure->message;
        g_error_free(failure);
        return nullptr;
    }
    GVariant* address = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, "(s)", &error);
    g_object_unref(session);
    if (!address) {
        error = "no accessibility bus: " + error;
        return nullptr;
    }
    const char* text = nullptr;
    // "&s" borrows the string from `address`, so the variant must outlive connect() and is
    // released only afterwards.
    g_variant_get(address, "(&s)", &text);
    GDBusConnection* bus = connect(text, error);
    g_variant_unref(address);
    return bus;
}

Own::Own() {
    char pattern[] = "/tmp/vesk-a11y-XXXXXX";
    // On failure folder_ stays empty and daemon_ stays 0, which ready() reports and the destructor
    // skips over.
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    const std::string address = "unix:path=" + (folder_ / "bus").string();
    const std::string listen = "--address=" + address;
    const char* argv[] = {"dbus-daemon", "--config-file=/usr/share/defaults/at-spi2/accessibility.conf", "--nofork",
                          listen.c_str(), nullptr};
    // Its registry, started by the daemon, finds the bus by the same name.
    g_setenv("AT_SPI_BUS_ADDRESS", address.c_str(), TRUE);
    GError* failure = nullptr;
    // Without DO_NOT_REAP_CHILD GLib would reap the daemon itself, and the destructor's waitpid()
    // could not wait for it to end.
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                                    G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &daemon_, &failure)) {
        g_error_free(failure);
        daemon_ = 0;
    }
}

Own::~Own() {
    g_unsetenv("AT_SPI_BUS_ADDRESS");
    if (daemon_) {
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
        g_spawn_close_pid(daemon_);
    }
    std::error_code ignored;
    // Runs after the wait, so the daemon has exited before its socket's folder goes.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool Own::ready(std::string& error) {
    if (!daemon_) {
        error = "dbus-daemon did not start";
        return false;
    }
    GDBusConnection* bus = nullptr;
    // The socket file appears some time after the spawn, so joining is tried only once it exists,
    // and again if the connection is refused.
    runUntil([&] { return std::filesystem::exists(folder_ / "bus") && (bus = join(error)) != nullptr; }, 10000);
    if (!bus) return false;
    // The registry starts with its first call, as screen readers make it.
    GVariant* desktop = call(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                             "GetChildren", nullptr, "(a(so))", &error);
    g_object_unref(bus);
    if (!desktop) return false;
    g_variant_unref(desktop);
    return true;
}

std::vector<std::string> names(GDBusConnection* bus) {
    std::vector<std::string> found;
    GVariant* answer = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                            nullptr, "(as)");
    if (!answer) return found;
    GVariantIter* iter = nullptr;
    const char* name = nullptr;
    g_variant_get(answer, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name)) found.emplace_back(name);
    g_variant_iter_free(iter);
    g_variant_unref(answer);
    return found;
}

}  // namespace vesk::testing::accessibility_bus

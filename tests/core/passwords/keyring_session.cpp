#include "keyring_session.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <atomic>

#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/library_paths.h"
#include "support/private_bus.h"

namespace vesk::testing {
namespace {

// What is running now; stopped when the process ends.
int busPid = 0;
int keyringPid = 0;
std::filesystem::path keyringHome;

void stop(int bus, int keyring) {
    if (keyring > 0) ::kill(keyring, SIGTERM);
    if (bus > 0) ::kill(bus, SIGTERM);
}

// Starts the daemon on the session's bus in `home`, unlocked with the test password; why not, or empty.
std::string startDaemon(const std::filesystem::path& home, int& daemonPid) {
    // In the foreground, as a child of this process: it reads the password from its input.
    std::string home_ = "HOME=" + home.string();
    std::string data = "XDG_DATA_HOME=" + (home / "data").string();
    std::string script =
        "exec gnome-keyring-daemon --unlock --components=secrets --foreground 2>>'" + (home / "log").string() + "'";
    const char* keyringArgs[] = {"env", home_.c_str(), data.c_str(), "/bin/sh", "-c", script.c_str(), nullptr};
    GPid pid = 0;
    gint input = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(keyringArgs), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid, &input, nullptr, nullptr, &error)) {
        std::string failure = error ? error->message : "gnome-keyring-daemon did not start";
        if (error) g_error_free(error);
        return failure;
    }
    daemonPid = pid;
    const char password[] = "test-keyring";
    bool taken = ::write(input, password, sizeof password - 1) >= 0;
    ::close(input);
    if (!taken) return "the keyring's password was not taken";
    // The daemon claims its name after it forks; wait for the default collection.
    for (int tries = 0; tries < 100; ++tries) {
        if (runInSession("gdbus call --session --dest org.freedesktop.secrets --object-path "
                         "/org/freedesktop/secrets/aliases/default --method org.freedesktop.DBus.Properties.Get "
                         "org.freedesktop.Secret.Collection Label >/dev/null 2>&1") == 0) {
            return "";
        }
        g_usleep(50000);
    }
    return "the keyring's default collection never appeared";
}

KeyringSession start(const std::filesystem::path& home) {
    KeyringSession session;
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);

    // A bus of its own: nothing but the daemon below may claim the Secret Service.
    private_bus::Bus bus = private_bus::start();
    if (!bus.failure.empty()) {
        session.failure = bus.failure;
        return session;
    }
    session.address = bus.address;
    session.busPid = bus.pid;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    session.failure = startDaemon(home, session.keyringPid);
    return session;
}

}  // namespace

const KeyringSession& keyringSession() {
    static KeyringSession session = [] {
        // The daemon now and then never takes its password on a loaded machine; a fresh one does.
        KeyringSession started;
        for (int attempt = 0; attempt < 4; ++attempt) {
            keyringHome = library_paths::testSupport() / ("keyring-home-" + std::to_string(attempt));
            started = start(keyringHome);
            if (started.failure.empty()) break;
            stop(started.busPid, started.keyringPid);
        }
        busPid = started.busPid;
        keyringPid = started.keyringPid;
        std::atexit([] { stop(busPid, keyringPid); });
        return started;
    }();
    return session;
}

std::string restartKeyring() {
    if (!keyringSession().failure.empty()) return keyringSession().failure;
    ::kill(keyringPid, SIGTERM);
    int status = 0;
    ::waitpid(keyringPid, &status, 0);
    keyringPid = 0;
    return startDaemon(keyringHome, keyringPid);
}

int runInSession(const std::string& command) {
    int status = std::system(command.c_str());  // the session's address is in this process's environment
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

constexpr const char* kSecrets = "org.freedesktop.secrets";
constexpr const char* kService = "/org/freedesktop/secrets";

GVariant* callSecrets(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                      GVariant* args) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kSecrets, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return reply;
}

}  // namespace

struct LockedKeyring::State {
    GDBusConnection* bus = nullptr;
    GDBusConnection* monitor = nullptr;
    std::string collection;
    std::atomic<int> prompts{0};
    std::atomic<int> pings{0};
};

LockedKeyring::LockedKeyring() : state_(new State) {
    GError* error = nullptr;
    const std::string& address = keyringSession().address;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    state_->bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    state_->monitor = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (!state_->bus || !state_->monitor) {
        ADD_FAILURE() << "no connection to the keyring's bus";
        if (error) g_error_free(error);
        return;
    }
    g_dbus_connection_add_filter(
        state_->monitor,
        +[](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) -> GDBusMessage* {
            auto* state = static_cast<State*>(data);
            const char* member = g_dbus_message_get_member(message);
            if (incoming && member && std::string(member) == "Prompt") ++state->prompts;
            if (incoming && member && std::string(member) == "Ping") ++state->pings;
            if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
                return message;
            // A monitor may not answer what it watches.
            g_object_unref(message);
            return nullptr;
        },
        state_, nullptr);
    const char* rules[] = {"type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'",
                           "type='method_call',interface='org.freedesktop.DBus.Peer',member='Ping',path='/vesk/drain'",
                           nullptr};
    GVariant* became = g_dbus_connection_call_sync(
        state_->monitor, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
        "BecomeMonitor", g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (became) g_variant_unref(became);
    if (error) {
        ADD_FAILURE() << "BecomeMonitor: " << error->message;
        g_clear_error(&error);
    }
    GVariant* alias = callSecrets(state_->bus, kService, "org.freedesktop.Secret.Service", "ReadAlias",
                                  g_variant_new("(s)", "default"));
    if (!alias) return;
    const char* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    state_->collection = path;
    g_variant_unref(alias);
    const char* paths[] = {state_->collection.c_str(), nullptr};
    if (GVariant* reply = callSecrets(state_->bus, kService, "org.freedesktop.Secret.Service", "Lock",
                                      g_variant_new("(^ao)", paths))) {
        g_variant_unref(reply);
    }
}

LockedKeyring::~LockedKeyring() {
    if (state_->bus && !state_->collection.empty()) {
        // Unlocks with the password the daemon was started with, over a plain session of this connection.
        GVariant* opened = callSecrets(state_->bus, kService, "org.freedesktop.Secret.Service", "OpenSession",
                                       g_variant_new("(sv)", "plain", g_variant_new_string("")));
        if (opened) {
            GVariant* output = nullptr;
            const char* session = nullptr;
            g_variant_get(opened, "(v&o)", &output, &session);
            const char password[] = "test-keyring";
            GVariant* secret = g_variant_new(
                "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, sizeof password - 1, 1), "text/plain");
            if (GVariant* reply = callSecrets(
                    state_->bus, kService, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                    "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", state_->collection.c_str(), secret))) {
                g_variant_unref(reply);
            }
            g_variant_unref(output);
            g_variant_unref(opened);
        }
    }
    if (state_->monitor) g_object_unref(state_->monitor);
    if (state_->bus) g_object_unref(state_->bus);
    delete state_;
}

bool LockedKeyring::locked() const {
    if (!state_->bus || state_->collection.empty()) return false;
    GVariant* reply = callSecrets(state_->bus, state_->collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    bool isLocked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return isLocked;
}

int LockedKeyring::prompts() const { return state_->prompts; }

void LockedKeyring::drain() {
    // A ping to nobody in particular passes the monitor after every earlier message.
    int before = state_->pings;
    g_dbus_connection_call_sync(state_->bus, "org.freedesktop.DBus", "/vesk/drain", "org.freedesktop.DBus.Peer", "Ping",
                                nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    for (int tries = 0; tries < 200 && state_->pings == before; ++tries) g_usleep(10000);
}

}  // namespace vesk::testing

#include "keyring_session.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/library_paths.h"
#include "support/private_bus.h"

namespace vesk::testing {
namespace {

void stop(const KeyringSession& session) {
    if (session.keyringPid > 0) ::kill(session.keyringPid, SIGTERM);
    if (session.busPid > 0) ::kill(session.busPid, SIGTERM);
}

KeyringSession start(int attempt) {
    KeyringSession session;
    auto home = library_paths::testSupport() / ("keyring-home-" + std::to_string(attempt));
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

    // In the foreground, as a child of this process: it reads the password from its input.
    std::string home_ = "HOME=" + home.string();
    std::string data = "XDG_DATA_HOME=" + (home / "data").string();
    std::string script = "exec gnome-keyring-daemon --unlock --components=secrets --foreground 2>'" + (home / "log").string() + "'";
    const char* keyringArgs[] = {"env", home_.c_str(), data.c_str(), "/bin/sh", "-c", script.c_str(), nullptr};
    GPid pid = 0;
    gint input = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(keyringArgs), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid, &input, nullptr, nullptr, &error)) {
        session.failure = error ? error->message : "gnome-keyring-daemon did not start";
        if (error) g_error_free(error);
        return session;
    }
    session.keyringPid = pid;
    const char password[] = "test-keyring";
    if (::write(input, password, sizeof password - 1) < 0) session.failure = "the keyring's password was not taken";
    ::close(input);
    std::string printed;
    // The daemon claims its name after it forks; wait for the default collection.
    for (int tries = 0; tries < 100; ++tries) {
        if (runInSession("gdbus call --session --dest org.freedesktop.secrets --object-path "
                         "/org/freedesktop/secrets/aliases/default --method org.freedesktop.DBus.Properties.Get "
                         "org.freedesktop.Secret.Collection Label >/dev/null 2>&1") == 0) {
            return session;
        }
        g_usleep(50000);
    }
    session.failure = "the keyring's default collection never appeared (daemon said: " + printed + ")";
    return session;
}

}  // namespace

const KeyringSession& keyringSession() {
    static int busPid = 0;
    static int keyringPid = 0;
    static KeyringSession session = [] {
        // The daemon now and then never takes its password on a loaded machine; a fresh one does.
        KeyringSession started;
        for (int attempt = 0; attempt < 4; ++attempt) {
            started = start(attempt);
            if (started.failure.empty()) break;
            stop(started);
        }
        busPid = started.busPid;
        keyringPid = started.keyringPid;
        std::atexit([] { stop(KeyringSession{"", "", busPid, keyringPid}); });
        return started;
    }();
    return session;
}

int runInSession(const std::string& command) {
    int status = std::system(command.c_str());  // the session's address is in this process's environment
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vesk::testing

#include "keyring_session.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/library_paths.h"

namespace vesk::testing {
namespace {

std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

KeyringSession start() {
    KeyringSession session;
    auto home = library_paths::testSupport() / "keyring-home";
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);

    gchar* output = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const char* busArgs[] = {"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1", nullptr};
    if (!g_spawn_sync(nullptr, const_cast<char**>(busArgs), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &output, nullptr,
                      &status, &error)) {
        session.failure = error ? error->message : "dbus-daemon did not start";
        if (error) g_error_free(error);
        return session;
    }
    std::string lines = output ? output : "";
    g_free(output);
    auto newline = lines.find('\n');
    session.address = trim(lines.substr(0, newline));
    session.busPid = std::atoi(lines.substr(newline + 1).c_str());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);

    // In the foreground, as a child of this process: it reads the password from its input.
    std::string home_ = "HOME=" + home.string();
    std::string data = "XDG_DATA_HOME=" + (home / "data").string();
    const char* keyringArgs[] = {"env", home_.c_str(), data.c_str(), "gnome-keyring-daemon", "--unlock",
                                 "--components=secrets", "--foreground", nullptr};
    GPid pid = 0;
    gint input = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(keyringArgs), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                           G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD),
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
    for (int tries = 0; tries < 400; ++tries) {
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
        KeyringSession started = start();
        busPid = started.busPid;
        keyringPid = started.keyringPid;
        std::atexit([] {
            if (keyringPid > 0) ::kill(keyringPid, SIGTERM);
            if (busPid > 0) ::kill(busPid, SIGTERM);
        });
        return started;
    }();
    return session;
}

int runInSession(const std::string& command) {
    int status = std::system(command.c_str());  // the session's address is in this process's environment
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vesk::testing

/*
 * Runs a real Syncthing process on loopback ports of its own. The constructor picks the ports and
 * API key, has the program generate a configuration, edits that file and then launches the server.
 * Ports, key and home stay fixed for the object's life, so a restart comes back at the same
 * addresses. `process_` holds the child's id while there is one to end, and -1 otherwise.
 */
#include "syncthing_instance.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <glib.h>

namespace vesk::testing {

namespace {

// The address leaves the port at 0, so the kernel picks an unused one, read back with
// `getsockname`. The socket is closed so that Syncthing can bind the port itself.
int freePort() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(listener);
    return ntohs(address.sin_port);
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    // Replaces the first match only, and leaves the text unchanged when there is none.
    if (std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

SyncthingInstance::SyncthingInstance(const std::filesystem::path& home, bool https) : home_(home) {
    std::filesystem::create_directories(home_);
    guiAddress_ = (https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(freePort());
    syncAddress_ = "tcp://127.0.0.1:" + std::to_string(freePort());
    gchar* key = g_uuid_string_random();
    apiKey_ = key;
    g_free(key);

    std::string homeOption = "--home=" + (home_ / "config").string();
    gint status = 0;
    GError* error = nullptr;
    std::vector<const char*> generate{"syncthing", "generate", homeOption.c_str(), "--no-default-folder", nullptr};
    // Waits for the command to end. A failed spawn sets `error`; a non-zero exit does not, hence
    // the fallback message. Returning here leaves `process_` at -1, so `started()` is false.
    if (!g_spawn_sync(
            nullptr, const_cast<char**>(generate.data()), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, nullptr, nullptr, &status, &error) ||
        status != 0) {
        problem_ = error ? error->message : "syncthing generate failed";
        g_clear_error(&error);
        return;
    }
    std::filesystem::path file = home_ / "config" / "config.xml";
    std::stringstream bytes;
    bytes << std::ifstream(file).rdbuf();
    std::string config = bytes.str();
    // Most patterns stop before the closing tag, which stays in place:
    // `<natEnabled>true</natEnabled>` becomes `<natEnabled>false</natEnabled>`.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"<listenAddress>default</listenAddress>", "<listenAddress>" + syncAddress_ + "</listenAddress>"},
             {"<globalAnnounceEnabled>true", "<globalAnnounceEnabled>false"},
             {"<localAnnounceEnabled>true", "<localAnnounceEnabled>false"},
             {"<relaysEnabled>true", "<relaysEnabled>false"},
             {"<natEnabled>true", "<natEnabled>false"},
             {"<urAccepted>0", "<urAccepted>-1"},
             {"<startBrowser>true", "<startBrowser>false"},
             {"<crashReportingEnabled>true", "<crashReportingEnabled>false"},
             {"<autoUpgradeIntervalH>12", "<autoUpgradeIntervalH>0"},
             {"<reconnectionIntervalS>60", "<reconnectionIntervalS>2"}})
        replace(config, from, to);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the server reads it.
    std::ofstream(file) << config;
    start();
}

void SyncthingInstance::start() {
    std::string home = "--home=" + (home_ / "config").string();
    std::string gui = "--gui-address=" + guiAddress_;
    std::string key = "--gui-apikey=" + apiKey_;
    std::string logFile = "--logfile=" + (home_ / "syncthing.log").string();
    std::vector<const char*> command{"syncthing",     "serve",        home.c_str(),   gui.c_str(),    key.c_str(),
                                     logFile.c_str(), "--no-browser", "--no-restart", "--no-upgrade", nullptr};
    gchar** environment = g_get_environ();
    // `g_environ_setenv` takes over the array and may return another, so its result has to be kept
    // each time.
    environment = g_environ_setenv(environment, "HOME", home_.c_str(), true);
    environment = g_environ_setenv(environment, "STNODEFAULTFOLDER", "1", true);
    environment = g_environ_setenv(environment, "STNOUPGRADE", "1", true);
    GError* error = nullptr;
    GPid child = 0;
    // `G_SPAWN_DO_NOT_REAP_CHILD` leaves the child for `waitpid` in `kill` and `stop`. Success
    // means the process was launched, not that its GUI answers yet.
    if (!g_spawn_async(nullptr, const_cast<char**>(command.data()), environment,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &child, &error)) {
        problem_ = error ? error->message : "syncthing serve failed to start";
        g_clear_error(&error);
    } else {
        process_ = child;
    }
    g_strfreev(environment);
}

// Reaping the child before resetting `process_` means it is really gone on return, and a later
// `stop` or the destructor finds nothing to do.
void SyncthingInstance::kill() {
    if (process_ <= 0) return;
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
}

// SIGTERM lets Syncthing shut down in order; the wait for it has no time limit.
void SyncthingInstance::stop() {
    if (process_ <= 0) return;
    ::kill(process_, SIGTERM);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
}

// Also works after `kill`, when `stop` returns at once. Otherwise its wait ensures the old process
// has given up the ports and home before the new one needs them.
void SyncthingInstance::restart() {
    stop();
    start();
}

SyncthingInstance::~SyncthingInstance() { stop(); }

}  // namespace vesk::testing

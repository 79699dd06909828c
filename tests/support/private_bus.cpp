/*
 * Starts dbus-daemon processes from configurations written on the spot and reads each one's
 * address from its standard output. One of them becomes this process's session bus through the
 * environment, which has to happen before anything connects to a bus. The configurations lie in
 * one temporary folder that is removed at normal exit.
 */
#include "support/private_bus.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <glib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::testing::private_bus {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccessibilityLauncher = "/usr/share/dbus-1/services/org.a11y.Bus.service";

// Lets anyone on the bus own any name, and starts only what `services` holds.
fs::path writeConfig(const fs::path& folder, const fs::path& services) {
    fs::create_directories(folder);
    auto config = folder / "bus.conf";
    std::ofstream file(config);
    file << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>";
    // With no service folder the daemon has nothing to launch, so a call to a name nobody owns
    // fails instead of starting a program.
    if (!services.empty()) file << "<servicedir>" << services.string() << "</servicedir>";
    file << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    return config;
}

// The buses' configuration, outside the test run's support folder: making that folder here, before
// any test, would end it before the stores that write into it at exit.
struct OwnFolder {
    fs::path path;
    OwnFolder() {
        char* made = g_dir_make_tmp("vesk-test-bus-XXXXXX", nullptr);
        path = made ? made : fs::temp_directory_path() / "vesk-test-bus";
        g_free(made);
    }
    ~OwnFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& ownFolder() {
    static const OwnFolder folder;
    return folder.path;
}

// Reads byte by byte to stop right at the newline. A daemon that exits without printing gives an
// empty line, which start() reports as a failure.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

Bus start(const fs::path& services) {
    static int serial = 0;
    Bus bus;
    // Numbered folders, bus-1 then bus-2, keep one bus's configuration from overwriting another's.
    auto config = writeConfig(ownFolder() / ("bus-" + std::to_string(++serial)), services);
    std::string configArg = "--config-file=" + config.string();
    // With --nofork the spawned pid stays the daemon's own, so stop() can signal and reap it; the
    // address goes to descriptor 1, the pipe read below.
    const char* args[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--print-address=1", nullptr};
    GPid pid = 0;
    int output = -1;
    GError* error = nullptr;
    // Its complaints (no higher descriptor limit, its folder gone at the end) are no test's concern.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    // Ended with this process, however it ends.
    auto endWithParent = [](gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); };
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(args), nullptr, flags, endWithParent, nullptr, &pid,
                                  nullptr, &output, nullptr, &error)) {
        bus.failure = error ? error->message : "dbus-daemon did not start";
        g_clear_error(&error);
        return bus;
    }
    bus.pid = pid;
    bus.address = readLine(output);
    ::close(output);
    if (bus.address.empty()) {
        bus.failure = "dbus-daemon printed no address";
        stop(bus);
    }
    return bus;
}

}  // namespace

Bus start() { return start(fs::path()); }

void stop(Bus& bus) {
    // A bus that never started or was already stopped has pid 0, and kill() with 0 would signal
    // this whole process group.
    if (bus.pid <= 0) return;
    ::kill(bus.pid, SIGTERM);
    ::waitpid(bus.pid, nullptr, 0);
    g_spawn_close_pid(bus.pid);
    bus.pid = 0;
}

bool ownSessionBus() {
    auto services = ownFolder() / "session-services";
    std::error_code ignored;
    fs::create_directories(services, ignored);
    // A machine without this file still gets a bus, only one that can launch nothing.
    if (fs::exists(kAccessibilityLauncher))
        fs::copy_file(kAccessibilityLauncher, services / fs::path(kAccessibilityLauncher).filename(),
                      fs::copy_options::overwrite_existing, ignored);
    // Static, so a repeated call reuses the same daemon. Nothing calls stop() on it: the
    // parent-death signal set at its start ends it.
    static Bus bus = start(services);
    if (!bus.failure.empty()) {
        std::fprintf(stderr, "Could not start the tests' own session bus: %s\n", bus.failure.c_str());
        return false;
    }
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), TRUE);
    // These are set when a bus launched this process, and would still point to that bus.
    g_unsetenv("DBUS_STARTER_ADDRESS");
    g_unsetenv("DBUS_STARTER_BUS_TYPE");
    return true;
}

}  // namespace vesk::testing::private_bus

#include "support/window_manager.h"

#include <chrono>
#include <csignal>
#include <string_view>

#include <sys/wait.h>

#include <gtkmm/window.h>

#include "support/testing.h"
#include "support/xdotool.h"

namespace vesk::testing {

namespace {

bool managed() {
    gchar* out = nullptr;
    g_spawn_command_line_sync("xprop -root _NET_SUPPORTING_WM_CHECK", &out, nullptr, nullptr, nullptr);
    bool named = out && std::string_view(out).find("window id #") != std::string_view::npos;
    g_free(out);
    return named;
}

// openbox names itself on the root window before it is done starting, and a window asked to show
// in between may never show: a probe window is shown, asked again while it does not, until openbox
// shows it.
bool showsWindows() {
    Gtk::Window probe;
    probe.set_default_size(40, 40);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        probe.present();
        bool shown = waitUntilViewable(probe, 1000);
        probe.hide();
        if (shown) return true;
    }
    return false;
}

}  // namespace

WindowManager::WindowManager() {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                             G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, &pid_, nullptr)) return;
    running = runUntil([] { return managed(); }, 10000) && showsWindows();
}

WindowManager::~WindowManager() {
    if (!pid_) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
    // openbox leaves its check on the root window: the next manager would count as running before
    // it manages anything.
    g_spawn_command_line_sync("xprop -root -remove _NET_SUPPORTING_WM_CHECK", nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vesk::testing

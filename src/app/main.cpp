#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/vesk_application.h"
#include "app/shell/web_app_window.h"
#include "app/shell/window_drawing.h"
#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/profiles/profile_folders.h"
#include "core/profiles/profile_names.h"
#include "core/webapps/web_apps.h"
#include "core/workspace/open_incoming.h"

namespace {

// Chooses the profile "--profile" names, making its folder on its first start; false when the
// name cannot be one.
bool chooseProfile(const std::vector<std::string>& arguments) {
    auto value = vesk::profile_names::argument(arguments);
    if (!value) return true;
    auto chosen = vesk::profile_names::chosen(*value);
    if (chosen.failed()) {
        std::fprintf(stderr, "vesk: --profile %s: %s\n", value->c_str(), chosen.error.c_str());
        return false;
    }
    if (!*chosen.value) return true;
    const std::string& name = **chosen.value;
    vesk::ProfileFolders folders(vesk::library_paths::support());
    if (!folders.contains(name)) {
        auto made = folders.create(name);
        if (made.failed()) {
            std::fprintf(stderr, "vesk: %s\n", made.error.c_str());
            return false;
        }
    }
    vesk::library_paths::useProfile(name);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    vesk::launch_trace::mark("main");
    vesk::main_loop::markMainThread();
    std::signal(SIGPIPE, SIG_IGN);
    // An installed web app runs as an application of its own.
    if (auto app = vesk::WebApps::requested(argc, argv)) return vesk::web_app_window::run(*app, argv[0]);
    std::vector<std::string> arguments(argv, argv + argc);
    if (!chooseProfile(arguments)) return 2;
    // Addresses and files become the addresses they name before the application parses them.
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (options && arguments[i] == "--") {
            options = false;
        } else if (options && arguments[i] == "--profile") {
            ++i;  // its value names no address
        } else if (!options || arguments[i].empty() || arguments[i][0] != '-') {
            arguments[i] = vesk::incomingArgument(arguments[i], folder);
        }
    }
    std::vector<char*> pointers;
    for (auto& each : arguments) pointers.push_back(each.data());
    pointers.push_back(nullptr);
    // The application opens the display as it is made; one instance runs per profile.
    auto application = [] {
        vesk::window_drawing::OpenGLHeldBack heldBack;
        return vesk::VeskApplication::create(vesk::profile_names::applicationID(vesk::library_paths::profile()));
    }();
    return application->run(static_cast<int>(arguments.size()), pointers.data());
}

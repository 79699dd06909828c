#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/vesk_application.h"
#include "app/shell/web_app_window.h"
#include "app/shell/window_drawing.h"
#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/webapps/web_apps.h"
#include "core/workspace/open_incoming.h"

int main(int argc, char* argv[]) {
    vesk::launch_trace::mark("main");
    vesk::main_loop::markMainThread();
    std::signal(SIGPIPE, SIG_IGN);
    // An installed web app runs as an application of its own.
    if (auto app = vesk::WebApps::requested(argc, argv)) return vesk::web_app_window::run(*app, argv[0]);
    // Addresses and files become the addresses they name before the application parses them.
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    std::vector<std::string> arguments(argv, argv + argc);
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (options && arguments[i] == "--") {
            options = false;
        } else if (!options || arguments[i].empty() || arguments[i][0] != '-') {
            arguments[i] = vesk::incomingArgument(arguments[i], folder);
        }
    }
    std::vector<char*> pointers;
    for (auto& each : arguments) pointers.push_back(each.data());
    pointers.push_back(nullptr);
    // The application opens the display as it is made.
    auto application = [] {
        vesk::window_drawing::OpenGLHeldBack heldBack;
        return vesk::VeskApplication::create();
    }();
    return application->run(static_cast<int>(arguments.size()), pointers.data());
}

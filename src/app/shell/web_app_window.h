#pragma once
// An installed web app run as an application of its own (`vesk --web-app <id>`): one window with
// the app's name and a small origin label in its header, no wall and no address field; addresses
// of other sites open in the browser.

#include <string>

namespace vesk::web_app_window {

// Runs the app until its window closes; answers the exit status (2 for an app that is not installed).
int run(const std::string& id, const char* program);

}  // namespace vesk::web_app_window

#pragma once
// A real window manager (openbox) on the suite's display while it lives.

#include <glib.h>

namespace vesk::testing {

class WindowManager {
public:
    // Starts openbox and waits until it manages the display and shows a first window.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running = false;

private:
    GPid pid_ = 0;
};

}  // namespace vesk::testing

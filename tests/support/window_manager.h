#pragma once
// A real window manager (openbox) on the suite's display while it lives.

#include <glib.h>

namespace vesk::testing {

class WindowManager {
public:
    // Starts openbox and waits up to 10 s for it to manage the display.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running = false;

private:
    GPid pid_ = 0;
};

}  // namespace vesk::testing

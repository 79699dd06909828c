#include "app/shell/xdotool.h"

#include <cstdlib>

#include <gtest/gtest.h>

// X11 last: its macros clash with the C++ headers.
#include <gdk/x11/gdkx.h>

namespace vesk::testing {

void xdotool(Gtk::Window& window, std::string actions) {
    auto id = std::to_string(gdk_x11_surface_get_xid(window.get_surface()->gobj()));
    for (std::size_t at; (at = actions.find("%1")) != std::string::npos;) actions.replace(at, 2, id);
    std::string command = "timeout 20 xdotool windowfocus --sync " + id + " " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace vesk::testing

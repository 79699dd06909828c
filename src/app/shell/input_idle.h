#pragma once
// Seconds since the user's last keyboard, pointer or other input: the X server's screen-saver
// extension on X11 (and Xvfb), GNOME's idle monitor on Wayland, otherwise the last input that
// reached one of Vesk's own windows. Main thread only.

#include <gtk/gtk.h>

namespace vesk::input_idle {

double seconds();

// Notes the input events of a window for the last fallback.
void watch(GtkWindow* window);

}  // namespace vesk::input_idle

#pragma once

#include <gtk/gtk.h>

namespace vesk {

// The application's window that has the keyboard: the one the desktop made active, else the one
// focused last. GTK's own order of the application's windows can lag behind a window that was
// hidden and shown again while it stayed active.
GtkWindow* keyWindow(GtkApplication* application);

}  // namespace vesk

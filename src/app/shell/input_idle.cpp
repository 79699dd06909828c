/*
 * Measures idle time by trying sources in order, each returning an empty optional when it cannot
 * answer so that seconds() falls through to the next. The last resort is a timestamp that
 * noteInput() refreshes for windows passed to watch(), shared without a lock.
 */
#include "app/shell/input_idle.h"

#include <gdk/x11/gdkx.h>
#include <X11/extensions/scrnsaver.h>

#include <optional>

namespace vesk::input_idle {
namespace {

// Monotonic microseconds, set at program start, so idle time counts from launch until a watched
// window gets its first input.
gint64 lastOwnInput = g_get_monotonic_time();

std::optional<double> fromX11(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    ::Display* x = gdk_x11_display_get_xdisplay(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(x, &eventBase, &errorBase)) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> idle;
    if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) idle = double(info->idle) / 1000.0;
    XFree(info);
    return idle;
}

// GNOME's compositor answers on the session bus; once it fails it is not asked again.
std::optional<double> fromMutter() {
    static bool unavailable = false;
    if (unavailable) return std::nullopt;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = bus ? g_dbus_connection_call_sync(bus, "org.gnome.Mutter.IdleMonitor",
                                                        "/org/gnome/Mutter/IdleMonitor/Core",
                                                        "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr,
                                                        G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500,
                                                        nullptr, nullptr)
                          : nullptr;
    if (bus) g_object_unref(bus);
    if (!reply) {
        // One failed call, a 500 ms timeout included, turns this source off for the rest of the
        // run; otherwise each query could block the main thread again.
        unavailable = true;
        return std::nullopt;
    }
    guint64 milliseconds = 0;
    g_variant_get(reply, "(t)", &milliseconds);
    g_variant_unref(reply);
    return double(milliseconds) / 1000.0;
}

gboolean noteInput(GtkEventControllerLegacy*, GdkEvent* event, gpointer) {
    switch (gdk_event_get_event_type(event)) {
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCHPAD_SWIPE:
        case GDK_TOUCHPAD_PINCH:
            lastOwnInput = g_get_monotonic_time();
            break;
        default:
            break;
    }
    // False lets the event travel on to the widgets; true would swallow the input.
    return false;
}

}  // namespace

double seconds() {
    GdkDisplay* display = gdk_display_get_default();
    if (auto idle = fromX11(display)) return *idle;
    // An X11 display without the extension skips Mutter and goes straight to the timestamp.
    if (display && !GDK_IS_X11_DISPLAY(display)) {
        if (auto idle = fromMutter()) return *idle;
    }
    // The cast comes before the division, so 2,500,000 microseconds give 2.5 and not 2.
    return double(g_get_monotonic_time() - lastOwnInput) / G_USEC_PER_SEC;
}

void watch(GtkWindow* window) {
    GtkEventController* controller = gtk_event_controller_legacy_new();
    // Capture runs from the window down, so input is noted before a child widget can claim it.
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect(controller, "event", G_CALLBACK(noteInput), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

}  // namespace vesk::input_idle

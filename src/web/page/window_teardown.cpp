#include "web/page/window_teardown.h"

#include <gtk/gtk.h>

namespace vesk::web::window_teardown {
namespace {

gboolean unrealizing(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count == 0) return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget)) return TRUE;
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget))) {
        g_signal_handlers_disconnect_matched(surface, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                             g_signal_lookup("compute-size", GDK_TYPE_TOPLEVEL), 0, nullptr, nullptr,
                                             widget);
    }
    return TRUE;
}

}  // namespace

void guard() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_type_class_ref(GTK_TYPE_WINDOW);  // kept: its signals exist from then on
    // Emission hooks run before the class handler of a run-last signal: the surface is still the window's.
    g_signal_add_emission_hook(g_signal_lookup("unrealize", GTK_TYPE_WIDGET), 0, unrealizing, nullptr, nullptr);
}

}  // namespace vesk::web::window_teardown

/*
 * Prefers a window that is active, visible and not being destroyed; the fallback is null when the
 * application has no window, so callers must check.
 */
#include "app/shell/key_window.h"

namespace vesk {

GtkWindow* keyWindow(GtkApplication* application) {
    if (!application) return nullptr;
    for (GList* each = gtk_application_get_windows(application); each; each = each->next) {
        GtkWindow* window = GTK_WINDOW(each->data);
        GtkWidget* widget = GTK_WIDGET(window);
        if (gtk_window_is_active(window) && gtk_widget_get_visible(widget) && !gtk_widget_in_destruction(widget))
            return window;
    }
    return gtk_application_get_active_window(application);
}

}  // namespace vesk

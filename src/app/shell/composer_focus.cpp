/*
 * Notes the key window and its focused widget, then hands the focus back once. Both are weak
 * pointers, which GObject sets to null when the object goes away, so a window or widget closed in
 * between is simply skipped.
 */
#include "app/shell/composer_focus.h"

#include "app/shell/key_window.h"

namespace vesk {

void GtkFocusKeeper::remember() {
    forget();
    window_ = application_ ? keyWindow(application_) : nullptr;
    if (!window_) return;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    widget_ = gtk_root_get_focus(GTK_ROOT(window_));
    if (widget_) g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
}

void GtkFocusKeeper::restore(bool resigning) {
    GtkWindow* window = window_ ? window_ : application_ ? keyWindow(application_) : nullptr;
    if (window) {
        GtkWidget* widget = widget_;
        // The widget may have been hidden or moved to another window since `remember`; focus
        // returns only if it is still visible under this window.
        bool usable = widget && GTK_WIDGET(window) != widget && gtk_widget_get_root(widget) == GTK_ROOT(window) &&
                      gtk_widget_is_visible(widget);
        if (usable) {
            gtk_widget_grab_focus(widget);
        } else if (resigning) {
            gtk_window_set_focus(window, nullptr);
        }
    }
    forget();
}

void GtkFocusKeeper::forget() {
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    widget_ = nullptr;
    window_ = nullptr;
}

}  // namespace vesk

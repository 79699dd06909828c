#include "web/popups/popup_gestures.h"

namespace vesk::web {

PopupGestures::PopupGestures(GtkWidget* view) : controller_(gtk_event_controller_legacy_new()) {
    // Ahead of the view, and without taking the event from it.
    gtk_event_controller_set_propagation_phase(controller_, GTK_PHASE_CAPTURE);
    g_signal_connect(controller_, "event", G_CALLBACK(+[](GtkEventController*, GdkEvent* event, PopupGestures* self) {
                         GdkEventType type = gdk_event_get_event_type(event);
                         if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN) {
                             ++self->presses_;
                         }
                         return gboolean(FALSE);
                     }),
                     this);
    g_object_ref(controller_);
    gtk_widget_add_controller(view, controller_);
}

PopupGestures::~PopupGestures() {
    g_signal_handlers_disconnect_by_data(controller_, this);
    if (GtkWidget* view = gtk_event_controller_get_widget(controller_)) gtk_widget_remove_controller(view, controller_);
    g_object_unref(controller_);
}

bool PopupGestures::takePopup() {
    if (used_ == presses_) return false;
    used_ = presses_;
    return true;
}

}  // namespace vesk::web

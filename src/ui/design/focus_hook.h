#pragma once
// Keyboard focus moves a view decides itself. gtkmm does not wrap GtkWidget's focus hook, so it
// is set on the class of the view's own type (gtkmm makes one per custom C++ class).

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace vesk::focus_hook {

// What the toolkit does for a move the view leaves to it.
inline bool standard(GtkWidget* widget, GtkDirectionType direction) {
    auto* parent = GTK_WIDGET_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(widget)));
    return parent->focus && parent->focus(widget, direction);
}

// Routes the focus moves of `view`'s type to `View::moveFocus(Gtk::DirectionType)`.
template <class View>
void install(View& view) {
    auto* type = GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(view.gobj()));
    type->focus = [](GtkWidget* widget, GtkDirectionType direction) -> gboolean {
        auto* self = dynamic_cast<View*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
        return self ? self->moveFocus(static_cast<Gtk::DirectionType>(direction)) : standard(widget, direction);
    };
}

// Makes each view of `view`'s type one stop of Tab, as a button is: a box of the toolkit hands the
// focus to its children only, and is passed over when none of them takes it. The type must be a
// custom one (named through Glib::ObjectBase), or every box would become a stop.
template <class View>
void oneStop(View& view) {
    auto* type = GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(view.gobj()));
    type->focus = [](GtkWidget* widget, GtkDirectionType) -> gboolean {
        return !gtk_widget_is_focus(widget) && gtk_widget_grab_focus(widget);
    };
}

}  // namespace vesk::focus_hook

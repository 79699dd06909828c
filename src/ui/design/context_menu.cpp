#include "ui/design/context_menu.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>
#include <sigc++/signal.h>

#include <memory>
#include <set>

namespace vesk::context_menu {

namespace {

// Every popover menu of the process as it is mapped (true) or unmapped (false).
sigc::signal<void(GtkWidget*, bool)>& popoverMenuShown() {
    static sigc::signal<void(GtkWidget*, bool)> shown;
    return shown;
}

gboolean mapped(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer mapping) {
    if (count < 1 || !hint) return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (widget && GTK_IS_POPOVER_MENU(widget)) popoverMenuShown().emit(widget, GPOINTER_TO_INT(mapping) != 0);
    return TRUE;
}

// Hooked once into every widget's map and unmap: GTK tells nothing else when a menu-bar menu opens.
void hookPopoverMenus() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, mapped, GINT_TO_POINTER(1), nullptr);
    g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, mapped, GINT_TO_POINTER(0), nullptr);
}

// Lets go of the widget's menus, or only of the closed ones.
void dropMenus(Gtk::Widget& widget, bool onlyClosed) {
    for (Gtk::Widget* child = widget.get_first_child(); child;) {
        Gtk::Widget* next = child->get_next_sibling();
        if (auto* menu = dynamic_cast<Gtk::PopoverMenu*>(child); menu && !(onlyClosed && menu->get_visible())) menu->unparent();
        child = next;
    }
}

bool anyOpen(Gtk::Widget& widget) {
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (dynamic_cast<Gtk::PopoverMenu*>(child) && child->get_visible()) return true;
    }
    return false;
}

// GTK asks the menu's ancestors for a tooltip over its items, the widget among them: its own
// tooltip would cover the item under the pointer, so it rests while a menu of its is open.
void restTooltip(Gtk::Widget& widget, Gtk::PopoverMenu& popover) {
    static const char* const kRested = "vesk-menu-rested-tooltip";
    if (widget.get_has_tooltip()) {
        widget.set_has_tooltip(false);
        g_object_set_data(G_OBJECT(widget.gobj()), kRested, GINT_TO_POINTER(1));
    }
    popover.signal_closed().connect([&widget] {
        if (anyOpen(widget) || !g_object_steal_data(G_OBJECT(widget.gobj()), kRested)) return;
        widget.set_has_tooltip(true);
    });
}

}  // namespace

Gtk::PopoverMenu& popUp(Gtk::Widget& widget, const Glib::RefPtr<Gio::MenuModel>& menu, double x, double y,
                        const Decorate& decorate) {
    // A closed menu stays (hidden) until the next one opens or the widget goes: GTK may still
    // reach a popover's surface for the pointer after it closed, so it is never destroyed then.
    dropMenus(widget, true);
    auto* popover = Gtk::make_managed<Gtk::PopoverMenu>(menu);
    if (decorate) decorate(*popover);
    popover->set_parent(widget);
    popover->set_has_arrow(false);
    popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    restTooltip(widget, *popover);
    popover->popup();
    return *popover;
}

void dropAll(Gtk::Widget& widget) { dropMenus(widget, false); }

sigc::connection watchOpenMenus(Gtk::Widget& root, std::function<void(bool open)> changed) {
    hookPopoverMenus();
    GtkWidget* window = root.gobj();
    auto open = std::make_shared<std::set<GtkWidget*>>();
    return popoverMenuShown().connect([window, open, changed = std::move(changed)](GtkWidget* menu, bool shown) {
        // A closing menu may have left its window already: only those seen opening count.
        if (shown) {
            if (GTK_WIDGET(gtk_widget_get_root(menu)) != window || !open->insert(menu).second) return;
            if (open->size() == 1) changed(true);
        } else if (open->erase(menu) && open->empty()) {
            changed(false);
        }
    });
}

void attach(Gtk::Widget& widget, MenuMaker menu, std::function<bool()> enabled, Decorate decorate) {
    auto allowed = [enabled] { return !enabled || enabled(); };
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([&widget, menu, allowed, decorate](int, double x, double y) {
        if (!allowed()) return;
        if (auto made = menu()) popUp(widget, made, x, y, decorate);
    });
    widget.add_controller(secondary);

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [&widget, menu, allowed, decorate](guint key, guint, Gdk::ModifierType state) {
            bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            if (key != GDK_KEY_Menu && !(key == GDK_KEY_F10 && shift)) return false;
            if (!allowed()) return false;
            auto made = menu();
            if (!made) return false;
            popUp(widget, made, widget.get_width() / 2.0, widget.get_height() / 2.0, decorate);
            return true;
        },
        false);
    widget.add_controller(keys);
    // Plain GTK widgets keep children they did not make when disposed.
    // A widget deleted from C++ has let go of its GTK object by then.
    widget.signal_destroy().connect([&widget] {
        if (widget.gobj()) dropMenus(widget, false);
    });
}

}  // namespace vesk::context_menu

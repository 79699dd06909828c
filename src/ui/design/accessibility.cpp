#include "ui/design/accessibility.h"

#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

namespace vesk::accessibility {
namespace {

constexpr const char* kHiddenKey = "vesk-accessible-hidden";

bool hidden(Gtk::Widget& widget) {
    return !widget.get_visible() || g_object_get_data(G_OBJECT(widget.gobj()), kHiddenKey) != nullptr;
}

// The texts of the labels at or below `widget` that a screen reader is told of, in tree order.
void shownWords(Gtk::Widget& widget, std::vector<std::string>& words) {
    if (hidden(widget)) return;
    if (auto* shown = dynamic_cast<Gtk::Label*>(&widget)) {
        if (std::string text = shown->get_text(); !text.empty()) words.push_back(std::move(text));
        return;
    }
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) shownWords(*child, words);
}

// GTK's drop-down and menu button hand the focus to a button inside them.
Gtk::Widget* focusedButton(Gtk::Widget& control) {
    Gtk::Widget* inner = control.get_first_child();
    return inner && (GTK_IS_DROP_DOWN(control.gobj()) || GTK_IS_MENU_BUTTON(control.gobj())) ? inner : &control;
}

// A name and the labels a widget is labelled by are read one after the other: a button whose
// own label names it would read "Share Share".
void setName(Gtk::Widget& widget, const std::string& text) {
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

}  // namespace

void label(Gtk::Widget& widget, const std::string& text) {
    // A named symbol means something: read as a picture, not left out as symbols are.
    if (GTK_IS_IMAGE(widget.gobj())) {
        GtkAccessibleRole role = GTK_ACCESSIBLE_ROLE_NONE;
        g_object_get(widget.gobj(), "accessible-role", &role, nullptr);
        if (role != GTK_ACCESSIBLE_ROLE_IMG) g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
    }
    setName(widget, text);
    if (Gtk::Widget* inner = focusedButton(widget); inner != &widget) setName(*inner, text);
}

void labelledBy(Gtk::Widget& widget, Gtk::Widget& label) {
    gtk_accessible_reset_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label.gobj(), nullptr, -1);
}

void nameDialogButtons(Gtk::Widget& dialog) {
    for (Gtk::Widget* child = dialog.get_first_child(); child; child = child->get_next_sibling()) {
        auto* button = dynamic_cast<Gtk::Button*>(child);
        auto* words = button ? dynamic_cast<Gtk::Label*>(button->get_child()) : nullptr;
        if (words && !words->get_text().empty()) setName(*button, words->get_text());
        else nameDialogButtons(*child);
    }
}

void hide(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    g_object_set_data(G_OBJECT(widget.gobj()), kHiddenKey, GINT_TO_POINTER(1));
}

void nameFromContent(Gtk::Widget& control, const std::string& otherwise) {
    std::vector<std::string> words;
    shownWords(control, words);
    std::string name;
    for (const std::string& each : words) name += (name.empty() ? "" : ", ") + each;
    if (name.empty()) name = control.get_tooltip_text();
    if (name.empty()) name = otherwise;
    if (name.empty()) return;
    label(control, name);
    for (Gtk::Widget* child = focusedButton(control)->get_first_child(); child; child = child->get_next_sibling())
        gtk_accessible_update_state(GTK_ACCESSIBLE(child->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void setClassRoles() {
    static bool done = false;
    if (done) return;
    done = true;
    // gtkmm makes its subclasses of GTK's types with the first object of each.
    struct Bare : Gtk::Widget {};
    Bare bare;
    Gtk::Overlay overlay;
    Gtk::DrawingArea drawing;
    Gtk::Image image;
    const std::pair<GType, GtkAccessibleRole> roles[] = {{G_OBJECT_TYPE(bare.gobj()), GTK_ACCESSIBLE_ROLE_GROUP},
                                                         {G_OBJECT_TYPE(overlay.gobj()), GTK_ACCESSIBLE_ROLE_GROUP},
                                                         {G_OBJECT_TYPE(drawing.gobj()), GTK_ACCESSIBLE_ROLE_GROUP},
                                                         {G_OBJECT_TYPE(image.gobj()), GTK_ACCESSIBLE_ROLE_PRESENTATION}};
    for (const auto& [type, role] : roles) {
        auto* widgetClass = static_cast<GtkWidgetClass*>(g_type_class_ref(type));
        gtk_widget_class_set_accessible_role(widgetClass, role);
        g_type_class_unref(widgetClass);
    }
}

void heading(Gtk::Label& title, int level) {
    g_object_set(title.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(title.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, level, -1);
}

}  // namespace vesk::accessibility

#pragma once
// Accessible names, roles and hiding for widgets (GTK's accessibility API).

#include <string>

#include <gtkmm/label.h>
#include <gtkmm/widget.h>

namespace vesk::accessibility {

// The name a screen reader reads; a drop-down's or menu button's own button, which takes the
// focus, gets it too.
void label(Gtk::Widget& widget, const std::string& text);

// Named by a label the user sees beside it.
void labelledBy(Gtk::Widget& widget, Gtk::Widget& label);

// Names each button of a dialog's own row by its label once: GTK reads a dialog button's words
// and the label it is labelled by one after the other ("Quit Quit"). Once its buttons are added.
void nameDialogButtons(Gtk::Widget& dialog);

// Decorative: left out of the accessibility tree, and out of the names taken from content.
void hide(Gtk::Widget& widget);

// Names a control whose child is more than a plain label (an icon, a box of symbol and words,
// lines of text) as a screen reader should read it: the words it shows, else its tooltip; its
// content is then presentational, as a button's is. Call it once the content and tooltip are
// set, and again when they change.
// `otherwise` names it while it shows no words and has no tooltip.
void nameFromContent(Gtk::Widget& control, const std::string& otherwise = "");

// What C++ builds from GTK's overlay, drawing area, image and bare widget is, unless it sets a
// role of its own, read as a group (containers and drawings) or left out (symbols), not named by
// its class. Once, before the first window.
void setClassRoles();

// A view's or section's title, read as a heading of `level` (1 for a view's title). Before the
// label is first shown: GTK fixes a role once the accessible is realized.
void heading(Gtk::Label& title, int level);

}  // namespace vesk::accessibility

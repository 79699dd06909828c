#pragma once
// Small pieces the transcript views share: symbols, labels, the one 1 Hz clock and the styles.

#include <functional>
#include <string>

#include <gtkmm/button.h>

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/signal.h>

namespace vesk::transcript {

// A symbol image at a scaled point size, hidden from accessibility.
Gtk::Image* symbol(const std::string& name, double points, const std::string& classes = "");
// A left-aligned label with CSS classes separated by blanks.
Gtk::Label* label(const std::string& text, const std::string& classes, bool wraps = false);
void addClasses(Gtk::Widget& widget, const std::string& classes);
// A design-system text button of a kind ("primary", "secondary", "quiet") and size ("small", "regular").
Gtk::Button* button(const std::string& title, const std::string& kind, const std::string& size,
                    std::function<void()> action);
// A small drawn mark (dot or ring) styled by its CSS class, centred on its line.
Gtk::Widget* mark(const std::string& cssClass);

// Ticks once a second while anything listens; every running timer of the transcript reads it.
sigc::signal<void()>& clock();

void installStyles();

}  // namespace vesk::transcript

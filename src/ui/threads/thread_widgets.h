#pragma once
// Small builders the thread views share: styled labels, symbols, plain buttons, and clearing a box.

#include <functional>
#include <initializer_list>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include "ui/design/children.h"
#include "ui/design/spacer.h"

namespace vesk::thread_widgets {

// Holds one child at most `cap` wide, centred in the width it is given.
class Capped : public Gtk::Widget {
public:
    Capped(Gtk::Widget& child, int cap);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int cap_;
    children::Teardown teardown_{*this};
};

// A label with the given style classes ("ink2", "mono", …), one line unless `lines` says more.
Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes = {}, int lines = 1);
// A symbol image at a point size (scaled), hidden from accessibility.
Gtk::Image* symbol(const std::string& name, double points, std::initializer_list<const char*> classes = {});
// A flat button with hover and press fills only, holding `child`.
Gtk::Button* plainButton(Gtk::Widget& child, const std::string& accessibleLabel = "");
// A horizontal or vertical box with spacing and classes.
Gtk::Box* box(Gtk::Orientation orientation, int spacing, std::initializer_list<const char*> classes = {});
// Removes every child of a box.
void clear(Gtk::Box& box);
// Runs `act` once the current click has been handled: what it changes may rebuild the button.
void afterClick(std::function<void()> act);
// Space that takes what its row leaves, at least a width.
using ::vesk::spacer;

}  // namespace vesk::thread_widgets

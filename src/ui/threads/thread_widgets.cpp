/*
 * Makes managed, pre-styled widgets that belong to whichever container takes them, plus a
 * container that limits the width of its one child.
 */
#include "ui/threads/thread_widgets.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/spacer.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk::thread_widgets {

Capped::Capped(Gtk::Widget& child, int cap) : cap_(cap) {
    child.set_parent(*this);
    set_hexpand(true);
}

// Across, the natural width is limited to the cap but never falls below the child's minimum, as
// GTK requires: with a cap of 600, a child that wants 900 reports 600. Down, the child is asked
// for its height at the width it will really be given, so 1000 offered becomes 600 and wrapped
// text reports the right number of lines. A size of -1 means no width is known and is passed on
// unchanged.
void Capped::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                           int& naturalBaseline) const {
    // These stand when there is no child: no size, and -1 for no baseline.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    Gtk::Widget* child = const_cast<Capped*>(this)->get_first_child();
    if (!child) return;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        natural = std::max(minimum, std::min(natural, cap_));
        return;
    }
    int offered = forSize < 0 ? -1 : std::min(forSize, cap_);
    child->measure(orientation, offered, minimum, natural, minimumBaseline, naturalBaseline);
}

void Capped::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::Widget* child = get_first_child();
    if (!child) return;
    // With 1000 wide and a cap of 600, the child gets 600 starting at 200. Below the cap it gets
    // the full width starting at 0.
    int shown = std::min(width, cap_);
    child->size_allocate(Gtk::Allocation((width - shown) / 2, 0, shown, height), baseline);
}

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes, int lines) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    made->set_xalign(0);
    for (const char* each : classes) made->add_css_class(each);
    // One line is cut with an ellipsis, 0 wraps without a limit, and 3 wraps and then cuts the
    // third line.
    if (lines == 1) {
        made->set_single_line_mode(true);
        made->set_ellipsize(Pango::EllipsizeMode::END);
    } else {
        made->set_wrap(true);
        made->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        if (lines > 1) {
            made->set_lines(lines);
            made->set_ellipsize(Pango::EllipsizeMode::END);
        }
    }
    return made;
}

Gtk::Image* symbol(const std::string& name, double points, std::initializer_list<const char*> classes) {
    auto* made = Gtk::make_managed<Gtk::Image>();
    made->set_from_icon_name(symbols::iconName(name));
    // The text scale is applied before rounding, so the symbol grows along with the text beside
    // it.
    made->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(points))));
    for (const char* each : classes) made->add_css_class(each);
    accessibility::hide(*made);
    return made;
}

Gtk::Button* plainButton(Gtk::Widget& child, const std::string& accessibleLabel) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    made->add_css_class("plain");
    made->set_has_frame(false);
    // A click leaves the keyboard focus where it was, for example in a text field.
    made->set_focus_on_click(false);
    made->set_child(child);
    if (!accessibleLabel.empty()) accessibility::label(*made, accessibleLabel);
    return made;
}

Gtk::Box* box(Gtk::Orientation orientation, int spacing, std::initializer_list<const char*> classes) {
    auto* made = Gtk::make_managed<Gtk::Box>(orientation, spacing);
    for (const char* each : classes) made->add_css_class(each);
    return made;
}

// Reads the first child afresh on each pass, since removal unlinks it. Managed children are
// destroyed when nothing else holds them, so callers must drop or replace their own pointers to
// them.
void clear(Gtk::Box& box) {
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
}

// At default priority: idle-priority work would wait behind a running animation's frames.
void afterClick(std::function<void()> act) { main_loop::post(std::move(act)); }

}  // namespace vesk::thread_widgets

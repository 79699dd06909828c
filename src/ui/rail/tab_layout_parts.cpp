/*
 * Gives views that show tabs their shared styling, labelling and timing, and keeps no state of its
 * own. The selection helpers build on each other: setTabSelected() settles the easing, then
 * setSelected() applies the look. soon() outlasts its call by parking work in the caller's
 * connection, which both blocks duplicates and lets the owner cancel.
 */
#include "ui/rail/tab_layout_parts.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/base/next_turn.h"
#include "ui/design/accessibility.h"
#include "ui/design/frame_tick.h"
#include "ui/design/symbols.h"

namespace vesk::tab_layout_parts {

std::string shortcut(VeskCommand command) {
    auto combos = vesk_command::shortcuts(command);
    return combos.empty() ? "" : combos.front().description();
}

RowModifiers modifiers(Gdk::ModifierType state) {
    auto has = [state](Gdk::ModifierType bit) { return (state & bit) == bit; };
    return {has(Gdk::ModifierType::CONTROL_MASK), has(Gdk::ModifierType::SHIFT_MASK)};
}

void setSelected(Gtk::Widget& widget, bool selected) {
    selected ? widget.add_css_class("selected") : widget.remove_css_class("selected");
    // The variadic list of states ends with -1.
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected ? TRUE : FALSE, -1);
}

void setTabSelected(Gtk::Widget& widget, bool selected, const BrowserModel& browser) {
    // The easing class changes only when the selection flips, so a refresh for a new title does
    // not cut a running transition short. It is set before the selected class, so the transition
    // already applies when the background changes.
    if (widget.has_css_class("selected") != selected) {
        // A tab that is not shown takes its look at once.
        browser.selectionMark.animation.has_value() && widget.get_mapped() ? widget.add_css_class(kSelectionEases)
                                                                           : widget.remove_css_class(kSelectionEases);
    }
    setSelected(widget, selected);
}

void soon(Gtk::Widget& view, sigc::connection& idle, std::function<void()> work) {
    // A connected `idle` means work is waiting, for the view to show or for its turn; the new
    // `work` is then dropped, not queued.
    if (idle.connected()) return;
    if (view.get_mapped()) {
        idle = main_loop::soon(std::move(work));
        return;
    }
    // Once the view shows, a main loop turn and the view's next tick compete. The tick runs the
    // work only if the turn is still pending, and disconnects it first, so it runs once.
    idle = view.signal_map().connect([&view, &idle, work = std::move(work)] {
        auto shown = work;  // the disconnect below lets go of this slot
        idle.disconnect();
        idle = main_loop::soon(shown);
        // The view's own tick: it goes with the view, as `idle` does.
        FrameTick::once(view, [&idle, shown] {
            if (idle.connected()) {
                idle.disconnect();
                shown();
            }
        });
    });
}

void explainPrivateWindow(Gtk::Widget& mark) {
    mark.set_tooltip_text(
        "Private window: pages stay out of History, and closing the window removes its tabs, cookies and site data.");
    g_object_set(mark.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(mark, "Private window");
}

void readAsTabs(Gtk::Widget& view) {
    view.add_css_class("vesk-on-wall");
    g_object_set(view.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(view, "Tabs");
}

Gtk::Box* privateWindowLabel(int eyeInset) {
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    auto* eye = Gtk::make_managed<Gtk::Image>();
    eye->set_from_icon_name(symbols::iconName("eye.slash"));
    eye->set_pixel_size(12);
    eye->set_margin_start(eyeInset);
    auto* text = Gtk::make_managed<Gtk::Label>("Private window");
    label->append(*eye);
    label->append(*text);
    accessibility::hide(*eye);  // read as one element
    accessibility::hide(*text);
    explainPrivateWindow(*label);
    return label;
}

}  // namespace vesk::tab_layout_parts

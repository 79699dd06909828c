// Input on the map's document: dragging nodes and panning, the menus, Escape during a drag, renaming by a double click.

#include "ui/projectmap/map_content.h"

#include <cmath>

#include <gtkmm/adjustment.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/popovermenu.h>

#include "ui/design/context_menu.h"
#include "core/base/next_turn.h"

namespace vesk {

context_menu::Decorate MapContent::menuWatch() {
    auto alive = life_.watch();
    return [this, alive](Gtk::PopoverMenu& menu) {
        if (alive.isOver()) return;
        view_.menuShown_.emit(true);
        menu.signal_closed().connect([this, alive] {
            if (!alive.isOver()) view_.menuShown_.emit(false);
        });
    };
}

bool MapContent::openFocusedMenu() {
    Gtk::Widget* anchor = nullptr;
    Glib::RefPtr<Gio::MenuModel> menu;
    if (focusedProject_ && nodes_.contains(*focusedProject_)) {
        anchor = nodes_.at(*focusedProject_).button.get();
        menu = projectMenu(*focusedProject_);
    } else if (focusedArea_ && names_.contains(*focusedArea_)) {
        anchor = names_.at(*focusedArea_);
        menu = areaMenu(*focusedArea_);
    }
    if (!anchor || !menu) return false;
    context_menu::popUp(*anchor, menu, anchor->get_width() / 2.0, anchor->get_height() / 2.0, menuWatch());
    return true;
}

void MapContent::watchName(Gtk::Widget& label, const std::string& areaID) {
    auto alive = life_.watch();
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_pressed().connect([this, alive, areaID](int presses, double, double) {
        if (!alive.isOver() && presses == 2 && actions_.rename) actions_.rename(areaID);
    });
    label.add_controller(click);
    context_menu::attach(label, [this, alive, areaID] { return alive.isOver() ? nullptr : areaMenu(areaID); }, {}, menuWatch());
}

void MapContent::installDrag() {
    auto gesture = Gtk::GestureDrag::create();
    gesture->set_button(GDK_BUTTON_PRIMARY);
    gesture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto alive = life_.watch();
    gesture->signal_drag_begin().connect([this, alive](double x, double y) {
        if (alive.isOver()) return;
        dragging_ = false;
        start_ = {x, y};
        grabbed_ = model_.project(toMap(toDocument(x, y)));
        panFrom_ = {view_.get_hadjustment()->get_value(), view_.get_vadjustment()->get_value()};
        if (grabbed_) return;
        view_.touched();
        if (actions_.pressMap) actions_.pressMap();
    });
    gesture->signal_drag_update().connect([this, alive, raw = gesture.get()](double dx, double dy) {
        if (alive.isOver()) return;
        if (!dragging_ && std::hypot(dx, dy) < 4) return;
        if (!dragging_) {
            dragging_ = true;
            raw->set_state(Gtk::EventSequenceState::CLAIMED);
            if (grabbed_) installEscape();
            gtk_widget_set_cursor_from_name(gobj(), "grabbing");
        }
        if (grabbed_) {
            if (actions_.dragChanged) actions_.dragChanged(*grabbed_, toDocument(start_.x + dx, start_.y + dy));
        } else {
            view_.get_hadjustment()->set_value(panFrom_.x - dx);
            view_.get_vadjustment()->set_value(panFrom_.y - dy);
            view_.touched();
        }
    });
    gesture->signal_drag_end().connect([this, alive](double, double) {
        if (alive.isOver()) return;
        bool wasDragging = dragging_;
        removeEscape();
        gtk_widget_set_cursor_from_name(gobj(), "grab");
        if (wasDragging && grabbed_ && actions_.dragEnded) actions_.dragEnded(*grabbed_);
        grabbed_.reset();
        // The button's click arrives after the gesture; a drag is no click.
        main_loop::soon([this, alive] {
            if (!alive.isOver()) dragging_ = false;
        });
    });
    add_controller(gesture);
}

void MapContent::installMapMenu() {
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    auto alive = life_.watch();
    click->signal_pressed().connect([this, alive](int, double x, double y) {
        if (alive.isOver() || !actions_.mapMenu || pick(x, y) != this) return;
        if (auto menu = actions_.mapMenu()) context_menu::popUp(*this, menu, x, y, menuWatch());
    });
    add_controller(click);
}

void MapContent::installMotion() {
    auto motion = Gtk::EventControllerMotion::create();
    auto alive = life_.watch();
    motion->signal_motion().connect([this, alive](double x, double y) {
        if (!alive.isOver() && actions_.pointer) actions_.pointer(toDocument(x, y));
    });
    motion->signal_leave().connect([this, alive] {
        if (!alive.isOver() && actions_.pointer) actions_.pointer(std::nullopt);
    });
    add_controller(motion);
}

void MapContent::installEscape() {
    auto* root = dynamic_cast<Gtk::Widget*>(get_root());
    if (!root || escape_) return;
    escape_ = Gtk::EventControllerKey::create();
    escape_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto alive = life_.watch();
    escape_->signal_key_pressed().connect(
        [this, alive](guint keyval, guint, Gdk::ModifierType) {
            if (alive.isOver() || keyval != GDK_KEY_Escape) return false;
            // The gesture's end still reports, so the model forgets the cancelled drag.
            model_.cancelDrag(false);
            main_loop::soon([this, alive] {
                if (!alive.isOver()) removeEscape();
            });
            return true;
        },
        false);
    root->add_controller(escape_);
    escapeRoot_ = root;
}

void MapContent::removeEscape() {
    if (escape_ && escapeRoot_) escapeRoot_->remove_controller(escape_);
    escape_.reset();
    escapeRoot_ = nullptr;
}

}  // namespace vesk

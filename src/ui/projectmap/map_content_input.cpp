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
    return life_.guard([this](Gtk::PopoverMenu& menu) {
        view_.menuShown_.emit(true);
        menu.signal_closed().connect(life_.guard([this] { view_.menuShown_.emit(false); }));
    });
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
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_pressed().connect(life_.guard([this, areaID](int presses, double, double) {
        if (presses == 2 && actions_.rename) actions_.rename(areaID);
    }));
    label.add_controller(click);
    context_menu::attach(label, life_.guard([this, areaID] { return areaMenu(areaID); }), {}, menuWatch());
}

void MapContent::installDrag() {
    auto gesture = Gtk::GestureDrag::create();
    gesture->set_button(GDK_BUTTON_PRIMARY);
    gesture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    gesture->signal_drag_begin().connect(life_.guard([this](double x, double y) {
        dragging_ = false;
        start_ = {x, y};
        grabbed_ = model_.project(toMap(toDocument(x, y)));
        panFrom_ = {view_.get_hadjustment()->get_value(), view_.get_vadjustment()->get_value()};
        if (grabbed_) return;
        view_.touched();
        if (actions_.pressMap) actions_.pressMap();
    }));
    gesture->signal_drag_update().connect(life_.guard([this, raw = gesture.get()](double dx, double dy) {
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
    }));
    gesture->signal_drag_end().connect(life_.guard([this](double, double) {
        bool wasDragging = dragging_;
        removeEscape();
        gtk_widget_set_cursor_from_name(gobj(), "grab");
        if (wasDragging && grabbed_ && actions_.dragEnded) actions_.dragEnded(*grabbed_);
        grabbed_.reset();
        // The button's click arrives after the gesture; a drag is no click.
        main_loop::soon(life_, [this] { dragging_ = false; });
    }));
    add_controller(gesture);
}

void MapContent::installMapMenu() {
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->signal_pressed().connect(life_.guard([this](int, double x, double y) {
        if (!actions_.mapMenu || pick(x, y) != this) return;
        if (auto menu = actions_.mapMenu()) context_menu::popUp(*this, menu, x, y, menuWatch());
    }));
    add_controller(click);
}

void MapContent::installMotion() {
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_motion().connect(life_.guard([this](double x, double y) {
        if (actions_.pointer) actions_.pointer(toDocument(x, y));
    }));
    motion->signal_leave().connect(life_.guard([this] {
        if (actions_.pointer) actions_.pointer(std::nullopt);
    }));
    add_controller(motion);
}

void MapContent::installEscape() {
    auto* root = dynamic_cast<Gtk::Widget*>(get_root());
    if (!root || escape_) return;
    escape_ = Gtk::EventControllerKey::create();
    escape_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    escape_->signal_key_pressed().connect(life_.guard([this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        // The gesture's end still reports, so the model forgets the cancelled drag.
        model_.cancelDrag(false);
        main_loop::soon(life_, [this] { removeEscape(); });
        return true;
    }),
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

// Input on the map's document: dragging nodes and panning, the menus, Escape during a drag, renaming by a double click.

#include "ui/projectmap/map_content_input.h"

#include <cmath>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/popovermenu.h>

#include "core/base/next_turn.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

// actions_ is kept by reference and its callbacks are tested when an event arrives, so an unset
// one simply does nothing. host_ is not called here, as it is still being built.
MapContentInput::MapContentInput(Gtk::Widget& content, Host& host, ProjectMapView& view, ProjectMapModel& model,
                                 const MapActions& actions)
    : content_(content), host_(host), view_(view), model_(model), actions_(actions) {
    installDrag();
    installPointer();
    installMapMenu();
}

// The Escape controller is taken off by hand because it sits on the window's root, not on
// content_.
void MapContentInput::release() {
    life_.renew();
    removeEscape();
}

Glib::RefPtr<Gio::MenuModel> MapContentInput::projectMenu(const std::string& id) const {
    return actions_.menu ? actions_.menu(id) : nullptr;
}

Glib::RefPtr<Gio::MenuModel> MapContentInput::areaMenu(const std::string& id) const {
    return actions_.areaMenu ? actions_.areaMenu(id) : nullptr;
}

void MapContentInput::watchNode(Gtk::Button& button, const std::string& id) {
    // dragging_ stays true until a turn after the drag's end, so a click that the drag's release
    // causes is dropped here.
    button.signal_clicked().connect(life_.guard([this, id] {
        if (actions_.click && !dragging_) actions_.click(id);
    }));
    context_menu::attach(button, life_.guard([this, id] { return projectMenu(id); }), {}, menuWatch());
}

void MapContentInput::popUp(Gtk::Widget& anchor, const Glib::RefPtr<Gio::MenuModel>& menu) {
    context_menu::popUp(anchor, menu, anchor.get_width() / 2.0, anchor.get_height() / 2.0, menuWatch());
}

// Reports true when a menu is shown and false once it closes. The node, name and map menus all
// pass through here, so listeners hear of each the same way.
context_menu::Decorate MapContentInput::menuWatch() {
    return life_.guard([this](Gtk::PopoverMenu& menu) {
        view_.menuShown_.emit(true);
        menu.signal_closed().connect(life_.guard([this] { view_.menuShown_.emit(false); }));
    });
}

void MapContentInput::watchName(Gtk::Widget& label, const std::string& areaID) {
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_pressed().connect(life_.guard([this, areaID](int presses, double, double) {
        // GTK counts presses up through a run of clicks, so the third press of a triple click does
        // not ask for the rename again.
        if (presses == 2 && actions_.rename) actions_.rename(areaID);
    }));
    label.add_controller(click);
    context_menu::attach(label, life_.guard([this, areaID] { return areaMenu(areaID); }), {}, menuWatch());
}

void MapContentInput::installDrag() {
    auto gesture = Gtk::GestureDrag::create();
    gesture->set_button(GDK_BUTTON_PRIMARY);
    // Capture lets the content see a press before the node's button does. The press is not claimed
    // until it becomes a drag, so a plain click still reaches the button.
    gesture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    gesture->signal_drag_begin().connect(life_.guard([this](double x, double y) {
        dragging_ = false;
        start_ = {x, y};
        Point document = host_.toDocument(x, y);
        // The model's places start inside the document's margins, so these are taken off for the
        // lookup; dragChanged gets its point with them still in.
        grabbed_ = model_.project({document.x - MapDocument::leading, document.y - MapDocument::top});
        panFrom_ = {view_.get_hadjustment()->get_value(), view_.get_vadjustment()->get_value()};
        if (grabbed_) return;
        view_.touched();
        if (actions_.pressMap) actions_.pressMap();
    }));
    gesture->signal_drag_update().connect(life_.guard([this, raw = gesture.get()](double dx, double dy) {
        // A press that wanders by (3, 2), about 3.6 points, is still a click; (3, 3), about 4.2,
        // starts a drag. Once started, coming back within 4 points does not end it.
        if (!dragging_ && std::hypot(dx, dy) < 4) return;
        if (!dragging_) {
            dragging_ = true;
            raw->set_state(Gtk::EventSequenceState::CLAIMED);
            if (grabbed_) installEscape();
            gtk_widget_set_cursor_from_name(content_.gobj(), "grabbing");
        }
        if (grabbed_) {
            if (actions_.dragChanged) actions_.dragChanged(*grabbed_, host_.toDocument(start_.x + dx, start_.y + dy));
        } else {
            // dx and dy count from the start of the drag, so the value is worked out from panFrom_
            // rather than added up: from 300, a dx of 40 gives 260.
            view_.get_hadjustment()->set_value(panFrom_.x - dx);
            view_.get_vadjustment()->set_value(panFrom_.y - dy);
            view_.touched();
        }
    }));
    gesture->signal_drag_end().connect(life_.guard([this](double, double) {
        bool wasDragging = dragging_;
        removeEscape();
        gtk_widget_set_cursor_from_name(content_.gobj(), "grab");
        // The gesture also ends after a plain press, which must not report a drop. grabbed_ is
        // reset after this call, which still needs its id.
        if (wasDragging && grabbed_ && actions_.dragEnded) actions_.dragEnded(*grabbed_);
        grabbed_.reset();
        // The button's click arrives after the gesture; a drag is no click.
        main_loop::soon(life_, [this] { dragging_ = false; });
    }));
    content_.add_controller(gesture);
}

void MapContentInput::installMapMenu() {
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->signal_pressed().connect(life_.guard([this](int, double x, double y) {
        // pick() returns the topmost widget at the point, so a press on a node or name fails this
        // test and is left to that widget's own menu.
        if (!actions_.mapMenu || content_.pick(x, y) != &content_) return;
        if (auto menu = actions_.mapMenu()) context_menu::popUp(content_, menu, x, y, menuWatch());
    }));
    content_.add_controller(click);
}

void MapContentInput::installPointer() {
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_motion().connect(life_.guard([this](double x, double y) {
        if (actions_.pointer) actions_.pointer(host_.toDocument(x, y));
    }));
    motion->signal_leave().connect(life_.guard([this] {
        // No point means that the pointer has left the map.
        if (actions_.pointer) actions_.pointer(std::nullopt);
    }));
    content_.add_controller(motion);
}

void MapContentInput::installEscape() {
    auto* root = dynamic_cast<Gtk::Widget*>(content_.get_root());
    // A controller already installed is kept, so there is never a second one to remove.
    if (!root || escape_) return;
    escape_ = Gtk::EventControllerKey::create();
    // On the root and in the capture phase, Escape is caught wherever in the window the focus is,
    // before the focused widget can use it.
    escape_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    escape_->signal_key_pressed().connect(life_.guard([this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        // The gesture's end still reports, so the model forgets the cancelled drag.
        model_.cancelDrag(false);
        // Put off a turn, since this handler is still running inside the controller that would be
        // removed.
        main_loop::soon(life_, [this] { removeEscape(); });
        return true;
    }),
                                          false);
    root->add_controller(escape_);
    escapeRoot_ = root;
}

void MapContentInput::removeEscape() {
    // Does nothing when no drag installed a controller, so the gesture's end, the later turn and
    // release() may each call it in any order.
    if (escape_ && escapeRoot_) escapeRoot_->remove_controller(escape_);
    escape_.reset();
    escapeRoot_ = nullptr;
}

}  // namespace vesk

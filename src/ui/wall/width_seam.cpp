#include "ui/wall/width_seam.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>

#include "core/files/preferences.h"
#include "ui/design/accessibility.h"

namespace vesk {

WidthSeam::WidthSeam(Gtk::Widget& root, Preferences& preferences, Width width, Changed changed)
    : root_(root), preferences_(preferences), width_(std::move(width)), changed_(std::move(changed)) {
    set_cursor("col-resize");
    accessibility::hide(*this);
    auto gesture = Gtk::GestureDrag::create();
    auto current = [this, raw = GTK_GESTURE(gesture->gobj())] {
        double x = 0, y = 0;
        gtk_gesture_get_point(raw, gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(raw)), &x, &y);
        return pointerX(x, y);
    };
    gesture->signal_drag_begin().connect([this, current](double, double) { pressedAt_ = current(); });
    gesture->signal_drag_update().connect([this, current](double, double) {
        double x = current();
        if (pressedAt_ && std::abs(x - *pressedAt_) < 1) return;  // a drag starts after one point of travel
        pressedAt_.reset();
        drag(x);
    });
    gesture->signal_drag_end().connect([this](double, double) { endDrag(); });
    add_controller(gesture);
    auto twice = Gtk::GestureClick::create();
    twice->signal_pressed().connect([this](int count, double, double) {
        if (count == 2) reset();
    });
    add_controller(twice);
}

double WidthSeam::kept() const { return preferences_.get<double>(width_.key, width_.byDefault); }

void WidthSeam::drag(double pointerX) {
    dragged_ = width_.underPointer(pointerX);
    changed_(std::nullopt);
}

void WidthSeam::endDrag() {
    if (dragged_) keep(*dragged_);
}

void WidthSeam::reset() { keep(width_.byDefault); }

void WidthSeam::keep(double width) {
    dragged_.reset();
    preferences_.set(width_.key, width);
    changed_(width);
}

double WidthSeam::pointerX(double x, double y) {
    double rootX = 0, rootY = 0;
    translate_coordinates(root_, x, y, rootX, rootY);
    double scale = std::max(root_.get_scale_factor(), 1);
    return std::round(rootX * scale) / scale;
}

}  // namespace vesk

#include "ui/design/hover.h"

#include <gtkmm/eventcontrollermotion.h>

namespace vesk {

void onHover(Gtk::Widget& widget, std::function<void(bool inside)> changed) {
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([changed](double, double) { changed(true); });
    motion->signal_leave().connect([changed] { changed(false); });
    widget.add_controller(motion);
}

}  // namespace vesk

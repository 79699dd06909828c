#include "ui/design/spacer.h"

#include <gtkmm/box.h>

namespace vesk {

Gtk::Widget* spacer(int minimum) {
    auto* made = Gtk::make_managed<Gtk::Box>();
    made->set_hexpand(true);
    made->set_size_request(minimum, -1);
    return made;
}

}  // namespace vesk

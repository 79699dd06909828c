#include "ui/design/line_clamp.h"

namespace vesk {

void clampLines(Gtk::Label& label, int lines, Pango::WrapMode wrap) {
    label.set_wrap(true);
    label.set_wrap_mode(wrap);
    label.set_lines(lines);
    label.set_ellipsize(Pango::EllipsizeMode::END);
}

}  // namespace vesk

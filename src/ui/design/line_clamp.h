#pragma once
// A label's text wrapped and cut short after a number of lines.

#include <gtkmm/label.h>

namespace vesk {

// Wraps `label` at `wrap` and shows at most `lines` lines, the last ending in an ellipsis when cut.
void clampLines(Gtk::Label& label, int lines, Pango::WrapMode wrap = Pango::WrapMode::WORD);

}  // namespace vesk

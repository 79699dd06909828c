#pragma once
// Pieces the address chip's sections share: the italic serif heading and the small quiet button.

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace vesk::section_parts {

// 13 pt italic serif in ink3.
Gtk::Label* heading(const std::string& text);
// A small quiet button that takes no focus on click.
Gtk::Button* quietButton(const std::string& title);

}  // namespace vesk::section_parts

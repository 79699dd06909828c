#pragma once
// What the bookmarks manager's panes share: text sizes, labels, lines, and the folder an action names.

#include <optional>
#include <string>

#include <glibmm/variant.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

namespace vesk::bookmarks_window_common {

using Folder = std::optional<std::string>;

// The CSS font size of `points` at the text scale.
std::string size(double points);
Gtk::Label* label(const std::string& text, const char* css);
Gtk::Widget* line();
// The folder a "Move To" item names: none for the bookmarks bar.
Folder folderArgument(const Glib::VariantBase& value);

}  // namespace vesk::bookmarks_window_common

#pragma once
// The desktop's file chooser for a bookmarks file in the HTML format.

#include <filesystem>
#include <functional>
#include <optional>

#include <gtkmm/window.h>

namespace vesk::bookmark_file_chooser {

using Answer = std::function<void(std::optional<std::filesystem::path>)>;

// Asks for a file to import from, or (`save`) one to export to; answers nothing when cancelled.
void choose(Gtk::Window* over, bool save, Answer answer);

}  // namespace vesk::bookmark_file_chooser

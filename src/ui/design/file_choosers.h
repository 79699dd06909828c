#pragma once
// The desktop's file chooser, answering with the local path picked.

#include <filesystem>
#include <functional>
#include <optional>

#include <gtk/gtk.h>

namespace vesk::file_choosers {

using Answer = std::function<void(std::optional<std::filesystem::path>)>;

// Shows `chooser` and answers the path picked, or nothing when cancelled; the chooser is let go
// of once it has answered.
void show(GtkFileChooserNative* chooser, Answer answer);

}  // namespace vesk::file_choosers

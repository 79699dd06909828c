#pragma once
// The desktop's file chooser, answering with the local path picked.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

namespace vesk::file_choosers {

using Answer = std::function<void(std::optional<std::filesystem::path>)>;

// The kind of file a chooser offers, by its name in the chooser, types and name endings.
struct Filter {
    const char* name;
    std::vector<const char*> mimeTypes;
    std::vector<const char*> suffixes;
};

// A modal chooser over `parent` (or none) titled `title`, with `accept` on its button; offering
// only the files of `filter` when there is one.
GtkFileChooserNative* make(GtkWindow* parent, const char* title, GtkFileChooserAction action, const char* accept,
                           const std::optional<Filter>& filter = std::nullopt);

// Shows `chooser` and answers the path picked, or nothing when cancelled; the chooser is let go
// of once it has answered.
void show(GtkFileChooserNative* chooser, Answer answer);

}  // namespace vesk::file_choosers

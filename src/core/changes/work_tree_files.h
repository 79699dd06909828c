#pragma once
// Writing and removing files inside a work tree without ever following a link: every folder on the
// way is opened with O_NOFOLLOW, so a path through a symbolic link is refused, not resolved.

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk::work_tree_files {

namespace fs = std::filesystem;

enum class Removal { removed, absent, refused };

// Unlinks a file or a link itself under `root`; folders, absolute paths, ".." and paths through
// links are refused. A path that is already gone is `absent`.
Removal remove(const fs::path& root, std::string_view relative);

// Replaces the file at `relative` (creating missing folders) with `bytes`: a regular file with
// mode 0666 or 0777 under the creation mask, or a symbolic link whose target is `bytes`. An empty
// folder at the path is replaced; a folder with entries is not. False when the path is refused or
// cannot be written.
enum class Entry { file, executable, link };
bool write(const fs::path& root, std::string_view relative, Entry entry, std::string_view bytes);

}  // namespace vesk::work_tree_files

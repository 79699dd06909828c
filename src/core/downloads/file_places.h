#pragma once
// What a download does with files beyond writing them: the Trash, the origin marks and showing a
// file in the desktop's file manager.

#include <filesystem>
#include <optional>
#include <string>

namespace vesk::file_places {

namespace fs = std::filesystem;

// Moves a file to the Trash; throws FileError with the system's description.
void trash(const fs::path& file);

// Marks a downloaded file with the freedesktop origin attributes: the address it came from and
// the page that offered it, each only when it is an http or https address. A file system without
// user attributes is no error; answers whether the marks are set.
bool markDownloaded(const fs::path& file, const std::optional<std::string>& source,
                    const std::optional<std::string>& page);

// Asks the file manager to show the file selected; opens its folder when no file manager answers.
// Returns at once.
void reveal(const fs::path& file);

// Moves `from` to `to` unless something exists at `to`; throws FileError (EEXIST when taken).
void moveWithoutReplacing(const fs::path& from, const fs::path& to);

}  // namespace vesk::file_places

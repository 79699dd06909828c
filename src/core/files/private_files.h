#pragma once
// The one writer of stored files: owner-only (0600) files replaced atomically, 0700 folders.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

namespace fs = std::filesystem;

// A failed file operation: the error number, the path, and "<file name>: <system text>".
class FileError : public std::runtime_error {
public:
    FileError(int code, fs::path path);
    FileError(int code, fs::path path, const std::string& message);
    int code() const { return code_; }
    const fs::path& path() const { return path_; }

private:
    int code_;
    fs::path path_;
};

// Whether an error number, or a failure (also one nested inside another), means the disk or the
// user's quota is full.
bool isOutOfSpace(int code);
bool isOutOfSpace(const std::exception& error);

namespace private_files {

// The one opening of a stored file for writing: `flags` (O_WRONLY or O_RDWR, with O_APPEND,
// O_CREAT, O_EXCL as needed) and never through a link; a new file is 0600. Answers the descriptor.
// Throws FileError, the sentence of linkRefused for a link.
int openForWriting(const fs::path& file, int flags);

// A store never makes a link: one found where its file goes was planted, and nothing is written through it.
// The sentence goes to the reporter too, once per file.
FileError linkRefused(const fs::path& file);
// Where refused links are told to the user, whichever store met them: `report` runs on the main
// loop with the sentence. Empty: nobody is told.
void reportRefusedLinks(std::function<void(const std::string& sentence)> report);
// Throws linkRefused when `file` is a link.
void refuseLink(const fs::path& file);

// Writes `bytes` to a temporary 0600 file beside `target` and renames it over the target.
// The file is synced before the rename and the folder after it. On failure the target keeps its
// old content (or stays absent); a link at the target is refused and stays. Throws FileError.
void write(std::string_view bytes, const fs::path& target);

// Removes the temporary files (".<name>.<UUID>.tmp", a minute old or more) that a write killed
// midway left beside these targets. A store calls it when it opens its folder.
void removeStaleTemporaries(const std::vector<fs::path>& targets);
// The same for every file of a folder that one store alone writes.
void removeStaleTemporariesIn(const fs::path& folder);

// Writes only when the current content differs; an equal file is just tightened. Returns whether it wrote.
bool writeIfChanged(std::string_view bytes, const fs::path& target);

// Creates the folder and missing ancestors with mode 0700; an existing folder keeps its mode.
void createFolder(const fs::path& folder);

// Removes group and other bits from a file or folder owned by this user; links are never followed.
void tighten(const fs::path& path);

// Tightens everything under `root` owned by this user; returns how many entries changed.
int secure(const fs::path& root);

// Renames a damaged file to "<name>.damaged" (or ".damaged-2", ".damaged-3"…, never over an
// earlier copy) so the next save cannot overwrite it. Answers the new path, or nothing when the file
// stays where it was: a link always stays, refused as linkRefused says.
std::optional<fs::path> setAside(const fs::path& file);

// The free name beside a damaged file with the UTC date of `when` in it
// ("session-unreadable-20261217-075503.json", then "-2", "-3"… before the extension).
std::optional<fs::path> datedAsideName(const fs::path& damaged, std::chrono::system_clock::time_point when);
// Renames a damaged file to its dated name; answers the new path, or nothing when it stays where it
// was (a link always does).
std::optional<fs::path> setAsideDated(const fs::path& damaged, std::chrono::system_clock::time_point when);

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> read(const fs::path& path);

}  // namespace private_files
}  // namespace vesk

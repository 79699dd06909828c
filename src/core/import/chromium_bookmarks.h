#pragma once
// Reads a Chromium-family "Bookmarks" file into a flat list, each bookmark with its folder path: the
// bar's at the top level, the other roots' under their names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"

namespace vesk {

struct ImportedBookmark {
    std::string title;                 // as stored, not trimmed
    std::string url;                   // as stored, not checked
    std::vector<std::string> folders;  // outermost first
    std::optional<Date> dateAdded;
    std::optional<Date> lastModified;

    bool operator==(const ImportedBookmark&) const = default;
};

namespace ChromiumBookmarks {

inline constexpr std::size_t maxFolderDepth = 64;
inline constexpr std::size_t maxNodes = 500000;

// The bookmarks in file order; throws ImportError::unreadableBookmarks.
std::vector<ImportedBookmark> read(std::string_view data);

// Microseconds since 1601-01-01 UTC as written in the file; nothing unless a whole number of at least 1.
std::optional<Date> dateFromWebKitMicroseconds(std::string_view digits);

}  // namespace ChromiumBookmarks
}  // namespace vesk

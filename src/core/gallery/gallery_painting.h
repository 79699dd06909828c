#pragma once
// The built-in paintings, their image files and the vertical focus the catalogue gives each.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

struct GalleryPainting {
    std::string id;
    std::string title;
    std::string artist;
    std::string date;
    std::string source;  // the painting's page at the museum
    std::string museum;

    bool operator==(const GalleryPainting&) const = default;

    // The fixed list; stored indexes point into it, so its order never changes. Never empty.
    static const std::vector<GalleryPainting>& collection();

    // Where a crop band sits vertically: 0 keeps the top, 1 the bottom; 0.5 without a catalogue entry.
    double focusY() const;
};

namespace gallery_images {

// A file of the art folder: the installed folder, else the source tree's copy; none when neither has it.
std::optional<std::filesystem::path> artURL(const std::string& name);

// Image base name to focus, from a catalogue file: an array of {file, focusY}. Unreadable or
// malformed files give an empty table; entries without a string file or numeric focusY are skipped.
std::map<std::string, double> readFocusTable(const std::filesystem::path& catalogue);

// The table of the art folder's "catalog.json", read once.
const std::map<std::string, double>& focus();

}  // namespace gallery_images
}  // namespace vesk

#pragma once
// One slot of the bookmarks bar, and how many slots fit in a width.

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/bookmarks/bookmark_collection.h"

namespace vesk {

struct BarEntry {
    static constexpr double titleLimit = 150;

    std::variant<Bookmark, std::string> value;  // a bookmark, or a folder path in normal form

    // The title's width in points, measured in the bar's font.
    using Measure = std::function<double(const std::string&)>;

    // The top-level bookmarks and folders in order (folders with no place after the bookmarks);
    // the bar shows no separators.
    static std::vector<BarEntry> entries(const BookmarkCollection& collection);

    bool isFolder() const { return std::holds_alternative<std::string>(value); }
    const Bookmark& bookmark() const { return std::get<Bookmark>(value); }
    const std::string& folder() const { return std::get<std::string>(value); }
    // The bookmark's id, or "folder:" and the path.
    std::string id() const;
    // The menu title of a bookmark; a folder's last name.
    std::string title() const;
    // The title measured and rounded up, at most `titleLimit`, plus 36 (a bookmark) or 48 (a folder).
    double width(const Measure& measure) const;

    // How many entries from the front fit: room for the overflow button is kept while more follow.
    static std::size_t fitting(const std::vector<BarEntry>& entries, double width, double spacing, double overflowWidth,
                               const Measure& measure);

    bool operator==(const BarEntry&) const = default;
};

}  // namespace vesk

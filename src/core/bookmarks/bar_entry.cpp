#include "core/bookmarks/bar_entry.h"

#include <algorithm>
#include <cmath>

#include "core/bookmarks/bookmark_menu_tree.h"

namespace vesk {

std::vector<BarEntry> BarEntry::entries(const BookmarkCollection& collection) {
    std::vector<BarEntry> out;
    for (auto& entry : collection.entries(std::nullopt)) {
        if (auto* bookmark = std::get_if<Bookmark>(&entry.value)) out.push_back({std::move(*bookmark)});
        else if (auto* folder = std::get_if<std::string>(&entry.value)) out.push_back({std::move(*folder)});
    }
    return out;
}

std::string BarEntry::id() const { return isFolder() ? "folder:" + folder() : bookmark().id; }

std::string BarEntry::title() const {
    if (!isFolder()) return BookmarkMenuTree::title(bookmark());
    auto names = BookmarkCollection::components(folder());
    return names.empty() ? folder() : names.back();
}

double BarEntry::width(const Measure& measure) const {
    double text = std::min(std::ceil(measure(title())), titleLimit);
    return text + (isFolder() ? 48 : 36);
}

std::size_t BarEntry::fitting(const std::vector<BarEntry>& entries, double width, double spacing, double overflowWidth,
                              const Measure& measure) {
    // Stops measuring at the first entry that no longer fits.
    double sum = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) sum += spacing;
        sum += entries[i].width(measure);
        double limit = i + 1 == entries.size() ? width : width - overflowWidth - spacing;
        if (sum > limit) return i;
    }
    return entries.size();
}

}  // namespace vesk

/*
 * Turns the JSON text into bookmarks root by root: the known roots in the order of their table,
 * then extra folders. One Walker and one path of folder names serve all roots, so the node count
 * covers the whole file. The walk goes depth first, pushing a name before it enters a folder and
 * popping it afterwards, and each bookmark gets a copy of the path. Going over a limit throws away
 * the whole result, while a root or child list of the wrong shape is passed over.
 */
#include "core/import/chromium_bookmarks.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#include "core/base/json.h"
#include "core/import/chromium_time.h"
#include "core/import/import_files.h"
#include "core/text/unicode.h"

namespace vesk::ChromiumBookmarks {
namespace {

// The bar's bookmarks go on the bar, the top level; the other roots become folders.
constexpr std::string_view kBar = "bookmark_bar";
// The second strings stand in for a missing or blank name; the bar's is not used, as its path
// stays empty.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRoots{{
    {kBar, "Bookmarks bar"},
    {"other", "Other bookmarks"},
    {"synced", "Mobile bookmarks"},
}};

bool isKnownRoot(std::string_view key) {
    for (const auto& root : kRoots) {
        if (root.first == key) return true;
    }
    return false;
}

// The trimmed `name` of a node, or `fallback` when it is missing or blank.
std::string folderName(const Json& node, std::string_view fallback) {
    auto name = json::optionalString(node, "name");
    if (name) {
        std::string_view trimmed = unicode::trimmed(*name);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::string(fallback);
}

class Walker {
public:
    explicit Walker(std::vector<ImportedBookmark>& result) : result_(result) {}

    void walk(const Json& node, std::vector<std::string>& folders) {
        // Except under the bar, the path includes the root's name. 64 names pass and 65 throw,
        // which also bounds the recursion.
        if (folders.size() > maxFolderDepth) {
            throw ImportError::unreadableBookmarks("Its folders are nested more than 64 deep.");
        }
        const Json* children = json::member(node, "children");
        if (!children || !children->is_array()) return;
        for (const Json& child : *children) {
            // A single entry that is not an object drops the whole list, so this runs before
            // anything is added.
            if (!child.is_object()) return;  // not a list of nodes: no children
        }
        for (const Json& child : *children) {
            // Counts children of every type, even those ignored below: the 500,000th passes, the
            // next one throws.
            if (++budget_ > maxNodes) {
                throw ImportError::unreadableBookmarks("It lists more than 500,000 bookmarks and folders.");
            }
            auto type = json::optionalString(child, "type");
            if (type == "url") {
                addBookmark(child, folders);
            } else if (type == "folder") {
                folders.push_back(folderName(child, "Folder"));
                walk(child, folders);
                folders.pop_back();
            }
        }
    }

private:
    void addBookmark(const Json& node, const std::vector<std::string>& folders) {
        auto url = json::optionalString(node, "url");
        if (!url) return;
        std::optional<Date> date;
        if (auto added = json::optionalString(node, "date_added")) date = dateFromWebKitMicroseconds(*added);
        result_.push_back({json::string(node, "name"), *url, folders, date});
    }

    std::vector<ImportedBookmark>& result_;
    std::size_t budget_ = 0;  // nodes met in the whole file
};

}  // namespace

std::optional<Date> dateFromWebKitMicroseconds(std::string_view digits) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be the number: "12x" stops early, an empty text or a leading space does
    // not parse, a value beyond 64 bits is out of range, and "0" is below 1.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1) return std::nullopt;
    return ChromiumTime::date(value);
}

std::vector<ImportedBookmark> read(std::string_view data) {
    auto document = json::parse(data);
    const Json* roots = document ? json::member(*document, "roots") : nullptr;
    if (!roots || !roots->is_object()) {
        throw ImportError::unreadableBookmarks("It is not a Chromium bookmarks file.");
    }
    std::vector<ImportedBookmark> result;
    Walker walker(result);
    std::vector<std::string> folders;
    for (const auto& [key, fallback] : kRoots) {
        const Json* root = json::member(*roots, key);
        if (!root || !root->is_object()) continue;
        folders.clear();
        if (key != kBar) folders.push_back(folderName(*root, fallback));
        walker.walk(*root, folders);
    }
    // Keys are kept sorted by code point, so extra roots come in ascending order.
    for (const auto& [key, root] : roots->items()) {
        // Known roots were walked above and would be added twice. Unlike them, an extra root must
        // have the type "folder".
        if (isKnownRoot(key) || !root.is_object() || json::optionalString(root, "type") != "folder") continue;
        folders = {folderName(root, key)};
        walker.walk(root, folders);
    }
    return result;
}

}  // namespace vesk::ChromiumBookmarks

#include "core/bookmarks/bookmark_collection.h"

#include <algorithm>
#include <span>

#include "core/base/dates.h"
#include "core/base/identifiers.h"
#include "core/bookmarks/bookmark_search_index.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Path = std::optional<std::string>;

bool hasWhiteSpace(std::string_view text) { return unicode::anyCodePoint(text, unicode::isWhiteSpace); }

// The folder with every name at or below `from` rewritten to `to`; none when it lies elsewhere.
Path rebased(const Path& folder, const std::string& from, const std::string& to) {
    auto normal = BookmarkCollection::normalForm(folder);
    if (!normal || !BookmarkCollection::isInside(normal, from)) return std::nullopt;
    return to + normal->substr(from.size());
}

}  // namespace

std::vector<std::string> BookmarkCollection::components(const Path& path) {
    std::vector<std::string> names;
    if (!path) return names;
    for (std::string_view piece : text::split(*path, kFolderSeparator)) {
        std::string name(unicode::trimmed(piece));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

Path BookmarkCollection::normalForm(const Path& path) {
    auto names = components(path);
    if (names.empty()) return std::nullopt;
    return text::join(names, kFolderSeparator);
}

Path BookmarkCollection::parent(const std::string& path) {
    auto names = components(path);
    if (names.size() < 2) return std::nullopt;
    return text::join(std::span(names).first(names.size() - 1), kFolderSeparator);
}

bool BookmarkCollection::isInside(const Path& path, const std::string& folder) {
    auto normal = normalForm(path);
    if (!normal) return false;
    return *normal == folder || normal->starts_with(folder + kFolderSeparator);
}

std::string BookmarkCollection::cleanTitle(const std::string& title, const std::string& url) {
    std::string name(unicode::trimmed(title));
    if (name.empty()) {
        auto parsed = parseAddress(url, AddressReading::relaxed);
        std::string host = parsed ? parsed->host.value_or("") : "";
        name = host.empty() ? url : host;
    }
    return std::string(graphemes::prefix(name, 1000));
}

Path BookmarkCollection::webAddress(const std::string& text) {
    std::string address(unicode::trimmed(text));
    if (address.empty() || hasWhiteSpace(address)) return std::nullopt;
    if (address.find("://") == std::string::npos) address = "https://" + address;
    auto parsed = parseAddress(address, AddressReading::relaxed);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || parsed->host.value_or("").empty())
        return std::nullopt;
    return address;
}

std::vector<std::string> BookmarkCollection::folderPaths() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto take = [&](const Path& path) {
        auto names = components(path);
        for (std::size_t count = 1; count <= names.size(); ++count) {
            std::string ancestor = text::join(std::span(names).first(count), kFolderSeparator);
            if (seen.insert(ancestor).second) out.push_back(std::move(ancestor));
        }
    };
    for (const Bookmark& bookmark : bookmarks) take(bookmark.folder);
    for (const std::string& declared : folders) take(declared);
    return out;
}

std::vector<std::string> BookmarkCollection::subfolders(const Path& folder) const {
    Path wanted = normalForm(folder);
    std::vector<std::string> out;
    for (auto& path : folderPaths()) {
        if (parent(path) == wanted) out.push_back(std::move(path));
    }
    return out;
}

std::vector<Bookmark> BookmarkCollection::items(const Path& folder) const {
    std::vector<Bookmark> out;
    for (const Bookmark& bookmark : bookmarks) {
        if (normalForm(bookmark.folder) == folder) out.push_back(bookmark);
    }
    return out;
}

namespace {

// The folder a place stands in.
Path container(const BookmarkPlace& place) {
    if (place.separator) return BookmarkCollection::normalForm(place.path);
    return place.path ? BookmarkCollection::parent(*place.path) : std::nullopt;
}

}  // namespace

std::vector<BookmarkEntry> BookmarkCollection::entries(const Path& folder) const {
    Path wanted = normalForm(folder);
    std::vector<Bookmark> held = items(wanted);
    std::vector<std::string> subfolders = this->subfolders(wanted);
    std::set<std::string> ids;
    for (const Bookmark& bookmark : held) ids.insert(bookmark.id);
    // The places in this folder, each under the bookmark it follows ("" for the front).
    std::vector<std::pair<std::string, BookmarkEntry>> placed;
    std::set<std::string> placedFolders;
    for (const BookmarkPlace& place : places) {
        if (container(place) != wanted) continue;
        std::string anchor = place.after && ids.contains(*place.after) ? *place.after : "";
        if (place.separator) {
            placed.push_back({anchor, {std::monostate{}}});
            continue;
        }
        auto path = normalForm(place.path);
        if (!path || std::ranges::find(subfolders, *path) == subfolders.end() || !placedFolders.insert(*path).second)
            continue;
        // One that follows a bookmark gone from here goes after them all.
        if (place.after && anchor.empty()) anchor = "\n";
        placed.push_back({anchor, {*path}});
    }
    std::vector<BookmarkEntry> out;
    auto following = [&](const std::string& anchor) {
        for (const auto& [after, entry] : placed)
            if (after == anchor) out.push_back(entry);
    };
    following("");
    for (const Bookmark& bookmark : held) {
        out.push_back({bookmark});
        following(bookmark.id);
    }
    following("\n");
    for (const std::string& path : subfolders)
        if (!placedFolders.contains(path)) out.push_back({path});
    return out;
}

const BookmarkPlace* BookmarkCollection::place(const std::string& folder) const {
    for (const BookmarkPlace& each : places)
        if (!each.separator && normalForm(each.path) == folder) return &each;
    return nullptr;
}

void BookmarkCollection::unanchor(const std::set<std::string>& ids) {
    if (places.empty()) return;
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        if (!ids.contains(bookmarks[i].id)) continue;
        Path before;
        for (std::size_t j = i; j-- > 0;) {
            if (normalForm(bookmarks[j].folder) == normalForm(bookmarks[i].folder) && !ids.contains(bookmarks[j].id)) {
                before = bookmarks[j].id;
                break;
            }
        }
        for (BookmarkPlace& place : places)
            if (place.after == bookmarks[i].id) place.after = before;
    }
}

std::size_t BookmarkCollection::count(const std::string& folder) const {
    return std::count_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return isInside(b.folder, folder); });
}

std::vector<Bookmark> BookmarkCollection::search(const std::string& query) const {
    return BookmarkSearchIndex(bookmarks).search(query);
}

std::string BookmarkCollection::add(const std::string& url, const std::string& title, const Path& folder) {
    Bookmark bookmark{newUUID(), cleanTitle(title, url), url, normalForm(folder), std::nullopt, now()};
    bookmarks.push_back(bookmark);
    return bookmark.id;
}

bool BookmarkCollection::update(const std::string& id, const Path& title, const Path& url,
                                const std::optional<Path>& folder) {
    auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return b.id == id; });
    if (found == bookmarks.end()) return false;
    Bookmark bookmark = *found;
    if (url) {
        auto address = webAddress(*url);
        if (!address) return false;
        bookmark.url = *address;
    }
    if (title) bookmark.title = cleanTitle(*title, bookmark.url);
    if (folder && normalForm(*folder) != normalForm(bookmark.folder)) {
        unanchor({id});
        bookmark.folder = normalForm(*folder);
        bookmarks.erase(found);
        bookmarks.push_back(std::move(bookmark));
        return true;
    }
    *found = std::move(bookmark);
    return true;
}

void BookmarkCollection::move(const std::vector<std::string>& ids, const Path& folder) {
    Path target = normalForm(folder);
    std::set<std::string> wanted(ids.begin(), ids.end());
    unanchor(wanted);
    std::vector<Bookmark> staying, moving;
    for (Bookmark& bookmark : bookmarks) {
        bool moves = wanted.contains(bookmark.id) && normalForm(bookmark.folder) != target;
        (moves ? moving : staying).push_back(std::move(bookmark));
    }
    for (Bookmark& bookmark : moving) {
        bookmark.folder = target;
        staying.push_back(std::move(bookmark));
    }
    bookmarks = std::move(staying);
}

void BookmarkCollection::reorder(const Path& folder, const std::set<std::size_t>& fromOffsets, std::size_t toOffset) {
    Path target = normalForm(folder);
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        if (normalForm(bookmarks[i].folder) == target) positions.push_back(i);
    }
    std::vector<Bookmark> moved, rest;
    std::size_t insertAt = 0;
    for (std::size_t offset = 0; offset < positions.size(); ++offset) {
        if (offset == toOffset) insertAt = rest.size();
        (fromOffsets.contains(offset) ? moved : rest).push_back(bookmarks[positions[offset]]);
    }
    if (toOffset >= positions.size()) insertAt = rest.size();
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    for (std::size_t offset = 0; offset < positions.size(); ++offset) bookmarks[positions[offset]] = std::move(rest[offset]);
}

std::string BookmarkCollection::uniquePath(std::string name, const Path& parentPath) const {
    if (name.empty()) name = "New Folder";
    auto taken = folderPaths();
    std::set<std::string> known(taken.begin(), taken.end());
    std::string candidate = name;
    for (int number = 2;; ++number) {
        std::string path = parentPath ? *parentPath + kFolderSeparator + candidate : candidate;
        if (!known.contains(path)) return path;
        candidate = name + " " + std::to_string(number);
    }
}

namespace {

std::string cleanName(const std::string& name) {
    std::string out;
    const std::string angle = "\u203A";
    for (std::size_t i = 0; i < name.size();) {
        if (name.compare(i, angle.size(), angle) == 0) {
            out += '-';
            i += angle.size();
        } else {
            out += name[i++];
        }
    }
    return std::string(unicode::trimmed(out));
}

}  // namespace

Path BookmarkCollection::renameFolder(const std::string& path, const std::string& name) {
    std::string cleaned = cleanName(name);
    if (cleaned.empty()) return std::nullopt;
    auto old = normalForm(path);
    if (!old) return std::nullopt;
    if (cleaned == components(old).back()) return old;
    std::string renamed = uniquePath(cleaned, parent(*old));
    for (Bookmark& bookmark : bookmarks) {
        if (auto moved = rebased(bookmark.folder, *old, renamed)) bookmark.folder = moved;
    }
    for (std::string& declared : folders) {
        if (auto moved = rebased(declared, *old, renamed)) declared = *moved;
    }
    for (BookmarkPlace& place : places) {
        if (auto moved = rebased(place.path, *old, renamed)) place.path = moved;
    }
    return renamed;
}

std::string BookmarkCollection::declareFolder(const std::string& name, const Path& parentPath) {
    std::string path = uniquePath(cleanName(name), normalForm(parentPath));
    folders.push_back(path);
    return path;
}

void BookmarkCollection::deleteFolder(const std::string& path) {
    auto target = normalForm(path);
    if (!target) return;
    std::erase_if(bookmarks, [&](const Bookmark& b) { return isInside(b.folder, *target); });
    std::erase_if(folders, [&](const std::string& declared) { return isInside(declared, *target); });
    std::erase_if(places, [&](const BookmarkPlace& place) { return isInside(place.path, *target); });
}

void BookmarkCollection::remove(const std::set<std::string>& ids) {
    unanchor(ids);
    std::erase_if(bookmarks, [&](const Bookmark& bookmark) { return ids.contains(bookmark.id); });
}

}  // namespace vesk

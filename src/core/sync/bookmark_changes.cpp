#include "core/sync/bookmark_changes.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace vesk {

namespace {

constexpr std::string_view kBookmark = "bookmark/";
constexpr std::string_view kFolder = "folder/";

std::optional<double> knownOrder(const SyncedRecords& known, const std::string& key) {
    auto found = known.find(key);
    if (found == known.end() || found->second.deleted) return std::nullopt;
    return json::optionalNumber(found->second.value, "order");
}

// The longest run of known orders that already ascend, as flags: those keep their number.
std::vector<bool> ascendingKept(const std::vector<std::optional<double>>& orders) {
    std::vector<std::size_t> tails;  // index of the smallest tail of each run length
    std::vector<std::size_t> previous(orders.size(), std::numeric_limits<std::size_t>::max());
    for (std::size_t index = 0; index < orders.size(); ++index) {
        if (!orders[index]) continue;
        auto place = std::lower_bound(tails.begin(), tails.end(), *orders[index],
                                      [&](std::size_t tail, double order) { return *orders[tail] < order; });
        if (place != tails.begin()) previous[index] = *(place - 1);
        if (place == tails.end()) tails.push_back(index);
        else *place = index;
    }
    std::vector<bool> kept(orders.size(), false);
    for (std::size_t index = tails.empty() ? previous.size() : tails.back(); index < orders.size();
         index = previous[index])
        kept[index] = true;
    return kept;
}

// Orders for a sequence: known ones that still ascend stay, the others fall between their neighbours.
std::vector<double> placeInOrder(const std::vector<std::optional<double>>& orders) {
    std::vector<bool> kept = ascendingKept(orders);
    std::vector<double> placed(orders.size());
    std::size_t start = 0;
    while (start < orders.size()) {
        if (kept[start]) {
            placed[start] = *orders[start];
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < orders.size() && !kept[end]) ++end;
        bool hasLow = start > 0, hasHigh = end < orders.size();
        double low = hasLow ? placed[start - 1] : 0, high = hasHigh ? orders[end].value_or(0) : 0;
        double count = static_cast<double>(end - start + 1);
        for (std::size_t index = start; index < end; ++index) {
            double step = static_cast<double>(index - start + 1);
            if (hasLow && hasHigh) placed[index] = low + (high - low) * step / count;
            else if (hasLow) placed[index] = low + step;
            else if (hasHigh) placed[index] = high - (count - step);
            else placed[index] = step;
        }
        start = end;
    }
    bool ascends = std::adjacent_find(placed.begin(), placed.end(), std::greater_equal<>()) == placed.end();
    if (!ascends)
        for (std::size_t index = 0; index < placed.size(); ++index) placed[index] = static_cast<double>(index + 1);
    return placed;
}

void addChange(std::vector<SyncRecord>& changes, const SyncedRecords& known, const std::string& key, Json value,
               const std::string& device, std::int64_t changedAt) {
    auto found = known.find(key);
    if (found != known.end() && !found->second.deleted && found->second.value == value) return;
    changes.push_back({key, changedAt, device, false, std::move(value)});
}

}  // namespace

std::vector<SyncRecord> bookmarkChanges(const SyncedRecords& known, const BookmarkCollection& collection,
                                        const std::string& device, std::int64_t changedAt) {
    std::vector<SyncRecord> changes;
    std::vector<std::string> keys;
    for (const Bookmark& bookmark : collection.bookmarks) keys.push_back(std::string(kBookmark) + bookmark.id);
    // Orders sort bookmarks within their folder, so a move touches only the moved one.
    std::map<std::string, std::vector<std::size_t>> byFolder;
    for (std::size_t index = 0; index < keys.size(); ++index)
        byFolder[BookmarkCollection::normalForm(collection.bookmarks[index].folder).value_or("")].push_back(index);
    std::vector<double> placed(keys.size());
    for (const auto& [folder, indexes] : byFolder) {
        std::vector<std::optional<double>> orders;
        for (std::size_t index : indexes) orders.push_back(knownOrder(known, keys[index]));
        std::vector<double> places = placeInOrder(orders);
        for (std::size_t position = 0; position < indexes.size(); ++position)
            placed[indexes[position]] = places[position];
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        Json value = Json(toJson(collection.bookmarks[index]));
        value.erase("id");
        value["order"] = placed[index];
        addChange(changes, known, keys[index], std::move(value), device, changedAt);
    }

    std::vector<std::string> folderKeys;
    std::vector<std::optional<double>> folderOrders;
    for (const std::string& folder : collection.folders) {
        folderKeys.push_back(std::string(kFolder) + folder);
        folderOrders.push_back(knownOrder(known, folderKeys.back()));
    }
    std::vector<double> folderPlaces = placeInOrder(folderOrders);
    for (std::size_t index = 0; index < folderKeys.size(); ++index)
        addChange(changes, known, folderKeys[index], Json{{"order", folderPlaces[index]}}, device, changedAt);

    std::vector<std::string> present = keys;
    present.insert(present.end(), folderKeys.begin(), folderKeys.end());
    std::sort(present.begin(), present.end());
    for (const auto& [key, record] : known) {
        bool ours = key.starts_with(kBookmark) || key.starts_with(kFolder);
        if (ours && !record.deleted && !std::binary_search(present.begin(), present.end(), key))
            changes.push_back({key, changedAt, device, true, nullptr});
    }
    return changes;
}

BookmarkCollection bookmarksFromRecords(const SyncedRecords& records) {
    // Sorted as (order, key) pointers first: moving whole bookmarks about costs more than making them.
    using Placed = std::pair<double, const std::pair<const std::string, SyncRecord>*>;
    std::vector<Placed> bookmarks, folders;
    for (const auto& entry : records) {
        if (entry.second.deleted) continue;
        double order = json::number(entry.second.value, "order");
        if (entry.first.starts_with(kBookmark)) bookmarks.emplace_back(order, &entry);
        else if (entry.first.starts_with(kFolder)) folders.emplace_back(order, &entry);
    }
    auto byOrder = [](const Placed& left, const Placed& right) {
        return left.first != right.first ? left.first < right.first : left.second->first < right.second->first;
    };
    std::sort(bookmarks.begin(), bookmarks.end(), byOrder);
    std::sort(folders.begin(), folders.end(), byOrder);
    BookmarkCollection collection;
    collection.bookmarks.reserve(bookmarks.size());
    for (const auto& [order, entry] : bookmarks) {
        try {
            collection.bookmarks.push_back(bookmarkWithId(entry->second.value, entry->first.substr(kBookmark.size())));
        } catch (const RecordError&) {}
    }
    for (const auto& [order, entry] : folders)
        if (auto path = BookmarkCollection::normalForm(entry->first.substr(kFolder.size())))
            collection.folders.push_back(*path);
    return collection;
}

namespace {

// Each folder's bookmarks in order, as stored: what decides whether a merge changes anything here.
std::map<std::string, std::vector<std::string>> comparable(const BookmarkCollection& collection) {
    std::map<std::string, std::vector<std::string>> folders;
    for (const Bookmark& bookmark : collection.bookmarks)
        folders[BookmarkCollection::normalForm(bookmark.folder).value_or("")].push_back(json::dump(toJson(bookmark)));
    for (const std::string& folder : collection.folders) folders["\n" + folder];
    return folders;
}

class BookmarkStore : public SyncedStore {
public:
    explicit BookmarkStore(SyncedBookmarks bookmarks) : bookmarks_(std::move(bookmarks)) {}

    std::string name() const override { return "bookmarks"; }
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        return bookmarkChanges(known, bookmarks_.current(), device, at);
    }
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        BookmarkCollection here = bookmarks_.current();
        BookmarkCollection there = bookmarksFromRecords(merged);
        std::set<std::pair<std::string, std::string>> held;
        for (const Bookmark& bookmark : there.bookmarks) held.insert({bookmark.url, bookmark.folder.value_or("")});
        std::erase_if(here.bookmarks, [&](const Bookmark& bookmark) {
            return held.contains({bookmark.url, bookmark.folder.value_or("")});
        });
        for (Bookmark& bookmark : there.bookmarks) here.bookmarks.push_back(std::move(bookmark));
        for (std::string& folder : there.folders)
            if (std::find(here.folders.begin(), here.folders.end(), folder) == here.folders.end())
                here.folders.push_back(std::move(folder));
        return bookmarkChanges(merged, here, device, at);
    }
    bool holds(const SyncedRecords& merged) const override {
        return comparable(bookmarksFromRecords(merged)) == comparable(bookmarks_.current());
    }
    void apply(const SyncedRecords& merged) override { bookmarks_.replace(bookmarksFromRecords(merged)); }
    std::vector<sigc::signal<void()>*> changedSignals() override { return bookmarks_.changed; }

private:
    SyncedBookmarks bookmarks_;
};

}  // namespace

std::unique_ptr<SyncedStore> bookmarkStore(SyncedBookmarks bookmarks) {
    return std::make_unique<BookmarkStore>(std::move(bookmarks));
}

}  // namespace vesk

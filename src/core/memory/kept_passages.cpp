/*
 * Holds passages in a map by id and mirrors them in one file per month and folder. The first
 * operation loads both folders; a change then alters the map, and write rebuilds each touched file
 * from it. fileKey ties the two sides together: it joins a folder mark and a month, so a passage
 * changes files when its sensitivity or month changes. Strays and unreadable lines remember what a
 * file held beyond its own month's passages. The static functions need no store: they work out
 * which passage is due again and the key of a page.
 */
#include "core/memory/kept_passages.h"

#include <algorithm>
#include <cerrno>

#include <glib.h>

#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Days since 1970-01-01 of a "YYYY-MM-DD" key.
long civilDays(const std::string& key) {
    int y = std::stoi(key.substr(0, 4)), m = std::stoi(key.substr(5, 2)), d = std::stoi(key.substr(8, 2));
    // The year is counted from March, which puts the leap day last. For 1970-01-01 the year
    // becomes 1969: era 4, year 369 of the era, day 306, so 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool blank(std::string_view piece) {
    return piece.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Equal dates keep the order they came in, which is by id for lists taken from the map, so
// rewriting a file does not shuffle them.
std::vector<KeptPassage> sortedByDate(std::vector<KeptPassage> list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    return list;
}

}  // namespace

KeptPassages::KeptPassages(const fs::path& library)
    : folder_(library / "marks"), withheldFolder_(library.parent_path() / "Withheld" / "marks") {}

std::string KeptPassages::fileKey(const KeptPassage& passage) {
    return (passage.isSensitive() ? "w:" : "l:") + kept_lines::month(passage.createdAt);
}

void KeptPassages::load() {
    if (loaded_) return;
    private_files::removeStaleTemporariesIn(folder_);
    private_files::removeStaleTemporariesIn(withheldFolder_);
    passages_.clear();
    unreadable_.clear();
    strays_.clear();
    readFolder(folder_, false);
    readFolder(withheldFolder_, true);
    // Set after both folders were read: if reading throws, the next operation that loads starts
    // again from the beginning.
    loaded_ = true;
}

void KeptPassages::readFolder(const fs::path& folder, bool withheld) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A missing folder counts as an empty one; write creates it when there is a first line to
    // store.
    if (error) return;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".") || !name.ends_with(".jsonl")) continue;
        auto content = entry.is_directory() ? std::nullopt : private_files::read(entry.path());
        if (!content) {
            passages_.clear();
            unreadable_.clear();
            strays_.clear();
            throw FileError(entry.is_directory() ? EISDIR : (errno ? errno : EIO), entry.path());
        }
        std::string key = (withheld ? "w:" : "l:") + name.substr(0, name.size() - 6);
        std::string_view rest = *content;
        while (!rest.empty()) {
            auto cut = rest.find('\n');
            std::string_view piece = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
            if (piece.empty()) continue;
            if (auto passage = kept_lines::decode(piece)) {
                // The folder decides, not the line: a file in the withheld folder makes its
                // passages sensitive.
                passage->sensitive = withheld ? std::optional<bool>(true) : std::nullopt;
                if (fileKey(*passage) != key) strays_[passage->id].insert(key);
                // A later copy replaces an earlier one, and the withheld folder is read second, so
                // its copy wins when both folders hold the id.
                passages_[passage->id] = *passage;
            } else if (!blank(piece)) {
                unreadable_[key].emplace_back(piece);
            }
        }
    }
}

std::vector<KeptPassage> KeptPassages::all() {
    load();
    std::vector<KeptPassage> list;
    for (const auto& [id, passage] : passages_) list.push_back(passage);
    return sortedByDate(std::move(list));
}

// Does not load, so it has nothing to tell before another operation has read the files.
std::vector<std::string> KeptPassages::damagedFiles() const {
    std::vector<std::string> names;
    for (const auto& [key, lines] : unreadable_) names.push_back(key.substr(2) + ".jsonl");
    return names;
}

void KeptPassages::add(const KeptPassage& passage) {
    load();
    // An add that arrives after the removal of its passage is dropped; restore lifts this mark
    // first.
    if (removedIDs_.contains(passage.id)) return;
    replace({passage});
}

void KeptPassages::restore(const KeptPassage& passage) {
    removedIDs_.erase(passage.id);
    add(passage);
}

void KeptPassages::update(const std::vector<KeptPassage>& passages) {
    load();
    std::vector<KeptPassage> known;
    for (const auto& passage : passages) {
        // Unknown ids are skipped, so a change queued behind a removal does not bring the passage
        // back.
        if (passages_.contains(passage.id)) known.push_back(passage);
    }
    replace(known);
}

std::vector<KeptPassage> KeptPassages::remove(const std::set<std::string>& ids) {
    load();
    // Ids are remembered even when nothing is stored under them, which also stops an add still to
    // come.
    removedIDs_.insert(ids.begin(), ids.end());
    std::vector<KeptPassage> removed;
    std::set<std::string> keys;
    for (const auto& id : ids) {
        auto stored = passages_.find(id);
        if (stored == passages_.end()) continue;
        keys.insert(fileKey(stored->second));
        // Files that held a stray copy are rewritten as well, else the passage would return at the
        // next load.
        if (auto strays = strays_.extract(id)) keys.merge(strays.mapped());
        removed.push_back(stored->second);
        passages_.erase(stored);
    }
    for (const auto& key : keys) write(key);
    return removed;
}

// Passages go to their own month's file first, then leave every other file that held them, so a
// kill between the writes leaves one twice (read once), never lost.
void KeptPassages::replace(const std::vector<KeptPassage>& passages) {
    std::set<std::string> entering, leaving;
    for (const auto& passage : passages) {
        // The old key has to be taken before the map entry is overwritten. A passage of 2026-05
        // turned sensitive leaves l:2026-05 and enters w:2026-05.
        if (auto stored = passages_.find(passage.id); stored != passages_.end()) leaving.insert(fileKey(stored->second));
        if (auto strays = strays_.find(passage.id); strays != strays_.end()) leaving.insert(strays->second.begin(), strays->second.end());
        passages_[passage.id] = passage;
        entering.insert(fileKey(passage));
    }
    for (const auto& key : entering) write(key);
    // Only once they are in their own month's files do they leave the others.
    for (const auto& passage : passages) strays_.erase(passage.id);
    for (const auto& key : leaving) {
        if (!entering.contains(key)) write(key);
    }
}

void KeptPassages::write(const std::string& key) {
    bool sensitive = key.starts_with("w:");
    fs::path target = (sensitive ? withheldFolder_ : folder_) / (key.substr(2) + ".jsonl");
    std::vector<KeptPassage> selected;
    for (const auto& [id, passage] : passages_) {
        auto strays = strays_.find(id);
        // A stray stays in the file it was read from until replace or remove drops its entry, so
        // rewriting that file for another passage does not lose it.
        if (fileKey(passage) == key || (strays != strays_.end() && strays->second.contains(key))) selected.push_back(passage);
    }
    std::string content;
    auto aside = unreadable_.find(key);
    if (aside != unreadable_.end()) {
        for (const auto& line : aside->second) content += line + "\n";
    }
    for (const auto& passage : sortedByDate(std::move(selected))) content += kept_lines::encode(passage) + "\n";
    // With nothing left to hold, the file goes away; removing one that does not exist is no error
    // here.
    if (content.empty()) {
        std::error_code error;
        fs::remove(target, error);
        if (error) throw FileError(error.value(), target);
        return;
    }
    private_files::createFolder(target.parent_path());
    private_files::tighten(target.parent_path());
    private_files::write(content, target);
}

int KeptPassages::age(const KeptPassage& passage, Date now, const Calendar& calendar) {
    // Days are counted by calendar date, not by hours: kept at 23:50 and asked at 00:10 the next
    // day gives 1.
    return static_cast<int>(civilDays(calendar.dayKey(now)) - civilDays(calendar.dayKey(passage.createdAt)));
}

std::vector<int> KeptPassages::dueSteps(const KeptPassage& passage, Date now, const Calendar& calendar) {
    int days = age(passage, now, calendar);
    std::vector<int> steps;
    for (int step : kSteps) {
        // At age 8 with step 1 already resurfaced, the answer is 7 alone. A step that passed
        // unseen stays due, and a negative age has none.
        if (step <= days && std::find(passage.resurfaced.begin(), passage.resurfaced.end(), step) == passage.resurfaced.end()) {
            steps.push_back(step);
        }
    }
    return steps;
}

std::optional<KeptPassage> KeptPassages::due(const std::vector<KeptPassage>& passages, Date now, const Calendar& calendar) {
    const KeptPassage* best = nullptr;
    for (const auto& passage : passages) {
        if (passage.isSensitive() || dueSteps(passage, now, calendar).empty()) continue;
        if (!best || passage.createdAt < best->createdAt) best = &passage;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::string KeptPassages::normalizedURL(std::string_view address) {
    std::string text(address);
    GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return text;
    std::string scheme = unicode::lowercased(g_uri_get_scheme(uri));
    if (scheme != "http" && scheme != "https") {
        g_uri_unref(uri);
        return text;
    }
    std::optional<std::string> query;
    if (const char* raw = g_uri_get_query(uri)) {
        std::string kept;
        std::string_view rest = raw;
        while (true) {
            auto cut = rest.find('&');
            std::string_view item = rest.substr(0, cut);
            std::string name = unicode::lowercased(item.substr(0, item.find('=')));
            // The query a=1&utm_source=x&b=2 becomes a=1&b=2. Empty items vanish, and a query with
            // nothing kept is left out of the address.
            if (!item.empty() && !name.starts_with("utm_")) kept += (kept.empty() ? "" : "&") + std::string(item);
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        if (!kept.empty()) query = kept;
    }
    // Credentials never become part of a stored key.
    GUri* rebuilt = g_uri_build(GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), g_uri_get_scheme(uri), nullptr,
                                g_uri_get_host(uri), g_uri_get_port(uri), g_uri_get_path(uri),
                                query ? query->c_str() : nullptr, nullptr);
    g_uri_unref(uri);
    gchar* out = g_uri_to_string(rebuilt);
    g_uri_unref(rebuilt);
    if (out) {
        text = out;
        g_free(out);
    }
    return tab_clustering::normalizeURL(text);
}

}  // namespace vesk

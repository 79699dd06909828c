/*
 * Keeps one JSON file per page with the versions seen of it, each a date with lists of hashes.
 * `save` reads the file, picks an earlier version as baseline, merges the new version into the
 * last one or appends it, and writes the result; `addSeconds` adds time to a version already
 * stored. The removing methods walk the same files and rewrite or delete them. Dates are stored in
 * whole seconds, which comparisons with unrounded dates allow for. After a set number of saves the
 * oldest files are deleted if the records take too much room.
 */
#include "core/memory/page_fingerprints.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <regex>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/memory/kept_passage.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Writes each hash as eight bytes, highest first, so the hash 1 becomes seven zero bytes and a 1.
// `hashes` reads them in the same order.
std::string base64(const std::vector<std::uint64_t>& hashes) {
    std::string bytes;
    for (auto hash : hashes) {
        for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((hash >> shift) & 0xFF));
    }
    if (bytes.empty()) return "";
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// The form is checked first because `g_base64_decode` reports no errors. One hash takes 12
// characters with padding; if the bytes don't divide by eight, the whole list is dropped.
std::vector<std::uint64_t> hashes(const std::string& text) {
    static const std::regex form("^[A-Za-z0-9+/]*={0,2}$");
    if (text.empty() || text.size() % 4 != 0 || !std::regex_match(text, form)) return {};
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::vector<std::uint64_t> out;
    if (length % 8 == 0) {
        for (gsize i = 0; i < length; i += 8) {
            std::uint64_t value = 0;
            for (int j = 0; j < 8; ++j) value = (value << 8) | bytes[i + j];
            out.push_back(value);
        }
    }
    g_free(bytes);
    return out;
}

// Puts items of `second` that are new after those of `first`: 1, 2 and 2, 3 give 1, 2, 3. The cut
// at `kListLimit` comes at the end, so earlier items are favoured.
template <class T>
std::vector<T> united(const std::vector<T>& first, const std::vector<T>& second) {
    std::vector<T> out = first;
    for (const auto& item : second) {
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    }
    if (out.size() > PageFingerprints::kListLimit) out.resize(PageFingerprints::kListLimit);
    return out;
}

// Two visit ids settle the question alone. If either is missing, the new version must come no
// earlier than the stored one and less than `kSameVisitSeconds` after it.
bool sameVisit(const PageVersion& stored, const PageVersion& next) {
    if (stored.visitID && next.visitID) return *stored.visitID == *next.visitID;
    double gap = (next.at - stored.at).count();
    return gap >= 0 && gap < PageFingerprints::kSameVisitSeconds;
}

void sortByDate(std::vector<PageVersion>& versions) {
    std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

}  // namespace

PageFingerprints::PageFingerprints(const fs::path& library) : folder_(library / "history" / "pages") {}

// The SHA-1 digest in hex has 40 characters, which with ".json" makes the 45 that `recordFiles`
// looks for.
std::string PageFingerprints::key(std::string_view pageKey) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA1, reinterpret_cast<const guchar*>(pageKey.data()), pageKey.size());
    std::string out(digest);
    g_free(digest);
    return out;
}

fs::path PageFingerprints::file(std::string_view pageKey) const { return folder_ / (key(pageKey) + ".json"); }

std::string PageFingerprints::encode(const Record& record) {
    Json versions = Json::array();
    for (const auto& version : record.versions) {
        // Rounded down to the second, so a version at 100.9 is stored as 100.
        Json object{{"at", iso8601(Date(std::chrono::duration<double>(std::floor(version.at.time_since_epoch().count()))))},
                    {"blocks", base64(version.blocks)},
                    {"headings", base64(version.headings)}};
        if (version.seconds) object["seconds"] = *version.seconds;
        if (version.units) object["units"] = *version.units;
        if (version.visitID) object["visitID"] = *version.visitID;
        versions.push_back(std::move(object));
    }
    return json::dump(Json{{"url", record.url}, {"versions", versions}});
}

// Nothing comes back for an absent file or a damaged one; a missing "url", "versions", "at" or
// "blocks" throws and ends here too, while the other keys may be missing. One bad date rejects the
// whole record.
std::optional<PageFingerprints::Record> PageFingerprints::read(const fs::path& path) const {
    auto content = private_files::read(path);
    if (!content) return std::nullopt;
    auto parsed = json::parse(*content);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    try {
        Record record;
        record.url = parsed->at("url").get<std::string>();
        for (const auto& object : parsed->at("versions")) {
            PageVersion version;
            auto at = kept_lines::parseDate(object.at("at").get<std::string>());
            if (!at) return std::nullopt;
            version.at = *at;
            version.blocks = hashes(object.at("blocks").get<std::string>());
            version.headings = hashes(json::string(object, "headings"));
            if (auto seconds = json::optionalInteger(object, "seconds")) version.seconds = *seconds;
            if (const Json* units = json::member(object, "units"); units && units->is_array()) {
                version.units = units->get<std::vector<std::string>>();
            }
            if (auto visit = json::optionalString(object, "visitID")) version.visitID = normalizedUUID(*visit);
            record.versions.push_back(std::move(version));
        }
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PageFingerprints::write(const Record& record, const fs::path& path) {
    private_files::createFolder(folder_);
    private_files::tighten(folder_);
    private_files::write(encode(record), path);
}

PageFingerprints::Saved PageFingerprints::save(const PageVersion& version, const std::string& pageKey) {
    fs::path path = file(pageKey);
    Saved saved;
    auto existing = read(path);
    std::error_code missing;
    // `read` gives nothing in both cases, so this tells a damaged file from one that isn't there
    // yet. If setting it aside fails, the exception comes before anything is written.
    if (!existing && fs::exists(fs::symlink_status(path, missing))) {
        // A damaged record is set aside, never overwritten.
        saved.damagedKeptAs = private_files::setAside(path);
        if (!saved.damagedKeptAs) throw FileError(EIO, path, path.filename().string() + ": the damaged file could not be set aside.");
    }
    Record record = existing.value_or(Record{pageKey, {}});
    // The last entry must be the newest for the `sameVisit` test below.
    sortByDate(record.versions);
    for (const auto& stored : record.versions) {
        // Takes the newest version that is old enough: with ages of 3, 2 and 0.5 times
        // `kBaselineAge`, the one at 2. It is copied before the merge can change it.
        if ((version.at - stored.at).count() >= kBaselineAge && (!saved.baseline || stored.at > saved.baseline->at)) {
            saved.baseline = stored;
        }
    }
    if (!record.versions.empty() && sameVisit(record.versions.back(), version)) {
        // A merge keeps the stored date and fills in a visit id or seconds only where they are
        // missing.
        PageVersion& stored = record.versions.back();
        if (!stored.visitID) stored.visitID = version.visitID;
        stored.blocks = united(stored.blocks, version.blocks);
        stored.headings = united(stored.headings, version.headings);
        // Absent units differ from an empty list, so they stay absent unless one side has them.
        if (stored.units || version.units) {
            stored.units = united(stored.units.value_or(std::vector<std::string>{}),
                                  version.units.value_or(std::vector<std::string>{}));
        }
        if (!stored.seconds) stored.seconds = version.seconds;
        saved.at = stored.at;
    } else {
        record.versions.push_back(version);
        saved.at = version.at;
    }
    sortByDate(record.versions);
    // The list is sorted by date, so the surplus comes off the oldest end.
    if (record.versions.size() > kVersions) record.versions.erase(record.versions.begin(), record.versions.end() - kVersions);
    write(record, path);
    if (++writesSinceCapCheck_ >= kSavesPerSizeCheck) {
        writesSinceCapCheck_ = 0;
        enforceSizeLimit(kSizeLimit);
    }
    return saved;
}

void PageFingerprints::addSeconds(long seconds, const std::string& pageKey, Date versionAt) {
    if (seconds <= 0) return;
    fs::path path = file(pageKey);
    auto record = read(path);
    if (!record) return;
    PageVersion* match = nullptr;
    for (auto& version : record->versions) {
        // Stored dates have lost their fraction, so 100.9 must still find the version at 100.
        if (std::abs((version.at - versionAt).count()) < 1) match = &version;
    }
    if (!match) return;
    match->seconds = match->seconds.value_or(0) + seconds;
    write(*record, path);
}

// Returns nothing both when the file can't be read and when it isn't a list of strings; `damaged`
// is set to true in the second case alone.
std::optional<std::vector<std::string>> PageFingerprints::dismissedSites(bool* damaged) const {
    if (damaged) *damaged = false;
    auto content = private_files::read(folder_ / "dismissed.json");
    if (!content) return std::nullopt;
    auto parsed = json::parse(*content);
    if (parsed && parsed->is_array() && std::all_of(parsed->begin(), parsed->end(), [](const Json& v) { return v.is_string(); })) {
        return parsed->get<std::vector<std::string>>();
    }
    if (damaged) *damaged = true;
    return std::nullopt;
}

void PageFingerprints::removeStaleTemporaries() const { private_files::removeStaleTemporariesIn(folder_); }

void PageFingerprints::setDismissedSites(const std::vector<std::string>& sites) {
    private_files::createFolder(folder_);
    private_files::tighten(folder_);
    private_files::write(json::dump(Json(sites)), folder_ / "dismissed.json");
}

std::vector<fs::path> PageFingerprints::recordFiles() const {
    std::vector<fs::path> out;
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() == 45 && name.ends_with(".json")) out.push_back(entry.path());
    }
    return out;
}

// Drops the versions that `test` accepts and counts versions, not files. A file is deleted once no
// versions are left; one without a match isn't written, which also keeps its modification time for
// `enforceSizeLimit`.
int PageFingerprints::rewriteWithout(const std::function<bool(const Record&, const PageVersion&)>& test) {
    int removed = 0;
    for (const auto& path : recordFiles()) {
        auto record = read(path);
        if (!record) continue;
        auto before = record->versions.size();
        std::erase_if(record->versions, [&](const PageVersion& version) { return test(*record, version); });
        if (record->versions.size() == before) continue;
        removed += static_cast<int>(before - record->versions.size());
        std::error_code error;
        try {
            if (record->versions.empty()) {
                fs::remove(path, error);
            } else {
                private_files::write(encode(*record), path);
            }
        } catch (const std::exception&) {
        }
    }
    return removed;
}

int PageFingerprints::removeVersions(const std::function<bool(const PageVersion&)>& test) {
    return rewriteWithout([&](const Record&, const PageVersion& version) { return test(version); });
}

// Deletes whole records and counts files, unlike `rewriteWithout`. The dot keeps "ab.c" from
// matching the site "b.c".
int PageFingerprints::removePages(const std::string& site) {
    std::string wanted = unicode::lowercased(site);
    int removed = 0;
    for (const auto& path : recordFiles()) {
        auto record = read(path);
        if (!record) continue;
        auto parts = parseAddress(record->url);
        if (!parts || !parts->host) continue;
        std::string host = unicode::lowercased(*parts->host);
        if (host != wanted && !host.ends_with("." + wanted)) continue;
        std::error_code error;
        if (fs::remove(path, error)) ++removed;
    }
    return removed;
}

// The cutoff is rounded down like the stored dates: a version saved at 100.9 is stored as 100, and
// with `savedSince` at 100.5 it would otherwise be missed.
int PageFingerprints::removePages(const SiteOrigin& origin, Date savedSince) {
    Date cutoff(std::chrono::duration<double>(std::floor(savedSince.time_since_epoch().count())));
    return rewriteWithout([&](const Record& record, const PageVersion& version) {
        auto site = SiteOrigin::fromURL(record.url);
        return site && *site == origin && version.at >= cutoff;
    });
}

// The list of dismissed sites stays, as its file name fits neither test.
void PageFingerprints::removeAll() {
    for (const auto& path : recordFiles()) {
        std::error_code error;
        fs::remove(path, error);
    }
    // Damaged records set aside hold pages read too.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (entry.path().filename().string().find(".json.damaged") == std::string::npos) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

// Deletes the records longest unmodified until the total is at nine tenths of the limit; the gap
// spares the next check from deleting again right away. With a limit of 1000, a total of 1000
// passes, while 1001 starts deletions that aim for 900 or less.
void PageFingerprints::enforceSizeLimit(std::uintmax_t limit) {
    struct Entry {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type modified;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    for (const auto& path : recordFiles()) {
        std::error_code sizeError, timeError;
        auto size = fs::file_size(path, sizeError);
        auto modified = fs::last_write_time(path, timeError);
        // An unreadable size counts as 0, and an unreadable time puts the file first in line.
        Entry entry{path, sizeError ? 0 : size, timeError ? fs::file_time_type::min() : modified};
        total += entry.size;
        entries.push_back(std::move(entry));
    }
    if (total <= limit) return;
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.modified < b.modified; });
    std::uintmax_t target = limit / 10 * 9;
    for (const auto& entry : entries) {
        if (total <= target) break;
        std::error_code error;
        if (fs::remove(entry.path, error)) total -= entry.size;
    }
}

}  // namespace vesk

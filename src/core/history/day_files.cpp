/*
 * Each thing held about a file is tied to a stamp, its size and modification time, and is used
 * only while the file still has that stamp. `load` answers from the cache or reads, keeps and
 * marks the file as used, which drops the oldest. A change goes through `take`, then
 * `rewriteAndKeep`, which writes before it caches. `append` goes straight to disk and touches no
 * shard, so the longer file no longer matches and is read again.
 */
#include "core/history/day_files.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/history/history_store_common.h"

namespace vesk {

using namespace history_store_common;

// Only a reference to `onDamaged` is kept, so the caller's object must outlive this one.
DayFiles::DayFiles(std::filesystem::path folder, const Reporter& onDamaged)
    : folder_(std::move(folder)), onDamaged_(onDamaged) {}

// A later position overwrites an earlier one: an address at 0 and 3 maps to 3. That is its latest
// visit only if `visits` runs in time order. Positions go stale once `visits` is changed, so the
// map must then be built again.
std::map<std::string, std::size_t> DayFiles::latestRows(const std::vector<HistoryVisit>& visits) {
    std::map<std::string, std::size_t> rows;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        if (!visits[i].source) rows[tab_clustering::normalizeURL(visits[i].url)] = i;
    }
    return rows;
}

DayFiles::Counts DayFiles::countDays(const std::vector<HistoryVisit>& visits, const Calendar& calendar) {
    Counts counts;
    DayLookup days(calendar);
    for (const auto& visit : visits) counts[days.startOfDay(visit.visitedAt)] += 1;
    return counts;
}

// Any failure of `stat`, not just a missing file, gives no stamp.
std::optional<DayFiles::Stamp> DayFiles::stamp(const std::string& name) const {
    struct stat info {};
    if (::stat(path(name).c_str(), &info) != 0) return std::nullopt;
    return Stamp{std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::vector<std::string> DayFiles::names(bool (*named)(std::string_view)) const {
    std::vector<std::string> names;
    std::error_code missing;
    if (!std::filesystem::is_directory(folder_, missing)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        auto name = entry.path().filename().string();
        if (named(name)) names.push_back(name);
    }
    // Directory order is unspecified. Sorted names run by date, and the word search ranks ties by
    // position in this list.
    std::sort(names.begin(), names.end());
    return names;
}

// The cache.

const DayFiles::Shard* DayFiles::cached(const std::string& name, const std::optional<Stamp>& current) const {
    auto found = shards_.find(name);
    // Two empty stamps are equal too, so a missing file that was loaded stays cached as an empty
    // shard until a file appears.
    return found != shards_.end() && found->second.stamp == current ? &found->second : nullptr;
}

DayFiles::Shard DayFiles::read(const std::string& name, const std::optional<Stamp>& current) {
    Shard shard;
    if (!current) return shard;
    auto day = history_archive::decode(readWhole(path(name)));
    report(name, day.skipped);
    shard.visits = std::move(day.visits);
    shard.skipped = std::move(day.skipped);
    // This stamp was taken before the read. If the file changes meanwhile, the shard carries the
    // old stamp and the next comparison has it read again.
    shard.stamp = current;
    return shard;
}

std::vector<HistoryVisit> DayFiles::records(const std::string& name) {
    if (!history_archive::isFileName(name)) throw HistoryStoreError::invalidArchiveName();
    auto current = stamp(name);
    if (!current) return {};
    if (const Shard* shard = cached(name, current)) return shard->visits;
    return read(name, current).visits;
}

// The reference holds only while the entry stays cached: loading four other files drops it.
DayFiles::Shard& DayFiles::load(const std::string& name, bool indexed) {
    auto current = stamp(name);
    if (!cached(name, current)) keep(read(name, current), name);
    else use(name);
    Shard& shard = shards_[name];
    if (indexed && !shard.latest) shard.latest = latestRows(shard.visits);
    return shard;
}

DayFiles::Shard DayFiles::take(const std::string& name) {
    Shard shard = std::move(load(name, false));
    // The moved-from entry still carries its stamp and would pass for a current file without
    // visits, so it must go at once.
    shards_.erase(name);
    std::erase(shardUse_, name);
    return shard;
}

void DayFiles::keep(Shard shard, const std::string& name) {
    shards_[name] = std::move(shard);
    use(name);
}

void DayFiles::use(const std::string& name) {
    std::erase(shardUse_, name);
    shardUse_.push_back(name);
    // With A, B, C, D in use, using B gives A, C, D, B; using E then drops A. The name just used
    // is last, so it is never the one dropped.
    while (shardUse_.size() > kCachedFiles) {
        shards_.erase(shardUse_.front());
        shardUse_.erase(shardUse_.begin());
    }
}

void DayFiles::report(const std::string& name, const std::vector<SkippedLine>& skipped) {
    // The insert fails for a name already reported, which keeps later reads of that file quiet.
    if (skipped.empty() || !reported_.insert(name).second) return;
    if (onDamaged_) onDamaged_(HistoryStoreError::corruptArchive(name, skipped.front().record).what());
}

// Writing.

void DayFiles::append(const HistoryVisit& visit, const std::string& name) {
    private_files::createFolder(folder_);
    auto file = path(name);
    int fd = private_files::openForWriting(file, O_RDWR | O_APPEND | O_CREAT);
    // `code` is taken by value, so the cut and the close cannot change the `errno` that is thrown.
    // A `restore` of -1 means the old size is unknown and nothing is cut.
    auto fail = [&](int code, off_t restore) {
        // Should the cut fail, the next append starts a new line anyway.
        if (restore >= 0 && ftruncate(fd, restore) != 0) {}
        ::close(fd);
        throw FileError(code, file);
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) fail(errno, -1);
    std::string bytes;
    if (info.st_size > 0) {
        char last = 0;
        // If an earlier line was left without its end, a newline goes first, so the new visit does
        // not join the broken one. In a file of 100 bytes the byte read is at 99.
        if (pread(fd, &last, 1, info.st_size - 1) != 1 || last != '\n') bytes.push_back('\n');
    }
    bytes += history_archive::jsonLine(visit) + "\n";
    std::size_t written = 0;
    // `write` may take only part of the bytes, so the loop goes on from where it stopped.
    while (written < bytes.size()) {
        ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR) continue;
        // A line cut short is taken back, so readers never meet half a visit.
        if (done < 0) fail(errno, info.st_size);
        written += std::size_t(done);
    }
    if (fsync(fd) != 0) fail(errno, info.st_size);
    ::close(fd);
}

void DayFiles::rewrite(Shard& shard, const std::string& name) {
    // Skipped lines are written back with the visits, so a rewrite does not lose what could not be
    // decoded.
    private_files::write(history_archive::encode(shard.visits, shard.skipped), path(name));
    // Must follow the write: the stamp from before it would make the shard look outdated at once.
    shard.stamp = stamp(name);
}

void DayFiles::rewriteAndKeep(Shard shard, const std::string& name) {
    rewrite(shard, name);
    shard.latest = latestRows(shard.visits);
    keep(std::move(shard), name);
}

void DayFiles::remove(const std::string& name) {
    std::error_code error;
    // A missing file leaves `error` clear. On a real failure this throws before the maps are
    // touched, so what is known still matches the file left on disk.
    if (!std::filesystem::remove(path(name), error) && error && error != std::errc::no_such_file_or_directory)
        throw FileError(error.value(), path(name));
    shards_.erase(name);
    std::erase(shardUse_, name);
    dayCounts_.erase(name);
    writtenRows_.erase(name);
}

// What is known of the files.

DayFiles::Counts DayFiles::dayCounts(const std::string& name, const Stamp& current, const Calendar& calendar) {
    if (const Shard* shard = cached(name, current)) return countDays(shard->visits, calendar);
    auto known = dayCounts_.find(name);
    // The calendar must match as well as the stamp, since it decides where a day begins: the same
    // visits can fall on other days under another one.
    if (known != dayCounts_.end() && known->second.calendar == calendar && known->second.stamp == current)
        return known->second.counts;
    auto counts = countDays(records(name), calendar);
    dayCounts_[name] = {calendar, current, counts};
    return counts;
}

void DayFiles::keepCounts(const std::string& name, const Calendar& calendar, const Stamp& current, Counts counts) {
    dayCounts_[name] = {calendar, current, std::move(counts)};
}

void DayFiles::keepRows(const std::string& name, const Stamp& current, std::vector<AddressIndexRow> rows) {
    writtenRows_[name] = {current, std::move(rows)};
}

std::optional<std::vector<AddressIndexRow>> DayFiles::takeRows(const std::string& name,
                                                               const std::optional<Stamp>& current) {
    // The entry leaves the map whether or not its stamp matches, so outdated rows are dropped at
    // the first request.
    auto written = writtenRows_.extract(name);
    if (written.empty() || written.mapped().stamp != current) return std::nullopt;
    return std::move(written.mapped().rows);
}

// Counts outdated rows too, so it serves as a size to reserve, not as the number `takeRows` will
// hand out.
std::size_t DayFiles::keptRows() const {
    std::size_t kept = 0;
    for (const auto& [name, written] : writtenRows_) kept += written.rows.size();
    return kept;
}

}  // namespace vesk

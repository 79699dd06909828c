#pragma once
// The history folder's day files (history/YYYY-MM-DD.jsonl) and what is known of them: the last few
// read, kept while their file is unchanged, with where each address's latest visit is; their visits
// counted by local day; the address rows a write left for the next index build. Reports a damaged
// file once. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/address_feed.h"
#include "core/history/history_archive.h"
#include "core/records/history_visit.h"
#include "core/wording/calendar.h"

namespace vesk {

class DayFiles {
public:
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    // A day file as read: its visits, the lines kept as they were, and the stamp it had.
    struct Shard {
        std::vector<HistoryVisit> visits;
        std::vector<SkippedLine> skipped;
        std::optional<Stamp> stamp;
        std::optional<std::map<std::string, std::size_t>> latest;  // by normalised address
    };
    using Counts = std::map<Date, std::int64_t>;
    using Reporter = std::function<void(const std::string& message)>;

    static constexpr std::size_t kCachedFiles = 4;

    // `onDamaged` is read at each report, so it may be set later.
    DayFiles(std::filesystem::path folder, const Reporter& onDamaged);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path path(const std::string& name) const { return folder_ / name; }
    std::optional<Stamp> stamp(const std::string& name) const;
    // The day files by name; `named` picks them.
    std::vector<std::string> names(bool (*named)(std::string_view) = history_archive::isFileName) const;

    // The cached file while it is `current`; nothing otherwise.
    const Shard* cached(const std::string& name, const std::optional<Stamp>& current) const;
    // Reads the file without caching it; an empty shard when there is no file.
    Shard read(const std::string& name, const std::optional<Stamp>& current);
    // One file's visits without filling the cache; throws invalidArchiveName for other names.
    std::vector<HistoryVisit> records(const std::string& name);
    // The file from the cache, read again when it changed; `indexed` makes its `latest`.
    Shard& load(const std::string& name, bool indexed);
    // Out of the cache, for a change that is not yet written.
    Shard take(const std::string& name);
    void keep(Shard shard, const std::string& name);
    // Marks the file as the latest used; the least recently used beyond kCachedFiles are dropped.
    void use(const std::string& name);

    // Adds one line to the end of the file; a line cut short is taken back.
    void append(const HistoryVisit& visit, const std::string& name);
    // Writes the shard whole and takes its new stamp.
    void rewrite(Shard& shard, const std::string& name);
    // Rewrites the shard and keeps it with its addresses indexed again.
    void rewriteAndKeep(Shard shard, const std::string& name);
    // The file and all known of it; a missing file is no failure.
    void remove(const std::string& name);

    // The file's visits by local day of `calendar`, counted once while the file stays as it is.
    Counts dayCounts(const std::string& name, const Stamp& current, const Calendar& calendar);
    void keepCounts(const std::string& name, const Calendar& calendar, const Stamp& current, Counts counts);
    void forgetCounts(const std::string& name) { dayCounts_.erase(name); }

    // A written file's address rows, handed to the next index build instead of reading the file back.
    void keepRows(const std::string& name, const Stamp& current, std::vector<AddressIndexRow> rows);
    // The kept rows of the file while it is `current`; they are handed out once.
    std::optional<std::vector<AddressIndexRow>> takeRows(const std::string& name, const std::optional<Stamp>& current);
    std::size_t keptRows() const;

    // Where each address's latest visit of the user's own (not imported) is.
    static std::map<std::string, std::size_t> latestRows(const std::vector<HistoryVisit>& visits);
    static Counts countDays(const std::vector<HistoryVisit>& visits, const Calendar& calendar);

private:
    struct KnownCounts {
        Calendar calendar;
        Stamp stamp;
        Counts counts;
    };
    struct WrittenRows {
        Stamp stamp;
        std::vector<AddressIndexRow> rows;
    };

    void report(const std::string& name, const std::vector<SkippedLine>& skipped);

    std::filesystem::path folder_;
    const Reporter& onDamaged_;
    std::map<std::string, Shard> shards_;
    std::vector<std::string> shardUse_;
    std::map<std::string, KnownCounts> dayCounts_;
    std::map<std::string, WrittenRows> writtenRows_;
    std::set<std::string> reported_;
};

}  // namespace vesk

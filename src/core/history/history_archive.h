#pragma once
// The line form of a visit and the reading and writing of whole UTC day files
// (history/YYYY-MM-DD.jsonl): fixed key order, whole-second UTC dates, the page text last.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/history_visit.h"
#include "core/wording/calendar.h"

namespace vesk {

class HistoryStoreError : public std::runtime_error {
public:
    enum class Kind { corruptArchive, invalidURL, invalidArchiveName };

    static HistoryStoreError corruptArchive(const std::string& name, int record);
    static HistoryStoreError invalidURL();
    static HistoryStoreError invalidArchiveName();

    Kind kind() const { return kind_; }

private:
    HistoryStoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Thrown when the caller gave up while a file was being read.
struct HistoryCancelled : std::runtime_error {
    HistoryCancelled() : std::runtime_error("cancelled") {}
};

// A line of a day file that could not be used: kept byte for byte so rewrites put it back.
struct SkippedLine {
    int record = 0;  // 1-based among the non-empty lines
    std::string bytes;
    bool operator==(const SkippedLine&) const = default;
};

struct DayArchive {
    std::vector<HistoryVisit> visits;  // by visitedAt, file order among equal times
    std::vector<SkippedLine> skipped;  // undecodable lines, repeated ids, a torn last line
};

namespace history_archive {

using Cancelled = std::function<bool()>;

std::string jsonLine(const HistoryVisit& visit);
std::optional<HistoryVisit> decodeLine(std::string_view line);

// Reads a day file. A line that does not decode, a repeated id (the first wins) and a last line
// without its line feed are skipped and kept; throws HistoryCancelled when asked to stop.
DayArchive decode(std::string_view bytes, const Cancelled& cancelled = {});
// The whole file: each visit's line, then the skipped lines as they were, each ended by a line feed.
std::string encode(const std::vector<HistoryVisit>& visits, const std::vector<SkippedLine>& skipped = {});

// Whether the date falls in the years 1 to 9999 in UTC: the days a file can be named for and read back.
bool hasDay(Date date);
// "YYYY-MM-DD.jsonl" of the date's UTC day; only for a date that `hasDay`.
std::string fileName(Date date);
// Exactly "dddd-dd-dd.jsonl" with ASCII digits.
bool isFileName(std::string_view name);
// A day file's name as `fileName` once wrote it for any year: "-" or not, four digits or more, "-dd-dd.jsonl".
bool isAnyYearFileName(std::string_view name);
const Calendar& utc();

}  // namespace history_archive
}  // namespace vesk

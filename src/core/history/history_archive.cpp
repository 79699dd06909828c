/*
 * Turns visits into JSON lines and back, and names the UTC day files that hold them. Writing
 * builds a line by hand, while reading goes through the JSON parser and refuses the whole line
 * when a value is missing or of the wrong kind. decode collects refused lines beside the visits
 * and encode writes both out again, so a caller that rewrites a file has to pass the skipped lines
 * along or they are lost.
 */
#include "core/history/history_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "core/base/identifiers.h"
#include "core/base/json.h"

namespace vesk {

HistoryStoreError HistoryStoreError::corruptArchive(const std::string& name, int record) {
    return {Kind::corruptArchive, "History archive " + name + ", record " + std::to_string(record) +
                                      ", could not be read. The original file has been preserved."};
}

HistoryStoreError HistoryStoreError::invalidURL() {
    return {Kind::invalidURL, "Only HTTP and HTTPS pages can be saved to browsing history."};
}

HistoryStoreError HistoryStoreError::invalidArchiveName() {
    return {Kind::invalidArchiveName, "The requested history archive is invalid."};
}

namespace history_archive {
namespace {

// Printable ASCII without quote or backslash, looked at eight bytes at a time.
bool isPlain(std::string_view value) {
    // The 0x01 and 0x80 patterns test eight bytes in one go: a zero byte minus 1 borrows and sets
    // its top bit, and ~word drops bytes that had that bit before. A borrow can also mark the byte
    // above a real hit, which is harmless because the result is just compared with zero.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto hasZero = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
    std::size_t at = 0;
    for (; at + 8 <= value.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + at, 8);
        // 0x1f minus 0x20 wraps to 0xff and is marked; 0x20 minus 0x20 is 0 and passes.
        std::uint64_t below = (word - ones * 0x20) & ~word & highs;  // a byte under 0x20
        // 0x7f plus 1 reaches 0x80 and is marked, 0x7e gives 0x7f and passes. Or-ing in the word
        // itself catches 0x80 and up, such as 0xff, which wraps to 0 when 1 is added.
        std::uint64_t above = ((word + ones) | word) & highs;        // a byte of 0x7f or more
        if (below | above | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) return false;
    }
    // The last zero to seven bytes go one by one. A byte of 0x80 or more fails whether char is
    // signed or not: as negative it is under 0x20, as positive it is over 0x7e.
    return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(at), value.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

void appendText(std::string& out, std::string_view value) {
    // Printable ASCII without quote or backslash stands as it is; the rest goes through the serializer.
    if (!isPlain(value)) {
        // With the replace handler, invalid UTF-8 becomes the replacement character; the default
        // handler would throw and the visit could not be written.
        out += OrderedJson(std::string(value)).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        return;
    }
    out += '"';
    out += value;
    out += '"';
}

void appendVisit(std::string& line, const HistoryVisit& visit) {
    // The key argument brings its own comma, quotes and colon and is appended unescaped, so it
    // must be a literal.
    auto member = [&](std::string_view key, std::string_view value) {
        line += key;
        appendText(line, value);
    };
    member("{\"id\":", visit.id);
    std::string visited = iso8601(visit.visitedAt);
    member(",\"visitedAt\":", visited);
    member(",\"lastVisitedAt\":", visit.lastVisitedAt == visit.visitedAt ? visited : iso8601(visit.lastVisitedAt));
    line += ",\"visitCount\":";
    line += std::to_string(visit.visitCount);
    member(",\"url\":", visit.url);
    member(",\"title\":", visit.title);
    if (visit.transition) member(",\"transition\":", rawValue(*visit.transition));
    if (visit.tabID) member(",\"tabID\":", *visit.tabID);
    if (visit.openerTabID) member(",\"openerTabID\":", *visit.openerTabID);
    if (visit.source) member(",\"source\":", *visit.source);
    if (visit.isSensitive()) line += ",\"sensitive\":true";
    if (visit.foregroundSeconds) {
        line += ",\"foregroundSeconds\":";
        line += std::to_string(*visit.foregroundSeconds);
    }
    member(",\"textExcerpt\":", visit.textExcerpt);
    line += '}';
}

// A whole-second UTC time with "Z"; fractions and other forms are refused.
std::optional<Date> wholeSecondDate(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& raw = value.get_ref<const std::string&>();
    if (raw.size() != 20 || raw.back() != 'Z' || raw[10] != 'T') return std::nullopt;
    return parseISO8601(raw);
}

std::optional<std::string> uuid(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return normalizedUUID(value.get_ref<const std::string&>());
}

// An optional key: absent or null gives `absent`; a value of the wrong type fails the line.
template <class Read>
bool optional(const Json& object, const char* key, Read read) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    return read(*found);
}

// An optional key of one JSON kind, handed to `take`; a value of another kind fails the line.
template <class T, class Take>
bool optionalOf(const Json& object, const char* key, bool (Json::*isKind)() const noexcept, Take take) {
    return optional(object, key, [&](const Json& v) {
        // The kind is checked before get, which would throw for some mismatches and convert
        // others, such as 1.5 to 1.
        if (!(v.*isKind)()) return false;
        take(v.get<T>());
        return true;
    });
}

bool requiredText(const Json& object, const char* key, std::string& out) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

}  // namespace

std::string jsonLine(const HistoryVisit& visit) {
    std::string line;
    appendVisit(line, visit);
    return line;
}

std::optional<HistoryVisit> decodeLine(std::string_view line) {
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& object = *parsed;
    HistoryVisit visit;
    auto id = object.find("id");
    if (id == object.end()) return std::nullopt;
    auto validID = uuid(*id);
    auto visited = object.find("visitedAt");
    if (!validID || visited == object.end()) return std::nullopt;
    visit.id = *validID;
    auto visitedAt = wholeSecondDate(*visited);
    if (!visitedAt || !requiredText(object, "url", visit.url) || !requiredText(object, "title", visit.title) ||
        !requiredText(object, "textExcerpt", visit.textExcerpt))
        return std::nullopt;
    visit.visitedAt = *visitedAt;
    // Stands when the line has no lastVisitedAt.
    visit.lastVisitedAt = *visitedAt;
    // The chain ends at the first refused value, and the partly filled visit is then dropped. A
    // visitCount of 0 or -3 does not fail the line but is raised to 1.
    bool ok =
        optional(object, "lastVisitedAt",
                 [&](const Json& v) {
                     auto date = wholeSecondDate(v);
                     if (date) visit.lastVisitedAt = *date;
                     return date.has_value();
                 }) &&
        optionalOf<std::int64_t>(object, "visitCount", &Json::is_number_integer,
                                 [&](std::int64_t count) { visit.visitCount = std::max<std::int64_t>(1, count); }) &&
        optional(object, "tabID", [&](const Json& v) { return (visit.tabID = uuid(v)).has_value(); }) &&
        optional(object, "openerTabID", [&](const Json& v) { return (visit.openerTabID = uuid(v)).has_value(); }) &&
        optionalOf<std::string>(object, "transition", &Json::is_string,
                                [&](const std::string& raw) { visit.transition = visitTransition(raw); }) &&
        optionalOf<std::string>(object, "source", &Json::is_string,
                                [&](std::string source) { visit.source = std::move(source); }) &&
        optionalOf<bool>(object, "sensitive", &Json::is_boolean,
                         [&](bool sensitive) { visit.markSensitive(sensitive); }) &&
        optionalOf<std::int64_t>(object, "foregroundSeconds", &Json::is_number_integer,
                                 [&](std::int64_t seconds) { visit.foregroundSeconds = seconds; });
    if (!ok) return std::nullopt;
    return visit;
}

DayArchive decode(std::string_view bytes, const Cancelled& cancelled) {
    DayArchive archive;
    std::unordered_set<std::string> ids;
    int record = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        bool torn = end == std::string_view::npos;
        if (torn) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // After a torn last line this lies one past the size, which ends the loop.
        start = end + 1;
        if (line.empty()) continue;
        // Empty lines are passed over before counting, so in "a", "", "b" the line "b" is record
        // 2.
        ++record;
        if (cancelled && cancelled()) throw HistoryCancelled();
        auto visit = torn ? std::nullopt : decodeLine(line);
        // The id goes into the set only after its line decoded, so a broken line does not block a
        // good one with the same id further down. The normalized form is what gets compared.
        if (!visit || !ids.insert(visit->id).second) {
            archive.skipped.push_back({record, std::string(line)});
            continue;
        }
        archive.visits.push_back(std::move(*visit));
    }
    std::stable_sort(archive.visits.begin(), archive.visits.end(),
                     [](const HistoryVisit& a, const HistoryVisit& b) { return a.visitedAt < b.visitedAt; });
    return archive;
}

std::string encode(const std::vector<HistoryVisit>& visits, const std::vector<SkippedLine>& skipped) {
    std::string bytes;
    std::size_t guess = 0;
    // The 160 allows for keys, dates and ids; a wrong guess costs a reallocation or some spare
    // memory, not correctness.
    for (const auto& visit : visits) guess += 160 + visit.url.size() + visit.title.size() + visit.textExcerpt.size();
    bytes.reserve(guess);
    for (const auto& visit : visits) {
        appendVisit(bytes, visit);
        bytes += '\n';
    }
    // Coming after the visits, a repeated id loses again on the next read. A torn line gets its
    // line feed here, so the next decode tries it like the others.
    for (const auto& line : skipped) bytes += line.bytes + "\n";
    return bytes;
}

const Calendar& utc() {
    static const Calendar calendar = Calendar::utc();
    return calendar;
}

bool hasDay(Date date) {
    double seconds = unixSeconds(date);
    // The upper bound is excluded, and a NaN fails both comparisons and gives false.
    return seconds >= -62135596800.0 && seconds < 253402300800.0;  // 0001-01-01 to 10000-01-01
}

std::string fileName(Date date) {
    // The cast alone cuts toward zero: half a second before 1970 would become 0 and land on
    // 1970-01-01 instead of 1969-12-31.
    auto seconds = static_cast<std::time_t>(std::floor(unixSeconds(date)));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char name[48];  // room for three ints of any width
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.jsonl", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return name;
}

// Checks the shape, not the calendar: 2024-99-99.jsonl passes.
bool isFileName(std::string_view name) {
    if (name.size() != 16 || !name.ends_with(".jsonl")) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    return true;
}

bool isAnyYearFileName(std::string_view name) {
    if (!name.ends_with(".jsonl")) return false;
    std::string_view stem = name.substr(0, name.size() - 6);
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Positions count from the end because the year's width varies. In "12024-01-05", 11 long, the
    // dashes sit at 5 and 8 and the year is "12024"; the minimum of 10 keeps the subtractions from
    // wrapping.
    if (stem.size() < 10 || stem[stem.size() - 6] != '-' || stem[stem.size() - 3] != '-') return false;
    std::string_view year = stem.substr(0, stem.size() - 6);
    if (year.starts_with('-')) year.remove_prefix(1);  // "%04d" of a year before 1: "-001"
    return digits(year) && digits(stem.substr(stem.size() - 5, 2)) && digits(stem.substr(stem.size() - 2));
}

}  // namespace history_archive
}  // namespace vesk

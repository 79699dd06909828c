#pragma once
// A passage the user kept from a page, and its line in the monthly files: compact JSON with
// sorted keys, dates as whole-second UTC ISO 8601 text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"

namespace vesk {

struct KeptPassage {
    std::string id;
    std::string url;
    std::string title;
    std::optional<std::string> visitID;
    std::string quote;
    std::string prefix;
    std::string suffix;
    std::optional<long> start;
    std::optional<long> end;
    Date createdAt{};
    std::vector<int> resurfaced;
    // In memory only: the passage lives in the withheld folder.
    std::optional<bool> sensitive;

    bool isSensitive() const { return sensitive.value_or(false); }
    bool operator==(const KeptPassage&) const = default;
};

namespace kept_lines {

// The line without its line feed; `sensitive` is never written.
std::string encode(const KeptPassage& passage);
// Nothing when the line is not a passage (missing keys, a date in another form, a bad id).
std::optional<KeptPassage> decode(std::string_view line);

// "2026-05-31T22:30:00Z" only; fractional seconds or offsets do not read.
std::optional<Date> parseDate(std::string_view text);
// "YYYY-MM" of the date in UTC.
std::string month(Date date);

}  // namespace kept_lines
}  // namespace vesk

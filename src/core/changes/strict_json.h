#pragma once
// Strict reading of stored records: a required key that is missing, null or of the wrong type,
// or an unknown enumeration string, throws DecodeError and fails the whole document.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk::strict {

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The object itself; throws when `value` is no object.
const Json& object(const Json& value, std::string_view what);

std::string string(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
// Whole numbers only: 2.5 is no integer.
std::int64_t integer(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key);
double number(const Json& object, std::string_view key);
std::optional<double> optionalNumber(const Json& object, std::string_view key);
bool boolean(const Json& object, std::string_view key);
std::optional<bool> optionalBoolean(const Json& object, std::string_view key);
const Json& array(const Json& object, std::string_view key);
// Absent or null gives nullptr; any other non-array throws.
const Json* optionalArray(const Json& object, std::string_view key);
// Absent or null gives nullptr; a present value is returned as it is.
const Json* optionalMember(const Json& object, std::string_view key);
const Json& member(const Json& object, std::string_view key);
std::vector<std::string> strings(const Json& object, std::string_view key);

// UUIDs in either case, returned in upper case.
std::string uuid(const Json& object, std::string_view key);
// Dates stored as seconds since 2001-01-01 UTC.
Date date(const Json& object, std::string_view key);
std::optional<Date> optionalDate(const Json& object, std::string_view key);

// Finds `text` among the raw values; throws when it is none of them.
template <class Enum, std::size_t N>
Enum enumeration(const Json& object, std::string_view key, const std::pair<Enum, const char*> (&table)[N]) {
    std::string text = string(object, key);
    for (const auto& [value, raw] : table)
        if (text == raw) return value;
    throw DecodeError("\"" + std::string(key) + "\" holds an unknown value \"" + text + "\"");
}

template <class Enum, std::size_t N>
const char* raw(Enum value, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [candidate, text] : table)
        if (candidate == value) return text;
    return table[0].second;
}

inline Json dateValue(Date date) { return secondsSince2001(date); }

}  // namespace vesk::strict

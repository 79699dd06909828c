#pragma once
// Strict reading of records this program stored itself (thread files). A required key that is
// missing or null, or a value of the wrong JSON type, throws a Json::exception; optional keys read
// a missing key or null as absent. Unknown keys are ignored. Dates are seconds since 2001.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk::stored {

[[noreturn]] void fail(const Json& where, const std::string& message);

// The object itself; throws when `value` is no object.
const Json& object(const Json& value);
// The value under a required key (never null).
const Json& required(const Json& object, std::string_view key);
// The value under an optional key, or nullptr when it is missing or null.
const Json* optional(const Json& object, std::string_view key);

std::string string(const Json& object, std::string_view key);
std::int64_t integer(const Json& object, std::string_view key);
double number(const Json& object, std::string_view key);
bool boolean(const Json& object, std::string_view key);
Date date(const Json& object, std::string_view key);

std::optional<std::string> optionalString(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key);
std::optional<double> optionalNumber(const Json& object, std::string_view key);
std::optional<Date> optionalDate(const Json& object, std::string_view key);

// A whole JSON number as a signed 64-bit integer; nothing for fractions and other types.
std::optional<std::int64_t> wholeNumber(const Json& value);
// The same, throwing when it is none.
std::int64_t asInteger(const Json& value);

// A required list, each element read with from_json of T.
template <typename T>
std::vector<T> list(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_array()) fail(value, "\"" + std::string(key) + "\" is not a list");
    std::vector<T> out;
    out.reserve(value.size());
    for (const Json& element : value) out.push_back(element.get<T>());
    return out;
}

// Dates as stored: seconds since 2001-01-01 UTC.
inline Json dateValue(Date date) { return secondsSince2001(date); }

}  // namespace vesk::stored

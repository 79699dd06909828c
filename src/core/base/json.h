#pragma once
// Defensive JSON reading: a missing key or a value of the wrong type gives the default, never a throw.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vesk {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace json {

// Arrays and objects nested deeper than this are refused as malformed: values are copied and
// written out recursively, and a deeper value would overflow the stack.
inline constexpr std::size_t maxDepth = 512;

// Parses without throwing; nothing for malformed text, including text nested beyond `maxDepth`.
std::optional<Json> parse(std::string_view text);

// As `parse`, keeping of an object only the top-level members named: quicker when the rest is large.
std::optional<Json> parseMembers(std::string_view text, std::span<const std::string_view> keys);

// As `parse` for an object, handing `take` each top-level member in turn instead of keeping them:
// quicker for many small records. False, having handed nothing, when the text is no object.
bool forEachMember(std::string_view text, const std::function<void(std::string_view key, Json value)>& take);

// Whether arrays and objects in the text nest beyond `limit`; strings are skipped.
bool nestsDeeperThan(std::string_view text, std::size_t limit);

// Serialises compactly; invalid UTF-8 is replaced, never thrown.
std::string dump(const Json& value, int indent = -1);
std::string dump(const OrderedJson& value, int indent = -1);

// The member `key` of an object, or nullptr when `value` is no object or lacks the key.
const Json* member(const Json& value, std::string_view key);

std::string string(const Json& value, std::string_view key, std::string fallback = {});
// A number as a whole number, as `optionalInteger` reads a member.
std::optional<std::int64_t> integer(const Json& value);
std::optional<std::string> optionalString(const Json& value, std::string_view key);
std::int64_t integer(const Json& value, std::string_view key, std::int64_t fallback = 0);
std::optional<std::int64_t> optionalInteger(const Json& value, std::string_view key);
// The value when it is a whole number (also one written with a zero fraction) from `low` to `high`;
// nothing for fractions, other types and numbers out of range.
std::optional<std::int64_t> wholeNumber(const Json& value, std::int64_t low, std::int64_t high);
double number(const Json& value, std::string_view key, double fallback = 0);
std::optional<double> optionalNumber(const Json& value, std::string_view key);
bool boolean(const Json& value, std::string_view key, bool fallback = false);
std::optional<bool> optionalBoolean(const Json& value, std::string_view key);
// The member when it is an array or an object of the wanted kind; an empty value otherwise.
const Json& array(const Json& value, std::string_view key);
const Json& object(const Json& value, std::string_view key);

}  // namespace json
}  // namespace vesk

#pragma once
// Defensive JSON reading: a missing key or a value of the wrong type gives the default, never a throw.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vesk {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace json {

// Parses without throwing; nothing for malformed text.
std::optional<Json> parse(std::string_view text);

// Serialises compactly; invalid UTF-8 is replaced, never thrown.
std::string dump(const Json& value, int indent = -1);
std::string dump(const OrderedJson& value, int indent = -1);

// The member `key` of an object, or nullptr when `value` is no object or lacks the key.
const Json* member(const Json& value, std::string_view key);

std::string string(const Json& value, std::string_view key, std::string fallback = {});
std::optional<std::string> optionalString(const Json& value, std::string_view key);
std::int64_t integer(const Json& value, std::string_view key, std::int64_t fallback = 0);
std::optional<std::int64_t> optionalInteger(const Json& value, std::string_view key);
double number(const Json& value, std::string_view key, double fallback = 0);
std::optional<double> optionalNumber(const Json& value, std::string_view key);
bool boolean(const Json& value, std::string_view key, bool fallback = false);
std::optional<bool> optionalBoolean(const Json& value, std::string_view key);
// The member when it is an array or an object of the wanted kind; an empty value otherwise.
const Json& array(const Json& value, std::string_view key);
const Json& object(const Json& value, std::string_view key);

}  // namespace json
}  // namespace vesk

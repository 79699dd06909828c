#include "core/transcripts/stored_json.h"

#include <cmath>

namespace vesk::stored {

void fail(const Json& where, const std::string& message) {
    throw Json::type_error::create(302, message, &where);
}

const Json& object(const Json& value) {
    if (!value.is_object()) fail(value, "expected an object");
    return value;
}

const Json& required(const Json& obj, std::string_view key) {
    const Json& checked = object(obj);
    auto found = checked.find(key);
    if (found == checked.end()) {
        throw Json::out_of_range::create(403, "key \"" + std::string(key) + "\" not found", &obj);
    }
    if (found->is_null()) fail(obj, "\"" + std::string(key) + "\" is null");
    return *found;
}

const Json* optional(const Json& obj, std::string_view key) {
    const Json& checked = object(obj);
    auto found = checked.find(key);
    if (found == checked.end() || found->is_null()) return nullptr;
    return &*found;
}

namespace {

std::string readString(const Json& value, std::string_view key) {
    if (!value.is_string()) fail(value, "\"" + std::string(key) + "\" is not a string");
    return value.get<std::string>();
}

double readNumber(const Json& value, std::string_view key) {
    if (!value.is_number()) fail(value, "\"" + std::string(key) + "\" is not a number");
    return value.get<double>();
}

}  // namespace

std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(unsignedValue);
        return std::nullopt;
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::int64_t asInteger(const Json& value) {
    auto number = wholeNumber(value);
    if (!number) fail(value, "not a whole number");
    return *number;
}

std::string string(const Json& obj, std::string_view key) { return readString(required(obj, key), key); }

std::int64_t integer(const Json& obj, std::string_view key) { return asInteger(required(obj, key)); }

double number(const Json& obj, std::string_view key) { return readNumber(required(obj, key), key); }

bool boolean(const Json& obj, std::string_view key) {
    const Json& value = required(obj, key);
    if (!value.is_boolean()) fail(value, "\"" + std::string(key) + "\" is not a boolean");
    return value.get<bool>();
}

Date date(const Json& obj, std::string_view key) { return dateFromSecondsSince2001(number(obj, key)); }

std::optional<std::string> optionalString(const Json& obj, std::string_view key) {
    const Json* value = optional(obj, key);
    if (!value) return std::nullopt;
    return readString(*value, key);
}

std::optional<std::int64_t> optionalInteger(const Json& obj, std::string_view key) {
    const Json* value = optional(obj, key);
    if (!value) return std::nullopt;
    return asInteger(*value);
}

std::optional<double> optionalNumber(const Json& obj, std::string_view key) {
    const Json* value = optional(obj, key);
    if (!value) return std::nullopt;
    return readNumber(*value, key);
}

std::optional<Date> optionalDate(const Json& obj, std::string_view key) {
    auto seconds = optionalNumber(obj, key);
    if (!seconds) return std::nullopt;
    return dateFromSecondsSince2001(*seconds);
}

}  // namespace vesk::stored

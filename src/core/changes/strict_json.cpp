/*
 * Reads typed members out of a JSON object and throws DecodeError, naming the key, as soon as one
 * does not fit. Every keyed reader goes through present() or required(), which decide what counts
 * as missing; the type check and conversion follow. The optional readers forgive only absence: a
 * present value of the wrong type still throws.
 */
#include "core/changes/strict_json.h"

#include <cmath>

#include "core/base/identifiers.h"

namespace vesk::strict {
namespace {

[[noreturn]] void fail(std::string_view key, std::string_view problem) {
    throw DecodeError("\"" + std::string(key) + "\" " + std::string(problem));
}

// Null counts as absent here, so the optional readers treat {"a": null} and {} alike and the
// required ones reject both. The pointer leads into the caller's document and lives no longer than
// it.
const Json* present(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& required(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) fail(key, "is missing");
    return *value;
}

std::int64_t asInteger(const Json& value, std::string_view key) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) fail(key, "is out of range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // A float passes only when it holds a whole number: 3.0 gives 3, while 2.5 truncates to 2,
        // differs and falls through to the failure. The bounds lie just inside the 64-bit range,
        // because casting a double outside it is undefined.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    fail(key, "is not an integer");
}

}  // namespace

// Takes a description instead of a key, since the outermost value of a record has no key to name.
const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) throw DecodeError(std::string(what) + " is not an object");
    return value;
}

std::string string(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_string()) fail(key, "is not a string");
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "is not a string");
    return value->get<std::string>();
}

std::int64_t integer(const Json& object, std::string_view key) { return asInteger(required(object, key), key); }

std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return asInteger(*value, key);
}

double number(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_number()) fail(key, "is not a number");
    return value.get<double>();
}

std::optional<double> optionalNumber(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) fail(key, "is not a number");
    return value->get<double>();
}

bool boolean(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_boolean()) fail(key, "is not true or false");
    return value.get<bool>();
}

std::optional<bool> optionalBoolean(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(key, "is not true or false");
    return value->get<bool>();
}

// Returns a reference into the document, not a copy, so the document must outlive its use.
const Json& array(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_array()) fail(key, "is not a list");
    return value;
}

const Json* optionalArray(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value && !value->is_array()) fail(key, "is not a list");
    return value;
}

const Json* optionalMember(const Json& object, std::string_view key) { return present(object, key); }

const Json& member(const Json& object, std::string_view key) { return required(object, key); }

std::vector<std::string> strings(const Json& object, std::string_view key) {
    std::vector<std::string> result;
    // One item of another type fails the whole list; an empty list gives an empty vector.
    for (const Json& item : array(object, key)) {
        if (!item.is_string()) fail(key, "holds a value that is not a string");
        result.push_back(item.get<std::string>());
    }
    return result;
}

// Two failures are told apart: string() reports a missing or non-string member, and the check here
// reports text that is no UUID.
std::string uuid(const Json& object, std::string_view key) {
    auto normalized = normalizedUUID(string(object, key));
    if (!normalized) fail(key, "is not a UUID");
    return *normalized;
}

// Fractions are accepted; 0 is the start of 2001-01-01 UTC and 86400 is one day later.
Date date(const Json& object, std::string_view key) { return dateFromSecondsSince2001(number(object, key)); }

std::optional<Date> optionalDate(const Json& object, std::string_view key) {
    auto seconds = optionalNumber(object, key);
    if (!seconds) return std::nullopt;
    return dateFromSecondsSince2001(*seconds);
}

}  // namespace vesk::strict

/*
 * Reads JSON text into Json values and gives typed access to their members. Each reading function
 * first refuses text nested too deeply, then tries simdjson, and falls back to nlohmann's parser
 * when simdjson declines, so the slower parser has the last word on validity. The accessors build
 * on member(), which turns a missing key or a non-object into nullptr; the typed ones then check
 * the kind before converting, so bad data ends in a fallback or an empty result.
 */
#include "core/base/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <simdjson.h>

namespace vesk::json {
namespace {

// Documents above this size get a parser of their own, so no thread keeps a huge buffer.
constexpr std::size_t kKeptParserCapacity = 16u << 20;

// Copies a simdjson element into a Json value of its own. It recurses once per nesting level, so
// callers check the depth beforehand. The unchecked value_unsafe() calls rely on the case having
// established the type.
Json fromTape(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::OBJECT: {
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        simdjson::dom::object source = element.get_object().value_unsafe();
        // The last of several equal keys wins: {"a":1,"a":2} gives 2.
        for (auto [key, value] : source) members.insert_or_assign(std::string(key), fromTape(value));
        return object;
    }
    case Type::ARRAY: {
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        simdjson::dom::array source = element.get_array().value_unsafe();
        for (auto value : source) elements.push_back(fromTape(value));
        return array;
    }
    case Type::STRING: return Json(std::string(element.get_string().value_unsafe()));
    case Type::INT64: {
        // Like nlohmann's own reader: non-negative integers are unsigned.
        std::int64_t value = element.get_int64().value_unsafe();
        return value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
    }
    case Type::UINT64: return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE: return Json(element.get_double().value_unsafe());
    case Type::BOOL: return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE: return Json(nullptr);
    }
    return Json();
}

// The fast reader; nothing when it declines (malformed text, and the few valid forms it does not
// take, such as integers beyond 64 bits), so that the reference reader decides those.
template <class Convert>
std::optional<Json> parseFast(std::string_view text, Convert convert) {
    thread_local simdjson::dom::parser kept;
    simdjson::dom::parser own;
    simdjson::dom::parser& parser = text.size() > kKeptParserCapacity ? own : kept;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
    // `root` points into the parser's buffers, which go away with `own` or are overwritten by the
    // next parse in `kept`. `convert` must therefore copy whatever outlives the call.
    return convert(root);
}

std::optional<Json> parseFast(std::string_view text) { return parseFast(text, fromTape); }

// Static, so that array() can return a reference to it that stays valid after the call.
const Json& emptyArray() {
    static const Json value = Json::array();
    return value;
}

const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}

}  // namespace

// Tracks depth without validating: a closing bracket of either kind ends a level, and mismatches
// are left to the parsers.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    // Text with no more brackets than the limit cannot nest deeper: a quick count settles most.
    auto count = [&](char bracket) {
        std::size_t found = 0;
        // Stops once limit + 1 brackets are found, which is enough to rule out the shortcut.
        for (const char *at = text.data(), *end = at + text.size();
             found <= limit && (at = static_cast<const char*>(std::memchr(at, bracket, std::size_t(end - at)))); ++at)
            ++found;
        return found;
    };
    if (count('{') + count('[') <= limit) return false;
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" returns true at the third bracket, without reading the
            // rest.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for a positive depth keeps a stray closing bracket from wrapping the
            // unsigned counter.
            --depth;
        }
    }
    return false;
}

std::optional<Json> parse(std::string_view text) {
    if (nestsDeeperThan(text, maxDepth)) return std::nullopt;
    if (auto fast = parseFast(text)) return fast;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // Integers beyond 64 bits, such as 18446744073709551616, are read here as doubles.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// `key` is valid only during the call to `take`, which must copy it to keep it. A key repeated in
// the text can be handed over more than once, so `take` should not count on distinct keys.
bool forEachMember(std::string_view text, const std::function<void(std::string_view key, Json value)>& take) {
    if (nestsDeeperThan(text, maxDepth)) return false;
    bool object = false;
    auto fast = parseFast(text, [&](simdjson::dom::element root) {
        if (root.type() != simdjson::dom::element_type::OBJECT) return Json();
        object = true;
        simdjson::dom::object source = root.get_object().value_unsafe();
        for (auto [key, value] : source) take(key, fromTape(value));
        return Json();
    });
    // `fast` says that the text was parsed, not that it was an object; `object` tells that. When
    // `fast` is empty the callback never ran, so the fallback below cannot hand over a member
    // twice.
    if (fast) return object;
    std::optional<Json> value = parse(text);
    if (!value || !value->is_object()) return false;
    for (auto& [key, member] : value->items()) take(key, std::move(member));
    return true;
}

std::optional<Json> parseMembers(std::string_view text, std::span<const std::string_view> keys) {
    auto wanted = [&](std::string_view key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    if (nestsDeeperThan(text, maxDepth)) return std::nullopt;
    auto fast = parseFast(text, [&](simdjson::dom::element root) {
        // A root that is no object has no members to filter and is returned whole, as the fallback
        // path does too.
        if (root.type() != simdjson::dom::element_type::OBJECT) return fromTape(root);
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        simdjson::dom::object source = root.get_object().value_unsafe();
        for (auto [key, value] : source)
            if (wanted(key)) members.insert_or_assign(std::string(key), fromTape(value));
        // Unwanted members are never converted, which is where the time is saved.
        return object;
    });
    if (fast) return fast;
    auto value = parse(text);
    if (value && value->is_object()) {
        // erase() returns the iterator after the removed member, so both branches advance by one
        // and no erased iterator is used.
        for (auto member = value->begin(); member != value->end();)
            member = wanted(member.key()) ? std::next(member) : value->erase(member);
    }
    return value;
}

std::string dump(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string dump(const OrderedJson& value, int indent) {
    return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

// The pointer leads into `value` and is good only while that member exists.
const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string string(const Json& value, std::string_view key, std::string fallback) {
    // A member holding null or another type counts as missing, so it gives the fallback too.
    return optionalString(value, key).value_or(std::move(fallback));
}

namespace {

// The member `key` as a `T` when `isKind` says it holds one; nothing otherwise.
template <class T>
std::optional<T> memberOfKind(const Json& value, std::string_view key, bool (Json::*isKind)() const noexcept) {
    const Json* found = member(value, key);
    // The kind is checked first because get() throws on a type mismatch.
    if (!found || !(found->*isKind)()) return std::nullopt;
    return found->get<T>();
}

}  // namespace

std::optional<std::string> optionalString(const Json& value, std::string_view key) {
    return memberOfKind<std::string>(value, key, &Json::is_string);
}

std::int64_t integer(const Json& value, std::string_view key, std::int64_t fallback) {
    return optionalInteger(value, key).value_or(fallback);
}

std::optional<std::int64_t> optionalInteger(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found ? integer(*found) : std::nullopt;
}

std::optional<std::int64_t> integer(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3. The bounds keep the
        // conversion inside the 64-bit range, where it is defined; NaN fails both comparisons.
        if (d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> wholeNumber(const Json& value, std::int64_t low, std::int64_t high) {
    std::int64_t whole = 0;
    // Unsigned is tested first because is_number_integer() is true for unsigned values as well.
    // Here 9223372036854775808 is refused instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        whole = static_cast<std::int64_t>(unsignedValue);
    } else if (value.is_number_integer()) {
        whole = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // 5.0 gives 5, while 5.5 gives nothing. The negated range test also refuses NaN.
        double d = value.get<double>();
        // Both bounds are exact doubles; the conversion below is defined only inside them.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::floor(d)) return std::nullopt;
        whole = static_cast<std::int64_t>(d);
    } else {
        return std::nullopt;
    }
    // Both ends are included: 0 to 10 accepts 0 and 10 and refuses 11.
    if (whole < low || whole > high) return std::nullopt;
    return whole;
}

double number(const Json& value, std::string_view key, double fallback) {
    return optionalNumber(value, key).value_or(fallback);
}

std::optional<double> optionalNumber(const Json& value, std::string_view key) {
    // Integers pass is_number() as well, so a member 3 reads as 3.0.
    return memberOfKind<double>(value, key, &Json::is_number);
}

bool boolean(const Json& value, std::string_view key, bool fallback) {
    return optionalBoolean(value, key).value_or(fallback);
}

std::optional<bool> optionalBoolean(const Json& value, std::string_view key) {
    return memberOfKind<bool>(value, key, &Json::is_boolean);
}

// Returns a reference into `value` or to the shared empty array, so `value` must outlive its use.
const Json& array(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_array() ? *found : emptyArray();
}

const Json& object(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_object() ? *found : emptyObject();
}

}  // namespace vesk::json

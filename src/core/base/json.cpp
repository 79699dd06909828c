#include "core/base/json.h"

namespace vesk::json {
namespace {

const Json& emptyArray() {
    static const Json value = Json::array();
    return value;
}

const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string dump(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string dump(const OrderedJson& value, int indent) {
    return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string string(const Json& value, std::string_view key, std::string fallback) {
    return optionalString(value, key).value_or(std::move(fallback));
}

std::optional<std::string> optionalString(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::int64_t integer(const Json& value, std::string_view key, std::int64_t fallback) {
    return optionalInteger(value, key).value_or(fallback);
}

std::optional<std::int64_t> optionalInteger(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    if (!found) return std::nullopt;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_unsigned()) return static_cast<std::int64_t>(found->get<std::uint64_t>());
    if (found->is_number_float()) {
        double d = found->get<double>();
        if (d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

double number(const Json& value, std::string_view key, double fallback) {
    return optionalNumber(value, key).value_or(fallback);
}

std::optional<double> optionalNumber(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    if (!found || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

bool boolean(const Json& value, std::string_view key, bool fallback) {
    return optionalBoolean(value, key).value_or(fallback);
}

std::optional<bool> optionalBoolean(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    if (!found || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

const Json& array(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_array() ? *found : emptyArray();
}

const Json& object(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found && found->is_object() ? *found : emptyObject();
}

}  // namespace vesk::json

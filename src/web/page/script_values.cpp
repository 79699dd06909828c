#include "web/page/script_values.h"

#include <cctype>

#include <jsc/jsc.h>

namespace vesk::web {
namespace {

GVariant* variantOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return g_variant_new_boolean(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return g_variant_new_int64(value.get<std::int64_t>());
    case Json::value_t::number_float:
        return g_variant_new_double(value.get<double>());
    case Json::value_t::string:
        return g_variant_new_string(value.get_ref<const std::string&>().c_str());
    case Json::value_t::array: {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
        for (const auto& item : value) g_variant_builder_add(&builder, "v", variantOf(item));
        return g_variant_builder_end(&builder);
    }
    case Json::value_t::object:
        return scriptArguments(value);
    default:
        // JavaScript null has no GVariant form; an empty maybe-type becomes null in the page.
        return g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr);
    }
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }

// The code unit of a "\uXXXX" escape at `at`, if there is one.
std::optional<unsigned> escapeAt(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    for (size_t i = at + 2; i < at + 6; ++i) {
        if (!isHex(text[i])) return std::nullopt;
    }
    return unsigned(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
}

// JSON text with every unpaired surrogate escape replaced by U+FFFD, so it parses.
std::string pairedSurrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        auto unit = escapeAt(text, i);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
            out += text[i++];
            continue;
        }
        auto next = escapeAt(text, i + 6);
        if (*unit <= 0xDBFF && next && *next >= 0xDC00 && *next <= 0xDFFF) {
            out.append(text.substr(i, 12));
            i += 12;
        } else {
            out += "\\uFFFD";
            i += 6;
        }
    }
    return out;
}

}  // namespace

GVariant* scriptArguments(const Json& object) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (object.is_object()) {
        for (const auto& [key, value] : object.items()) g_variant_builder_add(&builder, "{sv}", key.c_str(), variantOf(value));
    }
    return g_variant_builder_end(&builder);
}

std::optional<Json> jsonFromScript(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return std::nullopt;
    char* text = jsc_value_to_json(value, 0);
    if (!text) return std::nullopt;
    auto parsed = json::parse(pairedSurrogates(validUTF8(text)));
    g_free(text);
    return parsed;
}

std::string validUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (position < end) {
        const char* invalid = nullptr;
        g_utf8_validate(position, end - position, &invalid);
        out.append(position, invalid ? invalid : end);
        if (!invalid || invalid >= end) break;
        // A lone surrogate arrives as its three-byte encoding (ED A0..BF xx); other junk is one byte.
        auto byte = static_cast<unsigned char>(*invalid);
        size_t skip = 1;
        if (byte == 0xED && invalid + 2 < end && (static_cast<unsigned char>(invalid[1]) & 0xE0) == 0xA0) skip = 3;
        out += "\xEF\xBF\xBD";
        position = invalid + skip;
    }
    return out;
}

}  // namespace vesk::web

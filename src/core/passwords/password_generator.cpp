#include "core/passwords/password_generator.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <glib.h>

#include "core/base/identifiers.h"

namespace vesk::password_generator {
namespace {

constexpr int drawsPerAlphabet = 64;

// The whole pattern, as the engine matches it; none when it does not compile.
GRegex* wholePattern(const std::string& pattern) {
    if (pattern.empty()) return nullptr;
    std::string anchored = "^(?:" + pattern + ")$";
    return g_regex_new(anchored.c_str(), GRegexCompileFlags{}, GRegexMatchFlags{}, nullptr);
}

bool hasEach(const std::string& password, const std::vector<std::string_view>& kinds) {
    return std::all_of(kinds.begin(), kinds.end(),
                       [&](std::string_view kind) { return password.find_first_of(kind) != std::string::npos; });
}

// `length` characters of `set`, each uniformly: a byte beyond the largest multiple of the set's size
// is drawn again.
std::string drawn(std::string_view set, int length) {
    const unsigned limit = 256 - 256 % set.size();
    std::string password;
    while (static_cast<int>(password.size()) < length) {
        for (char byte : randomBytes(static_cast<std::size_t>(length) * 2)) {
            auto value = static_cast<unsigned char>(byte);
            if (value < limit && static_cast<int>(password.size()) < length) password += set[value % set.size()];
        }
    }
    return password;
}

int lengthFor(const PasswordRules& rules) {
    int length = preferredLength;
    if (rules.maxLength && *rules.maxLength >= 0) length = std::min(length, *rules.maxLength);
    if (rules.minLength) length = std::max(length, *rules.minLength);
    return length;
}

std::optional<std::string> ofLength(const PasswordRules& rules, int length) {
    constexpr std::string_view lower = "abcdefghijkmnopqrstuvwxyz", upper = "ABCDEFGHJKLMNPQRSTUVWXYZ",
                               digits = "23456789", symbols = "-_.!@#";
    // From the richest set down: the first a pattern takes.
    const std::array<std::vector<std::string_view>, 4> sets{{
        {lower, upper, digits, symbols},
        {lower, upper, digits},
        {lower, digits},
        {digits},
    }};
    for (const auto& kinds : sets) {
        std::string set;
        for (auto kind : kinds) set += kind;
        bool needsEach = length >= static_cast<int>(kinds.size());
        for (int tries = 0; tries < drawsPerAlphabet; ++tries) {
            std::string password = drawn(set, length);
            if (needsEach && !hasEach(password, kinds)) continue;
            if (fits(password, rules)) return password;
        }
    }
    return std::nullopt;
}

}  // namespace

bool fits(const std::string& password, const PasswordRules& rules) {
    auto length = static_cast<int>(password.size());
    if (rules.minLength && length < *rules.minLength) return false;
    if (rules.maxLength && *rules.maxLength >= 0 && length > *rules.maxLength) return false;
    GRegex* pattern = wholePattern(rules.pattern);
    if (!pattern) return true;
    bool matches = g_regex_match(pattern, password.c_str(), GRegexMatchFlags{}, nullptr);
    g_regex_unref(pattern);
    return matches;
}

std::optional<std::string> strong(const PasswordRules& rules) {
    int length = lengthFor(rules);
    if (length <= 0 || (rules.maxLength && *rules.maxLength >= 0 && length > *rules.maxLength)) return std::nullopt;
    // A pattern may fix a shorter length than the field says: shorter ones down to the field's least.
    int shortest = std::max(rules.minLength.value_or(1), 1);
    for (; length >= shortest; --length) {
        if (auto password = ofLength(rules, length)) return password;
        if (rules.pattern.empty()) break;
    }
    return std::nullopt;
}

}  // namespace vesk::password_generator

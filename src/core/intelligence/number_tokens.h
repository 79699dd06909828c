#pragma once
// What counts as a number when an agent's answer is checked against its source: every run of a
// digit, digits and commas, and an optional dot with digits, with the commas removed.

#include <set>
#include <string>
#include <string_view>

#include <unicode/regex.h>

namespace vesk {

struct NumberTokens {
    // "\d[\d,]*(?:\.\d+)?", built once.
    static const icu::RegexPattern& pattern();

    static std::set<std::string> tokens(std::string_view text);
};

}  // namespace vesk

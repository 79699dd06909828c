#pragma once
// A compared page reduced to what a buyer compares: its structured data and its text blocks by
// kind, as the page's extractor script reports them, and the text sent for it within a budget.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk::tab_comparison {

struct Extract {
    // Declaration order is the ranking order of `rankedText`.
    enum class Kind { number, table, pair, heading, other };
    struct Block {
        std::string text;
        Kind kind = Kind::other;
        bool operator==(const Block&) const = default;
    };

    std::string title;
    std::string url;
    std::string structured;
    std::vector<Block> blocks;
    std::optional<std::string> sensitive;  // the sensitive-field signal found, such as "password"
    bool operator==(const Extract&) const = default;
};

std::string_view rawValue(Extract::Kind kind);

// The script's answer read defensively; nothing when it is no object.
std::optional<Extract> extract(const Json& answer);

// Structured data first, then the blocks by kind (each text once), within `limit` characters.
std::string rankedText(const Extract& page, std::size_t limit);

// The lower-case host without "www."; text with no host comes back without a leading "www.".
std::string site(std::string_view url);

// "a", "a and b", "a, b and c".
std::string sites(const std::vector<std::string>& names);

}  // namespace vesk::tab_comparison

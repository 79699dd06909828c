#pragma once
// An agent's comparison table tested against the pages it was given: every kept value is backed
// by words of its own page, quoted as the page writes them. And the refresh diff that marks the
// cells whose value changed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/threads/comparison_record.h"
#include "core/comparison/comparison_prompt.h"

namespace vesk::tab_comparison {

struct Answer {
    std::string subject;
    std::optional<std::string> summary;
    std::vector<Comparison::Row> rows;  // 1 to 10, one cell per sent tab in sent order
    bool operator==(const Answer&) const = default;
};

enum class Failure { unreadable, empty };

std::variant<Answer, Failure> validate(std::string_view answer, const std::vector<SentTab>& tabs);

// Lower case, runs of white space as one space (none leading or trailing), curly quotes, primes
// and dashes as their plain forms. Piece i of `text` starts at byte `starts[i]` and came from input
// character `map[i]`; a piece need not be a character of `text` (a combining mark after white space
// joins the space it became).
struct Normalized {
    std::string text;
    std::vector<std::size_t> map;
    std::vector<std::size_t> starts;
};
Normalized normalized(std::string_view text);

struct Located {
    std::string text;  // the page's own words
    bool structured = false;
    bool operator==(const Located&) const = default;
};
// The quote within one line of a page text as sent, its visible text searched before its
// structured data.
std::optional<Located> locate(std::string_view quote, std::string_view page);

// Whether the located words back the value.
bool supports(std::string_view value, std::string_view quote);

struct Diffed {
    std::vector<Comparison::Row> rows;
    std::int64_t changes = 0;
};
// The new rows with `previous` set on each cell whose value changed since `previous`; tabs are
// matched by their tab id, so refs may differ between runs.
Diffed diff(std::vector<Comparison::Row> rows, const std::vector<Comparison::Row>& previous,
            const std::vector<Comparison::Tab>& tabs, const std::vector<Comparison::Tab>& before);

}  // namespace vesk::tab_comparison

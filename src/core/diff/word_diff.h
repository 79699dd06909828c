#pragma once
// Word emphasis: which words of a removed line and of the added line that replaces it differ,
// by the longest common subsequence of their tokens within a budget of 40,000 table cells.

#include <string_view>
#include <utility>
#include <vector>

#include "core/diff/file_diff.h"

namespace vesk::WordDiff {

struct Token {
    std::string_view text;  // a slice of the line
    TextRange range;        // UTF-16 offsets within the line
    bool operator==(const Token&) const = default;
};

constexpr std::int64_t kCellBudget = 40'000;

// A longest run of word characters (letters, numbers, "_"), a longest run of white space, or any
// other single character; characters are grapheme clusters. The tokens cover the line.
std::vector<Token> tokens(std::string_view line);

// The changed ranges of the old line and of the new line; none for either when the pair is too
// large to compare or when both lines are mostly rewritten.
std::pair<std::vector<TextRange>, std::vector<TextRange>> ranges(std::string_view oldLine, std::string_view newLine);

// Sorted ranges with runs joined across white space (or nothing) between them.
std::vector<TextRange> merged(std::vector<TextRange> ranges, const std::vector<Token>& tokens);

// Fills `emphasis` of removed lines paired with the added lines that directly follow them.
FileDiff emphasize(FileDiff diff);

}  // namespace vesk::WordDiff

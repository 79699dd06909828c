#pragma once
// One file's unified diff read into hunks of numbered lines, as the diff views draw it. The text
// comes from git (`git diff --no-ext-diff --no-textconv`); reading it never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Half-open range of UTF-16 code-unit offsets into a line's text.
struct TextRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
    bool operator==(const TextRange&) const = default;
};

struct DiffLine {
    enum class Kind { context, added, removed, note };

    int id = 0;  // running number over the whole file, from 0
    Kind kind = Kind::context;
    std::optional<std::int64_t> oldNumber;
    std::optional<std::int64_t> newNumber;
    std::string text;  // without its marker; a carriage return before the line feed stays
    std::vector<TextRange> emphasis;  // sorted, not overlapping; filled by WordDiff

    bool operator==(const DiffLine&) const = default;
};

struct DiffHunk {
    int id = 0;  // position in the file, from 0
    std::string header;   // "@@ −12,7 +12,9 @@", with a minus sign
    std::string context;  // after the closing "@@", trimmed of spaces and tabs
    std::vector<DiffLine> lines;

    bool operator==(const DiffHunk&) const = default;
};

struct FileDiff {
    std::vector<DiffHunk> hunks;

    std::size_t lineCount() const;
    bool operator==(const FileDiff&) const = default;
};

namespace DiffParser {
// Hunks in the order of the text; everything before the first hunk header and any line that is
// neither "+", "-", " " nor "\" is passed over. Counts in headers are shown, never enforced.
FileDiff parse(std::string_view patch);
}  // namespace DiffParser

}  // namespace vesk

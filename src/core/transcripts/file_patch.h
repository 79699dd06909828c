#pragma once
// One file's parsed diff, as tool steps carry it: unified-diff hunks cut to a line budget, with the
// true size of the change kept in the counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk {

struct FilePatch {
    struct Hunk {
        std::int64_t oldStart = 0;
        std::int64_t oldLines = 0;
        std::int64_t newStart = 0;
        std::int64_t newLines = 0;
        // Each line keeps its marker: "+", "-", " " or "\".
        std::vector<std::string> lines;

        bool operator==(const Hunk&) const = default;
    };

    // The four numbers of a "@@ -a,b +c,d @@" line; the counts are absent when the header omits them.
    // `context` is what follows the closing "@@" and one space, as it stands.
    struct HunkHeader {
        std::string_view oldStart, oldLines, newStart, newLines, context;
    };

    static constexpr std::int64_t lineBudget = 400;

    std::string filePath;
    std::vector<Hunk> hunks;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    bool truncated = false;

    FilePatch() = default;
    // Counts every "+" and "-" line of the given hunks, then keeps hunks in order within the budget.
    FilePatch(std::string filePath, std::vector<Hunk> hunks);

    // Unified-diff text; nothing when it holds no hunk header. Lines end at a line feed, and a
    // carriage return before it belongs to the line ending, not to the line.
    static std::optional<FilePatch> unified(std::string_view text, std::string filePath);
    // A file's whole content as one hunk of added (or removed) lines.
    static FilePatch whole(std::string_view content, std::string filePath, bool added);
    // Hunk objects as claude's editing tools report them ("structuredPatch"); nothing when none reads.
    static std::optional<FilePatch> structured(std::string filePath, const Json& hunks);
    // One structured hunk object; nothing when its "lines" is not a list of strings.
    static std::optional<Hunk> structuredHunk(const Json& object);

    // Matches "^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@" at the start of a line; the views
    // point into `line`.
    static std::optional<HunkHeader> hunkHeader(std::string_view line);
    // The same for a whole line, "^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@ ?(.*)$": the context
    // holds no line break (\n \v \f \r U+0085 U+2028 U+2029), one may end the line and is left out.
    static std::optional<HunkHeader> wholeHunkHeader(std::string_view line);

    bool operator==(const FilePatch&) const = default;
};

void to_json(Json& out, const FilePatch::Hunk& hunk);
void from_json(const Json& in, FilePatch::Hunk& hunk);
void to_json(Json& out, const FilePatch& patch);
void from_json(const Json& in, FilePatch& patch);

}  // namespace vesk

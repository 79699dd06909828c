#include "core/diff/file_diff.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/base/work_pool.h"
#include "core/text/split.h"
#include "core/transcripts/file_patch.h"

namespace vesk {
namespace {

std::optional<std::int64_t> decimal(std::string_view digits) {
    std::int64_t value = 0;
    if (digits.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string_view trimmedBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Line numbers stop at the largest number instead of wrapping past it.
std::int64_t following(std::int64_t number) {
    return number == std::numeric_limits<std::int64_t>::max() ? number : number + 1;
}

// Room for the lines a hunk header counts, within what the rest of the text can hold; counts
// only size the room, so a wrong one costs a regrowth at most.
constexpr std::int64_t kReservedLines = 4096;

std::size_t expectedLines(const FilePatch::HunkHeader& header, std::size_t bytesLeft) {
    auto counted = [](std::string_view digits) {
        return std::clamp<std::int64_t>(decimal(digits).value_or(1), 0, kReservedLines);
    };
    auto lines = static_cast<std::size_t>(counted(header.oldLines) + counted(header.newLines));
    return std::min(std::min(lines, bytesLeft / 2), static_cast<std::size_t>(kReservedLines));
}

DiffHunk hunk(const FilePatch::HunkHeader& read, int id, std::int64_t& oldNext, std::int64_t& newNext) {
    DiffHunk made;
    made.id = id;
    oldNext = decimal(read.oldStart).value_or(0);
    newNext = decimal(read.newStart).value_or(0);
    made.header = "@@ \u2212" + std::to_string(oldNext);
    if (auto count = decimal(read.oldLines)) made.header += "," + std::to_string(*count);
    made.header += " +" + std::to_string(newNext);
    if (auto count = decimal(read.newLines)) made.header += "," + std::to_string(*count);
    made.header += " @@";
    made.context = std::string(trimmedBlanks(read.context));
    return made;
}

}  // namespace

std::size_t FileDiff::lineCount() const {
    std::size_t count = 0;
    for (const auto& hunk : hunks) count += hunk.lines.size();
    return count;
}

namespace {

// The hunks of `patch`, their ids and their lines' ids counted from 0.
FileDiff parsePart(std::string_view patch) {
    FileDiff diff;
    std::int64_t oldNext = 0, newNext = 0;
    int nextID = 0;
    for (std::string_view line : text::split(patch, "\n")) {
        if (line.empty()) continue;

        if (line.front() == '@') {
            if (auto header = FilePatch::wholeHunkHeader(line)) {
                diff.hunks.push_back(hunk(*header, static_cast<int>(diff.hunks.size()), oldNext, newNext));
                std::size_t after = static_cast<std::size_t>(line.data() - patch.data()) + line.size() + 1;
                diff.hunks.back().lines.reserve(expectedLines(*header, patch.size() - std::min(after, patch.size())));
            }
            continue;
        }
        if (diff.hunks.empty()) continue;
        DiffLine read;
        switch (line.front()) {
            case '+':
                read.kind = DiffLine::Kind::added;
                read.newNumber = newNext;
                newNext = following(newNext);
                break;
            case '-':
                read.kind = DiffLine::Kind::removed;
                read.oldNumber = oldNext;
                oldNext = following(oldNext);
                break;
            case ' ':
                read.kind = DiffLine::Kind::context;
                read.oldNumber = oldNext;
                read.newNumber = newNext;
                oldNext = following(oldNext);
                newNext = following(newNext);
                break;
            case '\\':
                read.kind = DiffLine::Kind::note;
                break;
            default:
                continue;
        }
        read.text = read.kind == DiffLine::Kind::note ? std::string(trimmedBlanks(line.substr(1)))
                                                      : std::string(line.substr(1));
        read.id = nextID++;
        diff.hunks.back().lines.push_back(std::move(read));
    }
    return diff;
}

// Where the first hunk header line at or after `from` starts; the end of the text when none does.
std::size_t headerAtOrAfter(std::string_view patch, std::size_t from) {
    for (std::size_t at = from; at < patch.size();) {
        if (at == 0 || patch[at - 1] == '\n') {
            std::size_t end = std::min(patch.find('\n', at), patch.size());
            if (patch[at] == '@' && FilePatch::wholeHunkHeader(patch.substr(at, end - at))) return at;
        }
        std::size_t feed = patch.find('\n', at);
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
    return patch.size();
}

// Large patches are cut at hunk headers into parts read side by side.
constexpr std::size_t kPartBytes = 256 * 1024;

}  // namespace

FileDiff DiffParser::parse(std::string_view patch) {
    WorkPool& pool = WorkPool::shared();
    std::size_t wanted = std::min(pool.lanes() * 4, patch.size() / kPartBytes);
    if (wanted < 2) return parsePart(patch);
    // A hunk header starts every part but the first, and nothing carries over a hunk header but
    // the ids, which run on from the parts before.
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < wanted; ++k) {
        std::size_t cut = headerAtOrAfter(patch, std::max(k * (patch.size() / wanted), cuts.back() + 1));
        if (cut >= patch.size()) break;
        cuts.push_back(cut);
    }
    cuts.push_back(patch.size());
    std::vector<FileDiff> parts(cuts.size() - 1);
    pool.forEach(parts.size(),
                 [&](std::size_t k) { parts[k] = parsePart(patch.substr(cuts[k], cuts[k + 1] - cuts[k])); });
    FileDiff diff;
    std::size_t hunks = 0;
    for (const auto& part : parts) hunks += part.hunks.size();
    diff.hunks.reserve(hunks);
    int lines = 0;
    for (auto& part : parts) {
        int firstLine = lines;
        for (auto& hunk : part.hunks) {
            hunk.id = static_cast<int>(diff.hunks.size());
            for (auto& line : hunk.lines) line.id += firstLine;
            lines += static_cast<int>(hunk.lines.size());
            diff.hunks.push_back(std::move(hunk));
        }
    }
    return diff;
}

}  // namespace vesk

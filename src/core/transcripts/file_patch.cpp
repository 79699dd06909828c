#include "core/transcripts/file_patch.h"

#include <charconv>

#include "core/transcripts/stored_json.h"

namespace vesk {
namespace {

// Calls `each` with every line of `text` split at line feeds, empty lines kept. A carriage return
// right before a line feed is part of the line ending, so CRLF text gives the same lines as LF text.
template <typename Each>
void forEachLine(std::string_view text, Each&& each) {
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        each(line);
        if (last) return;
        start = end + 1;
    }
}

std::size_t digitsAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end - at;
}

std::int64_t headerNumber(std::string_view digits, std::int64_t fallback) {
    std::int64_t value = 0;
    if (digits.empty()) return fallback;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return fallback;
    return value;
}

bool isBodyMarker(char c) { return c == '+' || c == '-' || c == ' ' || c == '\\'; }

}  // namespace

FilePatch::FilePatch(std::string path, std::vector<Hunk> given) : filePath(std::move(path)) {
    std::int64_t budget = lineBudget;
    hunks.reserve(given.size());
    for (auto& hunk : given) {
        for (const auto& line : hunk.lines) {
            if (line.starts_with('+')) ++additions;
            else if (line.starts_with('-')) ++deletions;
        }
        if (budget <= 0) {
            truncated = true;
            continue;
        }
        auto size = static_cast<std::int64_t>(hunk.lines.size());
        if (size > budget) {
            hunk.lines.resize(static_cast<std::size_t>(budget));
            truncated = true;
        }
        budget -= static_cast<std::int64_t>(hunk.lines.size());
        hunks.push_back(std::move(hunk));
    }
}

std::optional<FilePatch::HunkHeader> FilePatch::hunkHeader(std::string_view line) {
    HunkHeader header;
    std::size_t at = 0;
    auto expect = [&](std::string_view literal) {
        if (line.substr(at, literal.size()) != literal) return false;
        at += literal.size();
        return true;
    };
    auto number = [&](std::string_view& out) {
        std::size_t count = digitsAt(line, at);
        if (count == 0) return false;
        out = line.substr(at, count);
        at += count;
        return true;
    };
    auto optionalCount = [&](std::string_view& out) {
        if (at < line.size() && line[at] == ',' && digitsAt(line, at + 1) > 0) {
            ++at;
            number(out);
        }
    };
    if (!expect("@@ -") || !number(header.oldStart)) return std::nullopt;
    optionalCount(header.oldLines);
    if (!expect(" +") || !number(header.newStart)) return std::nullopt;
    optionalCount(header.newLines);
    if (!expect(" @@")) return std::nullopt;
    header.context = line.substr(at);
    if (header.context.starts_with(' ')) header.context.remove_prefix(1);
    return header;
}

std::optional<FilePatch::HunkHeader> FilePatch::wholeHunkHeader(std::string_view line) {
    auto header = hunkHeader(line);
    if (!header) return std::nullopt;
    // The byte length of the line break that starts at `at`, 0 when none does.
    auto breakAt = [](std::string_view text, std::size_t at) -> std::size_t {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
        std::string_view rest = text.substr(at);
        if (rest.starts_with("\xC2\x85")) return 2;
        if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
        return 0;
    };
    std::string_view& context = header->context;
    for (std::size_t at = 0; at < context.size(); ++at) {
        std::size_t length = breakAt(context, at);
        if (length == 0) continue;
        if (at + length != context.size()) return std::nullopt;
        context = context.substr(0, at);
        break;
    }
    return header;
}

std::optional<FilePatch> FilePatch::unified(std::string_view text, std::string filePath) {
    std::vector<Hunk> hunks;
    forEachLine(text, [&](std::string_view line) {
        if (auto header = hunkHeader(line)) {
            Hunk hunk;
            hunk.oldStart = headerNumber(header->oldStart, 0);
            hunk.oldLines = headerNumber(header->oldLines, 1);
            hunk.newStart = headerNumber(header->newStart, 0);
            hunk.newLines = headerNumber(header->newLines, 1);
            hunks.push_back(std::move(hunk));
        } else if (!hunks.empty() && !line.empty() && isBodyMarker(line.front())) {
            hunks.back().lines.emplace_back(line);
        }
    });
    if (hunks.empty()) return std::nullopt;
    return FilePatch(std::move(filePath), std::move(hunks));
}

FilePatch FilePatch::whole(std::string_view content, std::string filePath, bool added) {
    Hunk hunk;
    const char marker = added ? '+' : '-';
    forEachLine(content, [&](std::string_view line) {
        std::string marked(1, marker);
        marked += line;
        hunk.lines.push_back(std::move(marked));
    });
    if (hunk.lines.back().size() == 1) hunk.lines.pop_back();
    auto count = static_cast<std::int64_t>(hunk.lines.size());
    if (added) {
        hunk.newStart = 1;
        hunk.newLines = count;
    } else {
        hunk.oldStart = 1;
        hunk.oldLines = count;
    }
    std::vector<Hunk> hunks;
    hunks.push_back(std::move(hunk));
    return FilePatch(std::move(filePath), std::move(hunks));
}

std::optional<FilePatch::Hunk> FilePatch::structuredHunk(const Json& object) {
    const Json* lines = json::member(object, "lines");
    if (!lines || !lines->is_array()) return std::nullopt;
    Hunk hunk;
    hunk.lines.reserve(lines->size());
    for (const Json& line : *lines) {
        if (!line.is_string()) return std::nullopt;
        hunk.lines.push_back(line.get<std::string>());
    }
    auto number = [&](std::string_view key) {
        const Json* value = json::member(object, key);
        return value ? stored::wholeNumber(*value).value_or(0) : 0;
    };
    hunk.oldStart = number("oldStart");
    hunk.oldLines = number("oldLines");
    hunk.newStart = number("newStart");
    hunk.newLines = number("newLines");
    return hunk;
}

std::optional<FilePatch> FilePatch::structured(std::string filePath, const Json& hunks) {
    if (!hunks.is_array()) return std::nullopt;
    std::vector<Hunk> read;
    for (const Json& object : hunks) {
        if (auto hunk = structuredHunk(object)) read.push_back(std::move(*hunk));
    }
    if (read.empty()) return std::nullopt;
    return FilePatch(std::move(filePath), std::move(read));
}

void to_json(Json& out, const FilePatch::Hunk& hunk) {
    out = Json{{"oldStart", hunk.oldStart}, {"oldLines", hunk.oldLines}, {"newStart", hunk.newStart},
               {"newLines", hunk.newLines}, {"lines", hunk.lines}};
}

void from_json(const Json& in, FilePatch::Hunk& hunk) {
    hunk.oldStart = stored::integer(in, "oldStart");
    hunk.oldLines = stored::integer(in, "oldLines");
    hunk.newStart = stored::integer(in, "newStart");
    hunk.newLines = stored::integer(in, "newLines");
    hunk.lines = stored::list<std::string>(in, "lines");
}

void to_json(Json& out, const FilePatch& patch) {
    out = Json{{"filePath", patch.filePath}, {"hunks", patch.hunks}, {"additions", patch.additions},
               {"deletions", patch.deletions}, {"truncated", patch.truncated}};
}

void from_json(const Json& in, FilePatch& patch) {
    patch.filePath = stored::string(in, "filePath");
    patch.hunks = stored::list<FilePatch::Hunk>(in, "hunks");
    patch.additions = stored::integer(in, "additions");
    patch.deletions = stored::integer(in, "deletions");
    patch.truncated = stored::boolean(in, "truncated");
}

}  // namespace vesk

#include "core/history/history_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <glib.h>

#include "core/history/history_archive.h"
#include "core/text/unicode.h"

namespace vesk::history_text {
namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowered(std::string_view text) {
    if (!isASCII(text)) return unicode::lowercased(text);
    std::string result(text);
    for (auto& c : result) c = g_ascii_tolower(c);
    return result;
}

// Case-blind for ASCII letters only: the word is lower-case ASCII. Each case of the first letter
// is looked for once and its place kept until passed, so the haystack is read twice at most.
bool containsASCII(std::string_view haystack, std::string_view word) {
    if (word.empty()) return true;
    if (word.size() > haystack.size()) return false;
    const char* end = haystack.data() + (haystack.size() - word.size() + 1);  // past the last start
    auto find = [end](char c, const char* from) {
        const void* found = std::memchr(from, c, std::size_t(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    char first = word[0];
    char upper = g_ascii_toupper(first);
    const char* lower = find(first, haystack.data());
    const char* capital = upper == first ? end : find(upper, haystack.data());
    for (;;) {
        const char* at = std::min(lower, capital);
        if (at == end) return false;
        if (g_ascii_strncasecmp(at, word.data(), word.size()) == 0) return true;
        if (at == lower) lower = find(first, at + 1);
        else capital = find(upper, at + 1);
    }
}

// Non-ASCII text whose lower case holds ASCII letters, or escapes JSON readers undo.
bool mayHideASCII(std::string_view line) {
    return line.find("\\u") != std::string_view::npos || line.find("\xE2\x84\xAA") != std::string_view::npos ||
           line.find("\xC4\xB0") != std::string_view::npos;
}

// The id of a line as the store writes it; empty when the line has another form.
std::string_view lineID(std::string_view line) {
    constexpr std::string_view prefix = "{\"id\":\"";
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 37 || line[prefix.size() + 36] != '"') return {};
    return line.substr(prefix.size(), 36);
}

}  // namespace

std::vector<std::string> words(std::string_view query) {
    std::string lower = lowered(query);
    std::vector<std::string> result;
    std::string current;
    const char* cursor = lower.c_str();
    const char* end = cursor + lower.size();
    while (cursor < end) {
        gunichar c = g_utf8_get_char_validated(cursor, end - cursor);
        const char* next = (c == gunichar(-1) || c == gunichar(-2)) ? cursor + 1 : g_utf8_next_char(cursor);
        if (c != gunichar(-1) && c != gunichar(-2) && unicode::isWhiteSpace(char32_t(c))) {
            if (!current.empty()) result.push_back(std::move(current));
            current.clear();
        } else {
            current.append(cursor, next);
        }
        cursor = next;
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

std::string searchText(const HistoryVisit& visit) {
    return lowered(visit.title + " " + visit.url + " " + visit.textExcerpt);
}

Matcher::Matcher(std::vector<std::string> words) : words_(std::move(words)) {
    screens_ = std::all_of(words_.begin(), words_.end(), [](const std::string& word) {
        return std::all_of(word.begin(), word.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u >= 0x20 && u < 0x80 && c != '"' && c != '\\' && c != '/';
        });
    });
}

int Matcher::score(const HistoryVisit& visit) const {
    std::string text = searchText(visit);
    int score = 0;
    for (const auto& word : words_) score += text.find(word) != std::string::npos ? 1 : 0;
    return score;
}

bool Matcher::mayMatch(std::string_view line) const {
    if (!screens_ || mayHideASCII(line)) return true;
    return std::any_of(words_.begin(), words_.end(), [&](const std::string& word) { return containsASCII(line, word); });
}

std::vector<HistoryVisit> Matcher::matching(std::string_view bytes) const {
    std::vector<HistoryVisit> result;
    // Screened-out lines in file order; indexed by id only once a decoded line asks, since a
    // later line that repeats their id is not a visit.
    std::vector<std::pair<std::string_view, std::string_view>> screened;
    std::unordered_map<std::string_view, std::string_view> screenedByID;
    std::size_t indexed = 0;
    std::unordered_map<std::string, bool> seen;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) break;  // a torn last line is never a visit
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        std::string_view id = lineID(line);
        if (!id.empty() && !mayMatch(line)) {
            screened.emplace_back(id, line);
            continue;
        }
        auto visit = history_archive::decodeLine(line);
        if (!visit) continue;
        if (seen.count(visit->id)) continue;
        for (; indexed < screened.size(); ++indexed) screenedByID.insert(screened[indexed]);
        if (auto earlier = screenedByID.find(visit->id); earlier != screenedByID.end()) {
            auto first = history_archive::decodeLine(earlier->second);
            if (first && first->id == visit->id) continue;
        }
        seen[visit->id] = true;
        result.push_back(std::move(*visit));
    }
    return result;
}

std::vector<HistoryVisit> Matcher::matching(const std::vector<HistoryVisit>& visits) const { return visits; }

}  // namespace vesk::history_text

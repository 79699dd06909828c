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

// Case-blind for ASCII letters only: the word is lower-case ASCII.
bool containsASCII(std::string_view haystack, std::string_view word) {
    if (word.size() > haystack.size()) return false;
    char first = word[0];
    char upper = g_ascii_toupper(first);
    for (std::size_t i = 0; i + word.size() <= haystack.size(); ++i) {
        const void* next = nullptr;
        std::string_view rest = haystack.substr(i, haystack.size() - word.size() - i + 1);
        const void* lower = std::memchr(rest.data(), first, rest.size());
        const void* capital = upper == first ? nullptr : std::memchr(rest.data(), upper, rest.size());
        next = !lower ? capital : !capital ? lower : std::min(lower, capital);
        if (!next) return false;
        i = static_cast<const char*>(next) - haystack.data();
        if (g_ascii_strncasecmp(haystack.data() + i, word.data(), word.size()) == 0) return true;
    }
    return false;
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
    // Screened-out lines by id, decoded only when a later line repeats their id.
    std::unordered_map<std::string_view, std::string_view> screened;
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
            screened.emplace(id, line);
            continue;
        }
        auto visit = history_archive::decodeLine(line);
        if (!visit) continue;
        if (seen.count(visit->id)) continue;
        if (auto earlier = screened.find(visit->id); earlier != screened.end()) {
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

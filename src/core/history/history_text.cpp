#include "core/history/history_text.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <glib.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/base/identifiers.h"
#include "core/history/history_archive.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk::history_text {
namespace {

std::string lowered(std::string_view text) {
    if (!unicode::isASCII(text)) return unicode::lowercased(text);
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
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

// Where an id falls in a `ScreenedIDs` filter: its last eight bytes, mixed.
// The same for an id in either case, as the day file's reader takes it.
std::size_t filterSlot(std::string_view id) {
    std::uint64_t tail = 0;
    std::memcpy(&tail, id.data() + id.size() - sizeof tail, sizeof tail);
    tail &= ~0x2020202020202020ull;
    return std::size_t((tail * 0x9E3779B97F4A7C15ull) >> 48);
}
using ScreenedIDs = std::bitset<std::size_t(1) << 16>;

// The id of a line as the store writes it; empty when the line has another form.
std::string_view lineID(std::string_view line) {
    constexpr std::string_view prefix = "{\"id\":\"";
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 37 || line[prefix.size() + 36] != '"') return {};
    return line.substr(prefix.size(), 36);
}

// Whether the line holding byte `at`, a candidate the scan below stopped at, may match from
// there: an escape or a character lower-casing to ASCII starts at it, or one of the words does.
// Neither runs past the line, whose line feed is in no word.
bool matchesAt(std::string_view bytes, std::size_t at, const std::vector<std::string>& words) {
    std::string_view rest = bytes.substr(at);
    switch (static_cast<unsigned char>(rest[0])) {
    case '\\': return rest.starts_with("\\u");
    case 0xE2: return rest.starts_with("\xE2\x84\xAA");
    case 0xC4: return rest.starts_with("\xC4\xB0");
    default: break;
    }
    // Either case of a word's last byte agrees with it in all but the 0x20 bit: most stops end there.
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return rest.size() >= word.size() && (rest[word.size() - 1] | 0x20) == (word.back() | 0x20) &&
               g_ascii_strncasecmp(rest.data(), word.data(), word.size()) == 0;
    });
}

#if defined(__x86_64__) && defined(__GNUC__)
constexpr std::size_t kScreenedWords = 4;

// The bytes the screen stops at, by nibble: a byte is one when the entries of its low and its high
// nibble share a bit. Line feeds and the bytes `mayHideASCII` looks for take a bit each, and each
// word one more for both cases of its first letter, which differ in the high nibble only.
struct StopBytes {
    alignas(16) std::array<std::uint8_t, 16> low{}, high{};

    explicit StopBytes(const std::vector<std::string>& words) {
        std::uint8_t bit = 1;
        for (unsigned char fixed : {'\n', '\\', '\xE2', '\xC4'}) add(fixed, std::exchange(bit, bit << 1));
        for (const auto& word : words) {
            auto first = static_cast<unsigned char>(word[0]);
            add(first | 0x20, bit);
            add(first & ~0x20, std::exchange(bit, bit << 1));
        }
    }
    void add(unsigned char byte, std::uint8_t bit) {
        low[byte & 0xF] |= bit;
        high[byte >> 4] |= bit;
    }
    bool has(unsigned char byte) const { return (low[byte & 0xF] & high[byte >> 4]) != 0; }
};

// One bit for each of the 32 bytes at `at` that is a stop byte.
[[gnu::target("avx2")]] inline std::uint64_t stopsIn(const char* at, __m256i low, __m256i high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i lows = _mm256_shuffle_epi8(low, _mm256_and_si256(block, nibble));
    __m256i highs = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble));
    __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(lows, highs), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// One pass over a day file, 64 bytes at a time, for line feeds, the bytes `mayHideASCII` looks
// for and either case of each word's first letter: each whole line goes to `each` with whether
// it may match, as `mayMatch` would tell.
template <class Each>
[[gnu::target("avx2")]] void screenWide(std::string_view bytes, const std::vector<std::string>& words, Each& each) {
    const StopBytes stops(words);
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t lineStart = 0;
    bool hit = false;
    auto stop = [&](std::size_t at) {
        if (data[at] == '\n') {
            each(bytes.substr(lineStart, at - lineStart), hit);
            lineStart = at + 1;
            hit = false;
        } else if (!hit) {
            hit = matchesAt(bytes, at, words);
        }
    };
    const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(stops.low.data())));
    const __m256i high =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(stops.high.data())));
    std::size_t at = 0;
    for (;;) {
        // Blocks without a stop pass in a loop of their own, which calls nothing and so keeps its registers.
        std::uint64_t found = 0;
        for (; at + 64 <= size && !found; at += 64)
            found = stopsIn(data + at, low, high) | stopsIn(data + at + 32, low, high) << 32;
        if (!found) break;
        for (; found; found &= found - 1) stop(at - 64 + static_cast<std::size_t>(__builtin_ctzll(found)));
    }
    for (; at < size; ++at) {
        if (stops.has(static_cast<unsigned char>(data[at]))) stop(at);
    }
}

// Screens the file in one pass where the processor allows and the words are few; false otherwise.
template <class Each>
bool screenLines(std::string_view bytes, const std::vector<std::string>& words, Each& each) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (!wide || words.size() > kScreenedWords) return false;
    screenWide(bytes, words, each);
    return true;
}
#else
template <class Each>
bool screenLines(std::string_view, const std::vector<std::string>&, Each&) {
    return false;
}
#endif

}  // namespace

std::vector<std::string> words(std::string_view query) {
    std::string lower = lowered(query);
    auto found = text::words(lower);
    return {found.begin(), found.end()};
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
    // Screened-out lines in file order; indexed by their normalised id only once a decoded line
    // asks, since a later line that repeats the id of one that decodes is not a visit.
    std::vector<std::pair<std::string_view, std::string_view>> screened;
    screened.reserve(bytes.size() / 1024);  // lines of a page run to a few KB: room for most without regrowing
    std::unordered_map<std::string, std::vector<std::string_view>> screenedByID;
    std::size_t indexed = 0;
    auto claimedEarlier = [&](const std::string& id) {
        for (; indexed < screened.size(); ++indexed) {
            auto& [raw, line] = screened[indexed];
            if (auto normal = normalizedUUID(raw)) screenedByID[*normal].push_back(line);
        }
        auto earlier = screenedByID.find(id);
        if (earlier == screenedByID.end()) return false;
        return std::any_of(earlier->second.begin(), earlier->second.end(), [&](std::string_view line) {
            auto first = history_archive::decodeLine(line);
            return first && first->id == id;
        });
    };
    // Which ids screened-out lines may hold: most decoded lines need no index at all.
    ScreenedIDs mayBeScreened;
    std::unordered_map<std::string, bool> seen;
    // A whole line; `mayMatch` tells, when asked, whether it may hold a word.
    auto take = [&](std::string_view line, auto&& mayMatch) {
        if (line.empty()) return;
        std::string_view id = lineID(line);
        if (!id.empty() && !mayMatch()) {
            screened.emplace_back(id, line);
            mayBeScreened.set(filterSlot(id));
            return;
        }
        auto visit = history_archive::decodeLine(line);
        if (!visit) return;
        if (seen.count(visit->id)) return;
        if (mayBeScreened.test(filterSlot(visit->id)) && claimedEarlier(visit->id)) return;
        seen[visit->id] = true;
        result.push_back(std::move(*visit));
    };
    auto screenedLine = [&](std::string_view line, bool hit) { take(line, [hit] { return hit; }); };
    if (screens_ && screenLines(bytes, words_, screenedLine)) return result;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) break;  // a torn last line is never a visit
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        take(line, [&] { return mayMatch(line); });
    }
    return result;
}

std::vector<HistoryVisit> Matcher::matching(const std::vector<HistoryVisit>& visits) const { return visits; }

}  // namespace vesk::history_text

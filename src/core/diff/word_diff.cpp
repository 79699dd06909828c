/*
 * Finds the parts that differ between a removed line and the added line paired with it, and stores
 * them on the lines as UTF-16 ranges. Control runs from emphasize, which shares a file's hunks out
 * over the work pool, through emphasizeHunk, which pairs the lines, to ranges, which compares one
 * pair. There both lines are cut into tokens, a Vocabulary turns the tokens into numbers, a table
 * of common subsequence lengths decides which tokens are kept, and merged joins what is left. The
 * working buffers belong to the thread and are overwritten by its next comparison, so ranges hands
 * out nothing that points into them.
 */
#include "core/diff/word_diff.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/base/work_pool.h"
#include "core/diff/line_text.h"
#include "core/text/graphemes.h"

namespace vesk::WordDiff {
namespace {

enum class Class { word, space, other };

// Bytes from 0x80 up come out as other, so merged can try this on a token's first byte before it
// decodes a character. The span from '\t' to '\r' takes in the line feed, vertical tab and form
// feed too.
Class asciiClass(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return Class::word;
    if (c == ' ' || (c >= '\t' && c <= '\r')) return Class::space;
    return Class::other;
}

// Among connector characters only "_" is a word character, through the ASCII branch; those beyond
// ASCII are in neither the letter nor the number mask and become other.
Class classOf(UChar32 c) {
    if (c < 0x80) return asciiClass(static_cast<unsigned char>(c));
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return Class::space;
    auto category = U_GET_GC_MASK(c);
    if (category & (U_GC_L_MASK | U_GC_N_MASK)) return Class::word;
    return Class::other;
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// In ASCII a byte is one UTF-16 unit, so byte offsets serve directly as the range. "a_1 +=" gives
// [0,3), [3,4), [4,5) and [5,6). A carriage return with its line feed, one grapheme cluster, is
// white space and lands in one token here as well.
void appendASCIITokens(std::string_view line, std::vector<Token>& found) {
    std::size_t at = 0;
    while (at < line.size()) {
        Class kind = asciiClass(static_cast<unsigned char>(line[at]));
        std::size_t end = at + 1;
        if (kind != Class::other)
            while (end < line.size() && asciiClass(static_cast<unsigned char>(line[end])) == kind) ++end;
        found.push_back({line.substr(at, end - at), {static_cast<std::int64_t>(at), static_cast<std::int64_t>(end)}});
        at = end;
    }
}

// Interns token texts as numbers equal under canonical equivalence, in an open-addressed table
// that the next comparison empties and uses again.
class Vocabulary {
public:
    // Forgets earlier words and makes room for `count` more.
    void start(std::size_t count) {
        // The capacity stays a power of two so that id can wrap with a mask, and at least twice
        // the count so that a free slot is left. For 11 tokens it doubles from 16 to 32.
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        slots_.assign(capacity, Slot{});
        kept_.clear();
        next_ = 0;
    }

    // `ascii` when the text is known to be plain ASCII, which needs no normalizing.
    int id(std::string_view text, bool ascii) {
        // Without this, an "é" stored as one code point and one stored as "e" with a combining
        // accent would count as different words.
        if (!ascii && !isASCII(text)) text = normalized(text);
        const std::size_t mask = slots_.size() - 1;
        // Linear probing ends only because the table is at most half full, so start must have been
        // given at least as many words as id is then asked for. Slots hold views, so the lines
        // must stay alive as long as the numbers are looked up.
        for (std::size_t at = std::hash<std::string_view>{}(text) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.id < 0) {
                slot = {text, next_};
                return next_++;
            }
            if (slot.text == text) return slot.id;
        }
    }

private:
    struct Slot {
        std::string_view text;
        int id = -1;
    };

    std::string_view normalized(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        // When ICU fails, the raw bytes are compared instead: canonically equal spellings may then
        // differ, but the comparison still runs.
        if (U_FAILURE(status)) return text;
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        icu::UnicodeString composed = nfc->normalize(unicode, status);
        if (U_FAILURE(status)) return text;
        std::string& kept = kept_.emplace_back();
        composed.toUTF8String(kept);
        return kept;
    }

    std::vector<Slot> slots_;
    // A deque, because adding at its end leaves earlier strings in place. In a vector, growth
    // would move short strings and leave the views in the slots dangling.
    std::deque<std::string> kept_;
    int next_ = 0;
};

// What comparing one pair of lines needs, kept by each thread for the many pairs of a file.
struct Scratch {
    std::vector<Token> a, b;
    std::vector<int> x, y;
    std::vector<std::int32_t> table;
    std::vector<char> keptOld, keptNew;
    Vocabulary words;

    static Scratch& current() {
        thread_local Scratch scratch;
        return scratch;
    }
};

void appendTokens(std::string_view line, std::vector<Token>& found);

std::int64_t summed(const std::vector<TextRange>& ranges) {
    std::int64_t sum = 0;
    for (const auto& range : ranges) sum += range.length();
    return sum;
}

}  // namespace

std::vector<Token> tokens(std::string_view line) {
    std::vector<Token> found;
    appendTokens(line, found);
    return found;
}

namespace {

// Adds to what is in `found`, so a caller that reuses a vector clears it first. An empty line
// counts as ASCII and gives no tokens.
void appendTokens(std::string_view line, std::vector<Token>& found) {
    if (isASCII(line)) {
        appendASCIITokens(line, found);
        return;
    }
    std::vector<std::size_t> breaks = graphemes::boundaries(line);
    std::int64_t unit = 0;
    std::optional<Class> runClass;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        std::string_view cluster = line.substr(breaks[k], breaks[k + 1] - breaks[k]);
        UChar32 first = 0;
        std::int32_t at = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(cluster.data()), at, static_cast<std::int32_t>(cluster.size()), first);
        // U8_NEXT gives a negative value for malformed UTF-8. It is classed as U+FFFD, a symbol,
        // so it becomes other. The cluster's first code point decides for the whole cluster, so a
        // letter with combining marks stays a word character.
        Class kind = classOf(first < 0 ? 0xFFFD : first);
        std::int64_t units = utf16Length(cluster);
        if (runClass && *runClass == kind && kind != Class::other) {
            Token& last = found.back();
            // The clusters follow each other in the line without a gap, so a longer view from the
            // same start covers both.
            last.text = std::string_view(last.text.data(), last.text.size() + cluster.size());
            last.range.end += units;
        } else {
            found.push_back({cluster, {unit, unit + units}});
        }
        runClass = kind;
        unit += units;
    }
}

}  // namespace

// Tokens must be in line order, since `next` only moves forward. For "foo bar" with ranges [0,3)
// and [4,7), the only token between them is the space at [3,4), so the result is [0,7).
std::vector<TextRange> merged(std::vector<TextRange> ranges, const std::vector<Token>& tokens) {
    std::sort(ranges.begin(), ranges.end(), [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
    // The result is written over the front of the sorted ranges, never ahead of the one read.
    std::size_t kept = 0;
    std::size_t next = 0;  // first token that may lie after the last result range
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const TextRange range = ranges[r];
        if (kept == 0) {
            ranges[kept++] = range;
            continue;
        }
        TextRange& last = ranges[kept - 1];
        while (next < tokens.size() && tokens[next].range.start < last.end) ++next;
        bool onlySpace = true;
        for (std::size_t k = next; k < tokens.size() && tokens[k].range.end <= range.start; ++k) {
            // Looking at the first character is enough, because a token holds characters of one
            // class.
            if (asciiClass(static_cast<unsigned char>(tokens[k].text.front())) == Class::space) continue;
            // White space beyond ASCII, such as a no-break space, is recognized only after
            // decoding.
            if (tokens[k].text.front() & 0x80) {
                UChar32 c = 0;
                std::int32_t at = 0;
                U8_NEXT(reinterpret_cast<const std::uint8_t*>(tokens[k].text.data()), at,
                        static_cast<std::int32_t>(tokens[k].text.size()), c);
                if (c >= 0 && classOf(c) == Class::space) continue;
            }
            onlySpace = false;
            break;
        }
        // The maximum keeps a range that lies inside the last one from shortening it: [0,10)
        // followed by [2,5) stays [0,10).
        if (onlySpace) last.end = std::max(last.end, range.end);
        else ranges[kept++] = range;
    }
    ranges.resize(kept);
    return ranges;
}

std::pair<std::vector<TextRange>, std::vector<TextRange>> ranges(std::string_view oldLine, std::string_view newLine) {
    Scratch& scratch = Scratch::current();
    auto& a = scratch.a;
    auto& b = scratch.b;
    a.clear();
    b.clear();
    appendTokens(oldLine, a);
    appendTokens(newLine, b);
    const auto m = static_cast<std::int64_t>(a.size()), n = static_cast<std::int64_t>(b.size());
    // 200 by 200 tokens is exactly the budget and is still compared; 201 by 200 is not. Leaving
    // when a side has no tokens also keeps the calls to back() further down valid.
    if (m == 0 || n == 0 || m * n > kCellBudget) return {};

    Vocabulary& words = scratch.words;
    words.start(a.size() + b.size());
    auto& x = scratch.x;
    auto& y = scratch.y;
    x.resize(a.size());
    y.resize(b.size());
    const bool oldASCII = isASCII(oldLine), newASCII = isASCII(newLine);
    // Both lines go through one Vocabulary with no start between them; only then do equal numbers
    // mean equal words.
    for (std::size_t i = 0; i < a.size(); ++i) x[i] = words.id(a[i].text, oldASCII);
    for (std::size_t j = 0; j < b.size(); ++j) y[j] = words.id(b[j].text, newASCII);
    // The walk below keeps a common start token by token before it reads the table, so the
    // table is needed only past it.
    std::int64_t same = 0;
    while (same < m && same < n && x[static_cast<std::size_t>(same)] == y[static_cast<std::size_t>(same)]) ++same;

    const auto width = static_cast<std::size_t>(n + 1);
    auto& table = scratch.table;
    // The table only grows, and cells keep values from earlier pairs. Only cells with both indexes
    // at `same` or beyond are written below and may be read.
    if (table.size() < static_cast<std::size_t>(m + 1) * width) table.resize(static_cast<std::size_t>(m + 1) * width);
    auto L = [&](std::int64_t i, std::int64_t j) -> std::int32_t& {
        return table[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)];
    };
    for (std::int64_t j = same; j <= n; ++j) L(m, j) = 0;
    for (std::int64_t i = same; i < m; ++i) L(i, n) = 0;
    // L(i, j) is the length of the longest common subsequence of the tokens from i and from j to
    // the ends. Going backwards, the three neighbours a cell needs are already filled, and the
    // walk can then go forwards.
    for (std::int64_t i = m - 1; i >= same; --i)
        for (std::int64_t j = n - 1; j >= same; --j)
            L(i, j) = x[static_cast<std::size_t>(i)] == y[static_cast<std::size_t>(j)] ? L(i + 1, j + 1) + 1
                                                                                      : std::max(L(i + 1, j), L(i, j + 1));

    auto& keptOld = scratch.keptOld;
    auto& keptNew = scratch.keptNew;
    keptOld.assign(a.size(), 0);
    keptNew.assign(b.size(), 0);
    // For "a b" and "a c b" the numbers are 0 1 2 and 0 1 3 1 2. The first two match; then L(3, 2)
    // is 0 and L(2, 3) is 1, so "c" is skipped, and the second space likewise, until "b" matches.
    // The new line's changed range is [2,4). On a tie the old token is skipped first.
    for (std::int64_t i = 0, j = 0; i < m && j < n;) {
        if (x[static_cast<std::size_t>(i)] == y[static_cast<std::size_t>(j)]) {
            keptOld[static_cast<std::size_t>(i++)] = 1;
            keptNew[static_cast<std::size_t>(j++)] = 1;
        } else if (L(i + 1, j) < L(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }

    std::vector<TextRange> oldRanges, newRanges;
    oldRanges.reserve(static_cast<std::size_t>(std::count(keptOld.begin(), keptOld.end(), 0)));
    newRanges.reserve(static_cast<std::size_t>(std::count(keptNew.begin(), keptNew.end(), 0)));
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!keptOld[i]) oldRanges.push_back(a[i].range);
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!keptNew[j]) newRanges.push_back(b[j].range);
    oldRanges = merged(std::move(oldRanges), a);
    newRanges = merged(std::move(newRanges), b);

    const double oldLength = static_cast<double>(std::max<std::int64_t>(a.back().range.end, 1));
    const double newLength = static_cast<double>(std::max<std::int64_t>(b.back().range.end, 1));
    // Both lines must be over the limit. With 8 of 10 units changed in the old line but 12 of 20
    // in the new one, the shares are 0.8 and 0.6 and the emphasis stays.
    if (static_cast<double>(summed(oldRanges)) > 0.7 * oldLength &&
        static_cast<double>(summed(newRanges)) > 0.7 * newLength)
        return {};
    return {std::move(oldRanges), std::move(newRanges)};
}

namespace {

// Lines are paired by position, not by likeness: three removed lines followed by two added ones
// give two pairs, and the third removed line gets no emphasis. Added lines with no removed lines
// directly before them are passed over.
void emphasizeHunk(DiffHunk& hunk) {
    using Kind = DiffLine::Kind;
    auto& lines = hunk.lines;
    std::size_t at = 0;
    while (at < lines.size()) {
        if (lines[at].kind != Kind::removed) {
            ++at;
            continue;
        }
        std::size_t removedEnd = at;
        while (removedEnd < lines.size() && lines[removedEnd].kind == Kind::removed) ++removedEnd;
        std::size_t addedEnd = removedEnd;
        while (addedEnd < lines.size() && lines[addedEnd].kind == Kind::added) ++addedEnd;
        std::size_t pairs = std::min(removedEnd - at, addedEnd - removedEnd);
        for (std::size_t k = 0; k < pairs; ++k) {
            auto [oldRanges, newRanges] = ranges(lines[at + k].text, lines[removedEnd + k].text);
            lines[at + k].emphasis = std::move(oldRanges);
            lines[removedEnd + k].emphasis = std::move(newRanges);
        }
        at = addedEnd;
    }
}

// Files with more lines than this have their hunks compared side by side, a run of hunks of about
// as many lines at a time.
constexpr std::size_t kPartLines = 4096;

}  // namespace

FileDiff emphasize(FileDiff diff) {
    std::vector<std::size_t> starts{0};  // the first hunk of each run
    std::size_t lines = 0;
    for (std::size_t h = 0; h < diff.hunks.size(); ++h) {
        // A run ends only between hunks. Hunks of 3000, 2000 and 1000 lines give one run with the
        // first two and another with the third.
        if (lines >= kPartLines) {
            starts.push_back(h);
            lines = 0;
        }
        lines += diff.hunks[h].lines.size();
    }
    // The closing entry lets run k end where run k + 1 starts. A diff without hunks gives one
    // empty run.
    starts.push_back(diff.hunks.size());
    // Runs share no hunk, so they write without a lock. `starts` and `diff` are used by reference,
    // which relies on forEach returning only when the runs are done.
    WorkPool::shared().forEach(starts.size() - 1, [&](std::size_t k) {
        for (std::size_t h = starts[k]; h < starts[k + 1]; ++h) emphasizeHunk(diff.hunks[h]);
    });
    return diff;
}

}  // namespace vesk::WordDiff

/*
 * Matches a find query against project names and paths and works out which bytes of a name to
 * mark. Query, names and paths are folded first, so comparing runs on folded letters, and the
 * origins kept beside a folded name lead a hit back to bytes of the name as written. The name is
 * tried first, term by term, whole and then as scattered letters. One term missing there sends the
 * entry to the path check, whose matches carry no marks.
 */
#include "core/projectmap/map_search.h"

#include <algorithm>

#include "core/text/folding.h"
#include "core/text/split.h"

namespace vesk {

std::optional<std::vector<std::size_t>> MapSearch::subsequence(std::u32string_view term, std::u32string_view text) {
    // Shorter terms count only as a substring. The test also keeps term[0] valid for an empty
    // term.
    if (term.size() < 3) return std::nullopt;
    std::optional<std::vector<std::size_t>> best;
    for (std::size_t start = 0; start + 1 < text.size(); ++start) {
        if (text[start] != term[0]) continue;
        std::vector<std::size_t> taken{start};
        for (std::size_t at = start + 1; at < text.size() && taken.size() < term.size(); ++at)
            if (text[at] == term[taken.size()]) taken.push_back(at);
        if (taken.size() < term.size()) continue;
        std::size_t span = taken.back() - taken.front() + 1;
        // "abc" in "a1b2c" spans 5 of the 6 allowed and passes.
        if (span > 2 * term.size()) continue;
        // Strictly shorter, so the earliest start wins a tie.
        if (!best || span < best->back() - best->front() + 1) best = std::move(taken);
    }
    return best;
}

std::vector<MapSearch::Range> MapSearch::merged(std::vector<Range> ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.location < b.location; });
    std::vector<Range> result;
    for (const auto& range : ranges) {
        // Touching ranges join too: {0, 1} and {1, 1} become {0, 2}, one mark for two neighbouring
        // letters.
        if (!result.empty() && range.location <= result.back().end()) {
            std::size_t end = std::max(result.back().end(), range.end());
            result.back().length = end - result.back().location;
        } else {
            result.push_back(range);
        }
    }
    return result;
}

std::map<std::string, MapSearch::Match> MapSearch::matches(std::string_view query, const std::vector<Entry>& entries) {
    std::map<std::string, Match> result;
    std::u32string folded = folding::folded(query);
    auto wanted = text::words(folded);
    // A query without words matches nothing rather than everything.
    if (wanted.empty()) return result;
    for (const auto& entry : entries) {
        auto name = folding::foldedWithOrigins(entry.name);
        // A folded range marks the bytes of the name's letters it came from.
        auto mark = [&](std::size_t first, std::size_t last) {
            std::size_t begin = name.origins[first].first, end = name.origins[last].second;
            return Range{begin, end - begin};
        };
        std::vector<Range> marks;
        bool inName = true;
        for (const auto& term : wanted) {
            std::size_t at = name.text.find(term);
            if (at != std::u32string::npos) {
                marks.push_back(mark(at, at + term.size() - 1));
            } else if (auto letters = subsequence(term, name.text)) {
                for (std::size_t position : *letters) marks.push_back(mark(position, position));
            } else {
                inName = false;
                break;
            }
        }
        if (inName) {
            result[entry.id] = Match{merged(std::move(marks))};
            continue;
        }
        auto path = folding::folded(entry.path);
        if (std::all_of(wanted.begin(), wanted.end(), [&](const auto& term) { return path.find(term) != std::u32string::npos; }))
            result[entry.id] = Match{};
    }
    return result;
}

}  // namespace vesk

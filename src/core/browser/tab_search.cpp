#include "core/browser/tab_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/text/folding.h"
#include "core/text/split.h"

namespace vesk::TabSearch {
namespace {

constexpr std::size_t kMaxWord = 64;
constexpr std::size_t kMaxText = 500;

struct Field {
    std::string TabSearchDocument::*text;
    double weight;
};
constexpr std::array<Field, 5> kFields = {{
    {&TabSearchDocument::title, 0.45},
    {&TabSearchDocument::url, 0.2},
    {&TabSearchDocument::host, 0.1},
    {&TabSearchDocument::group, 0.15},
    {&TabSearchDocument::opener, 0.1},
}};

struct PreparedText {
    std::u32string scalars;
    double norm = 1;
};

PreparedText prepare(const std::string& raw) {
    PreparedText prepared;
    std::u32string folded = folding::folded(raw);
    std::size_t words = 0;
    bool inWord = false;
    for (char32_t c : folded) {
        bool space = c == U' ';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    if (words > 1) prepared.norm = std::round(1000.0 / std::sqrt(static_cast<double>(words))) / 1000.0;
    if (folded.size() > kMaxText) folded.resize(kMaxText);
    prepared.scalars = std::move(folded);
    return prepared;
}

std::vector<std::u32string> queryWords(std::string_view query) {
    std::u32string folded = folding::folded(query);
    std::vector<std::u32string> words;
    for (std::u32string_view word : text::words(folded)) words.emplace_back(word.substr(0, kMaxWord));
    return words;
}

int allowedErrors(std::size_t length) {
    auto k = static_cast<int>(length);
    return std::min(k - 1, static_cast<int>(std::floor(k * 0.35 + 0.000000001)));
}

// Bit masks of the pattern's scalars: a table for ASCII, a short list for the rest.
class Masks {
public:
    explicit Masks(std::u32string_view pattern) {
        ascii_.fill(0);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            std::uint64_t bit = std::uint64_t{1} << i;
            char32_t c = pattern[i];
            if (c < 128) {
                ascii_[c] |= bit;
                continue;
            }
            auto found = std::find_if(other_.begin(), other_.end(), [&](const auto& entry) { return entry.first == c; });
            if (found == other_.end()) {
                other_.emplace_back(c, bit);
            } else {
                found->second |= bit;
            }
        }
    }
    std::uint64_t operator[](char32_t c) const {
        if (c < 128) return ascii_[c];
        for (const auto& entry : other_) {
            if (entry.first == c) return entry.second;
        }
        return 0;
    }

private:
    std::array<std::uint64_t, 128> ascii_;
    std::vector<std::pair<char32_t, std::uint64_t>> other_;
};

}  // namespace

namespace {

std::optional<int> search(const Masks& masks, std::size_t m, std::u32string_view text, int maxErrors) {
    if (text.empty()) return std::nullopt;
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    const auto k = static_cast<std::size_t>(maxErrors);
    std::array<std::uint64_t, 65> first{};
    std::array<std::uint64_t, 65> second{};
    std::uint64_t* state = first.data();
    std::uint64_t* previous = second.data();
    for (std::size_t d = 0; d <= k; ++d) state[d] = d >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << d) - 1;
    std::uint64_t reached = 0;  // bit d: the pattern ended within d errors somewhere
    for (char32_t c : text) {
        const std::uint64_t mask = masks[c];
        std::swap(state, previous);
        state[0] = ((previous[0] << 1) | 1) & mask;
        if (state[0] & last) return 0;
        for (std::size_t d = 1; d <= k; ++d) {
            state[d] = ((previous[d] << 1) & mask) | ((previous[d - 1] | state[d - 1]) << 1) | previous[d - 1] | 1;
            reached |= static_cast<std::uint64_t>((state[d] & last) != 0) << d;
        }
    }
    if (!reached) return std::nullopt;
    return std::countr_zero(reached);
}

}  // namespace

std::optional<int> minimumErrors(std::u32string_view pattern, std::u32string_view text, int maxErrors) {
    if (pattern.empty() || pattern.size() > kMaxWord || maxErrors < 0) return std::nullopt;
    // A pattern never needs more errors than it has scalars, and the state words stop at 63.
    const int errors = std::min({maxErrors, static_cast<int>(pattern.size()), 63});
    return search(Masks(pattern), pattern.size(), text, errors);
}

std::vector<TabSearchResult> rank(std::string_view query, const std::vector<TabSearchDocument>& documents) {
    const std::vector<std::u32string> words = queryWords(query);
    std::vector<TabSearchResult> results;
    if (words.empty()) return results;
    std::vector<Masks> masks;
    for (const auto& word : words) masks.emplace_back(word);
    std::array<PreparedText, kFields.size()> texts;
    for (const auto& document : documents) {
        for (std::size_t f = 0; f < kFields.size(); ++f) texts[f] = prepare(document.*(kFields[f].text));
        double score = 1;
        bool kept = true;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const auto& word = words[w];
            const double length = static_cast<double>(word.size());
            const int allowed = allowedErrors(word.size());
            double factor = 1;
            bool matched = false;
            for (std::size_t f = 0; f < kFields.size(); ++f) {
                if (texts[f].scalars.empty()) continue;
                auto errors = search(masks[w], word.size(), texts[f].scalars, allowed);
                if (!errors) continue;
                factor *= std::pow(std::max(*errors / length, 0.001), kFields[f].weight * texts[f].norm);
                matched = true;
            }
            if (!matched) {
                kept = false;
                break;
            }
            score *= factor;
        }
        if (kept) results.push_back({document.tabID, score});
    }
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
    return results;
}

}  // namespace vesk::TabSearch

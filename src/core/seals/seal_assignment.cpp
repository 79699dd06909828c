/*
 * Gives items a colour and names a short monogram, both chosen to differ from those around them.
 * For colours, pigments keeps explicit choices and moves each remaining item from its hashed
 * colour past those its neighbours hold. For monograms, names are grouped by first character; a
 * name alone in its group gets that one character, and the others get a second one. Nothing is
 * stored between calls, so a result depends only on the list passed in and can change when that
 * list does.
 */
#include "core/seals/seal_assignment.h"

#include <algorithm>
#include <set>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/text/unicode.h"

namespace vesk::seal_assignment {
namespace {

constexpr const char* kNoMonogram = "\u00B7";

// May name positions outside the list, such as -1 for the first item; pigments skips those.
std::vector<int> adjacent(int index) { return {index - 1, index + 1}; }

// Moves through the eight pigments in a circle: from 6 with 6 and 7 taken it ends at 0. If all
// eight are taken, eight steps lead back to the start, so the hashed colour is used after all.
SealPigment stepPastTaken(SealPigment start, const std::set<SealPigment>& taken) {
    int raw = seal_pigment::rawValue(start);
    for (int step = 0; step < 8 && taken.contains(static_cast<SealPigment>(raw)); ++step) raw = (raw + 1) % 8;
    return static_cast<SealPigment>(raw);
}

bool isLetterOrNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The grapheme clusters of a name that are letters or numbers, in order.
std::vector<std::string> monogramCharacters(const std::string& name) {
    std::vector<std::string> out;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // An empty list makes the name fall back to the dot, as if it had no letters.
    if (U_FAILURE(status)) return out;
    clusters->setText(text);
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        // Only the first code point decides, but the whole cluster is kept, so an "e" followed by
        // a combining accent stays together.
        if (!isLetterOrNumber(text.char32At(start))) continue;
        std::string cluster;
        text.tempSubStringBetween(start, end).toUTF8String(cluster);
        out.push_back(std::move(cluster));
    }
    return out;
}

// The root locale keeps the result independent of the user's language. Upper case can be longer
// than its source: "ß" becomes "SS".
std::string uppercased(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Falls back to the text as given if ICU reports an error.
std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    std::string out;
    nfc->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    return U_FAILURE(status) ? text : out;
}

std::string alone(const std::vector<std::string>& characters) {
    return characters.empty() ? kNoMonogram : uppercased(characters.front());
}

// Monograms within a group of names sharing their first character (in sorted order).
void assignGroup(const std::vector<std::string>& group, std::map<std::string, std::string>& out) {
    // Holds lower-case forms, so monograms that differ only in case count as equal.
    std::set<std::string> taken;
    for (const auto& name : group) {
        auto characters = monogramCharacters(name);
        if (characters.empty()) {
            out[name] = kNoMonogram;
            continue;
        }
        const std::string& first = characters.front();
        std::optional<std::string> chosen;
        // Takes the earliest later character that is still free. For Sa, Safari and Salt, in that
        // order, this gives Sa, Sf and Sl.
        for (std::size_t i = 1; i < characters.size() && !chosen; ++i) {
            std::string candidate = first + unicode::lowercased(characters[i]);
            if (!taken.contains(unicode::lowercased(candidate))) chosen = candidate;
        }
        // Reached when no later character is free. "A" and "A!" have no second letter and become
        // A2 and A3; the loop ends because taken is finite.
        for (int n = 2; !chosen; ++n) {
            std::string candidate = first + std::to_string(n);
            if (!taken.contains(unicode::lowercased(candidate))) chosen = candidate;
        }
        taken.insert(unicode::lowercased(*chosen));
        out[name] = *chosen;
    }
}

}  // namespace

std::vector<SealPigment> pigments(const std::vector<Item>& items, const Neighbours& neighbours) {
    const int count = static_cast<int>(items.size());
    std::vector<std::optional<SealPigment>> result;
    result.reserve(items.size());
    // Explicit choices go in before any colour is worked out, so an item also avoids the choice of
    // a neighbour further down the list.
    for (const auto& item : items) result.push_back(item.chosen);
    for (int i = 0; i < count; ++i) {
        if (result[i]) continue;
        std::set<SealPigment> taken;
        for (int j : neighbours ? neighbours(i) : adjacent(i)) {
            // Neighbours without a colour yet are ignored; they will avoid this item when their
            // own turn comes.
            if (j >= 0 && j < count && result[j]) taken.insert(*result[j]);
        }
        // Starting from a hash of the key keeps an item's colour the same wherever it stands,
        // unless a neighbour holds it.
        result[i] = stepPastTaken(seal_pigment::hashed(items[i].key), taken);
    }
    std::vector<SealPigment> out;
    out.reserve(result.size());
    for (const auto& each : result) out.push_back(*each);
    return out;
}

std::map<std::string, std::string> monograms(const std::vector<std::string>& names) {
    // Canonically equivalent names count as one; the composed forms sort by scalar value.
    std::map<std::string, std::vector<std::string>> spellings;
    // Maps each composed form to the spellings it came from, which the last loop needs to answer
    // under the names as given.
    for (const auto& name : names) spellings[composed(name)].push_back(name);

    std::map<std::string, std::vector<std::string>> groups;
    // The map yields names in sorted order, so who gets the first pick in a group does not depend
    // on the input order.
    for (const auto& [name, _] : spellings) {
        auto characters = monogramCharacters(name);
        // Names without a letter or digit share the empty key, and each of them ends up with the
        // dot.
        groups[characters.empty() ? "" : unicode::lowercased(characters.front())].push_back(name);
    }
    std::map<std::string, std::string> byComposed;
    for (const auto& [_, group] : groups) {
        if (group.size() == 1) {
            byComposed[group.front()] = alone(monogramCharacters(group.front()));
        } else {
            assignGroup(group, byComposed);
        }
    }
    std::map<std::string, std::string> out;
    for (const auto& [name, written] : spellings) {
        for (const auto& each : written) out[each] = byComposed[name];
    }
    return out;
}

// Works out the whole set and picks one entry, so the result agrees with monograms for the same
// names. It does no harm if others already contains the name.
std::string monogram(const std::string& name, const std::vector<std::string>& others) {
    auto all = others;
    all.push_back(name);
    auto found = monograms(all);
    if (auto it = found.find(name); it != found.end()) return it->second;
    return alone(monogramCharacters(name));
}

}  // namespace vesk::seal_assignment

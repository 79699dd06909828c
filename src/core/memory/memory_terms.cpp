/*
 * Splits UTF-8 text into search words in one pass: letters and digits collect in `word`, and
 * anything else ends it through `finish`, which tests it and starts afresh.
 */
#include "core/memory/memory_terms.h"

#include <algorithm>
#include <set>

#include <glib.h>

namespace vesk::memory_terms {
namespace {

const std::set<std::string, std::less<>> kStopWords = {
    "the", "and", "for", "with", "that", "this", "from", "about", "into", "was", "were", "have", "had",
    "has", "you", "your", "read", "saw", "page", "site", "last", "one", "all", "its", "are", "but",
    "not", "there", "which", "what", "when", "where", "some", "something", "night", "week", "yesterday", "today"};

}  // namespace

std::vector<std::string> terms(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    long letters = 0;
    auto finish = [&] {
        // `letters` counts characters, not bytes, so a two-letter word of four bytes is still too
        // short.
        if (letters > 2 && !kStopWords.contains(word) && std::find(out.begin(), out.end(), word) == out.end()) {
            out.push_back(word);
        }
        word.clear();
        letters = 0;
    };
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        // Malformed or cut-off UTF-8 ends the word and is skipped one byte at a time.
        gunichar c = g_utf8_get_char_validated(at, end - at);
        const char* next = (c == gunichar(-1) || c == gunichar(-2)) ? at + 1 : g_utf8_next_char(at);
        if (c != gunichar(-1) && c != gunichar(-2) && g_unichar_isalnum(c)) {
            word.append(at, next - at);
            ++letters;
        } else {
            finish();
        }
        at = next;
    }
    // Text that ends in a word has no separator after it.
    finish();
    return out;
}

}  // namespace vesk::memory_terms

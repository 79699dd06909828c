/*
 * Finds the words of a text worth checking, holds the Enchant dictionaries in use and picks the
 * languages to load. Text is cut into tokens at white space, tokens that look like code are
 * dropped whole, and the words in the rest are looked up. A word is right as soon as one
 * dictionary accepts it. Positions are byte offsets into the text passed in, and changes to the
 * dictionaries or their words are announced through `changed_`.
 */
#include "core/spelling/spell_checker.h"

#include <algorithm>
#include <set>

#include <enchant.h>
#include <glib.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/files/preferences.h"

namespace vesk {
namespace {

constexpr std::size_t kSuggestions = 6;

bool isApostrophe(gunichar c) { return c == '\'' || c == 0x2019; }

// A token that reads as an address, a path, a number or code rather than prose.
bool looksLikeCode(std::string_view token) {
    gunichar previous = 0;
    // Decodes without checking, so the token must be valid UTF-8; `words` validates the whole text
    // before any token gets here.
    for (const char* at = token.data(); at < token.data() + token.size(); at = g_utf8_next_char(at)) {
        gunichar c = g_utf8_get_char(at);
        // One digit drops the whole token, so neither "3rd" nor "v2" is checked.
        if (g_unichar_isdigit(c)) return true;
        if (c < 0x80 && std::string_view("@/\\_=#<>{}[]|~`$%^&*+").find(static_cast<char>(c)) != std::string_view::npos)
            return true;
        const char* next = g_utf8_next_char(at);
        bool letterAfter = next < token.data() + token.size() && g_unichar_isalpha(g_utf8_get_char(next));
        // The mark must stand between two letters: "example.com" reads as code, while "end." and
        // ".net" do not.
        if ((c == '.' || c == ':') && g_unichar_isalpha(previous) && letterAfter) return true;
        previous = c;
    }
    return false;
}

// Whether a capital follows the first letter: "NASA", "getValue".
bool hasInnerCapital(std::string_view word) {
    const char* first = word.data();
    for (const char* at = g_utf8_next_char(first); at < word.data() + word.size(); at = g_utf8_next_char(at)) {
        if (g_unichar_isupper(g_utf8_get_char(at))) return true;
    }
    return false;
}

// The words of the token at bytes [begin, end) of the text.
void tokenWords(std::string_view text, std::size_t begin, std::size_t end, std::vector<WordRange>& found) {
    std::string_view token = text.substr(begin, end - begin);
    if (looksLikeCode(token)) return;
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t start = kNone;
    std::size_t lastLetterEnd = 0;
    auto finish = [&] {
        if (start == kNone) return;
        // The word ends after its last letter or mark, not where the scan stands, so a closing
        // apostrophe falls away: "dogs'" gives "dogs", while "don't" stays whole.
        std::string_view word = text.substr(start, lastLetterEnd - start);
        // Single letters and words such as "NASA" are left out here and so are never reported.
        if (g_utf8_strlen(word.data(), static_cast<gssize>(word.size())) > 1 && !hasInnerCapital(word)) {
            found.push_back({start, lastLetterEnd});
        }
        // Clearing the start makes a further call do nothing until another word begins.
        start = kNone;
    };
    for (const char* at = token.data(); at < token.data() + token.size(); at = g_utf8_next_char(at)) {
        gunichar c = g_utf8_get_char(at);
        std::size_t offset = begin + static_cast<std::size_t>(at - token.data());
        std::size_t after = begin + static_cast<std::size_t>(g_utf8_next_char(at) - token.data());
        bool inWord = start != kNone;
        // A combining mark continues a word but cannot begin one.
        if (g_unichar_isalpha(c) || (inWord && g_unichar_ismark(c))) {
            if (!inWord) start = offset;
            lastLetterEnd = after;
        } else if (!(inWord && isApostrophe(c))) {
            finish();
        }
    }
    finish();
}

}  // namespace

SpellChecker& SpellChecker::shared() {
    static SpellChecker instance;
    return instance;
}

SpellChecker::SpellChecker() : broker_(enchant_broker_init()) {}

SpellChecker::~SpellChecker() {
    // Dictionaries come from the broker and must be given back before it is freed.
    for (auto& [code, dictionary] : dictionaries_) enchant_broker_free_dict(broker_, dictionary);
    enchant_broker_free(broker_);
}

std::vector<std::string> SpellChecker::installed() const {
    std::set<std::string> codes;
    // The callback captures nothing, so that it converts to a C function pointer; the set reaches
    // it through the data argument. The set also sorts the tags and drops repeats.
    enchant_broker_list_dicts(
        broker_,
        [](const char* tag, const char*, const char*, const char*, void* data) {
            static_cast<std::set<std::string>*>(data)->insert(tag);
        },
        &codes);
    return {codes.begin(), codes.end()};
}

void SpellChecker::use(const std::vector<std::string>& codes) {
    // Compares with the codes that did load, in order. The same languages in another order load
    // again, as the first one is where `add` writes.
    if (codes == languages()) return;
    for (auto& [code, dictionary] : dictionaries_) enchant_broker_free_dict(broker_, dictionary);
    dictionaries_.clear();
    for (const auto& code : codes) {
        if (enchant_broker_dict_exists(broker_, code.c_str()) != 1) continue;
        // Only dictionaries that opened are kept, so the other methods can use each entry without
        // a null test.
        if (EnchantDict* dictionary = enchant_broker_request_dict(broker_, code.c_str()))
            dictionaries_.emplace_back(code, dictionary);
    }
    changed_.emit();
}

std::vector<std::string> SpellChecker::languages() const {
    std::vector<std::string> codes;
    for (const auto& entry : dictionaries_) codes.push_back(entry.first);
    return codes;
}

bool SpellChecker::check(std::string_view word) const {
    // With nothing loaded every word passes, so no text is marked.
    if (dictionaries_.empty()) return true;
    auto length = static_cast<ssize_t>(word.size());
    // Enchant gives 0 for a known word, a positive number for an unknown one and a negative one on
    // failure. A failing dictionary thus accepts nothing and leaves the word to the others.
    return std::any_of(dictionaries_.begin(), dictionaries_.end(),
                       [&](const auto& entry) { return enchant_dict_check(entry.second, word.data(), length) == 0; });
}

std::vector<std::string> SpellChecker::suggestions(std::string_view word) const {
    std::vector<std::string> found;
    for (const auto& [code, dictionary] : dictionaries_) {
        std::size_t count = 0;
        char** list = enchant_dict_suggest(dictionary, word.data(), static_cast<ssize_t>(word.size()), &count);
        // The limit is shared: the first dictionary's suggestions come first and may fill all six
        // places. Repeats from later ones are skipped.
        for (std::size_t i = 0; i < count && found.size() < kSuggestions; ++i) {
            if (std::find(found.begin(), found.end(), list[i]) == found.end()) found.emplace_back(list[i]);
        }
        if (list) enchant_dict_free_string_list(dictionary, list);
    }
    return found;
}

void SpellChecker::add(std::string_view word) {
    if (dictionaries_.empty() || word.empty()) return;
    // Writing to the first dictionary is enough, because `check` needs only one to accept the
    // word.
    enchant_dict_add(dictionaries_.front().second, word.data(), static_cast<ssize_t>(word.size()));
    changed_.emit();
}

void SpellChecker::ignore(std::string_view word) {
    if (dictionaries_.empty() || word.empty()) return;
    // Session words are held in memory and not saved, unlike those given to `add`.
    for (auto& entry : dictionaries_)
        enchant_dict_add_to_session(entry.second, word.data(), static_cast<ssize_t>(word.size()));
    changed_.emit();
}

std::vector<WordRange> SpellChecker::misspellings(std::string_view text) const {
    std::vector<WordRange> found;
    if (dictionaries_.empty()) return found;
    for (const auto& word : spelling::words(text)) {
        if (!check(text.substr(word.begin, word.end - word.begin))) found.push_back(word);
    }
    return found;
}

namespace spelling {

std::vector<WordRange> words(std::string_view text) {
    std::vector<WordRange> found;
    // GLib's decoding below relies on valid UTF-8, so a single bad byte means no words for the
    // whole text.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return found;
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t start = kNone;
    for (std::size_t at = 0; at <= text.size();) {
        // The end of the text counts as white space, which closes the last token. The size is
        // tested first, so nothing is read past the end.
        bool space = at == text.size() || g_unichar_isspace(g_utf8_get_char(text.data() + at));
        if (space && start != kNone) {
            tokenWords(text, start, at, found);
            start = kNone;
        } else if (!space && start == kNone) {
            start = at;
        }
        if (at == text.size()) break;
        at = static_cast<std::size_t>(g_utf8_next_char(text.data() + at) - text.data());
    }
    return found;
}

std::vector<std::string> localeLanguages(const std::vector<std::string>& installed,
                                         const std::vector<std::string>& names) {
    std::vector<std::string> found;
    // A code without "_" is its own language, as `substr` then takes all of it.
    auto languageOf = [](const std::string& code) { return code.substr(0, code.find('_')); };
    for (std::string name : names) {
        // "de_AT.UTF-8@euro" reads as "de_AT".
        name = name.substr(0, name.find_first_of(".@"));
        // "C" and "POSIX" are locales that name no language.
        if (name.empty() || name == "C" || name == "POSIX") continue;
        auto has = [&](const std::vector<std::string>& list, auto test) {
            return std::any_of(list.begin(), list.end(), test);
        };
        if (has(found, [&](const std::string& code) { return code == name; })) continue;
        if (has(installed, [&](const std::string& code) { return code == name; })) {
            found.push_back(name);
            continue;
        }
        // A bare language takes its first dictionary, unless one of it is in already.
        if (name.find('_') != std::string::npos) continue;
        if (has(found, [&](const std::string& code) { return languageOf(code) == name; })) continue;
        // With "de_CH" and "de_DE" installed, the name "de_AT" is passed over and a "de" after it
        // takes "de_CH", the first in `installed`.
        auto other = std::find_if(installed.begin(), installed.end(),
                                  [&](const std::string& code) { return languageOf(code) == name; });
        if (other != installed.end()) found.push_back(*other);
    }
    return found;
}

std::vector<std::string> chosen(const Preferences& preferences, const std::vector<std::string>& installed) {
    // Only a missing key falls back to the system's languages; a stored empty list gives no codes.
    if (!preferences.contains(kLanguagesKey)) {
        std::vector<std::string> names;
        // GLib owns this null-terminated list, so the names are copied and nothing is freed.
        for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
        return localeLanguages(installed, names);
    }
    std::vector<std::string> codes;
    for (const auto& code : preferences.get<std::vector<std::string>>(kLanguagesKey, {})) {
        // A stored code whose dictionary is not installed is skipped, and the stored order is kept
        // for the rest.
        bool known = std::find(installed.begin(), installed.end(), code) != installed.end();
        if (known && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
}

std::string languageName(const std::string& code) {
    icu::UnicodeString name;
    icu::Locale(code.c_str()).getDisplayName(icu::Locale::getEnglish(), name);
    std::string text;
    name.toUTF8String(text);
    // Falls back to the code, so there is something to show when ICU gives an empty name.
    return text.empty() ? code : text;
}

}  // namespace spelling
}  // namespace vesk

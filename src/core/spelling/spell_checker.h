#pragma once
// Spelling through Enchant and the installed dictionaries (Debian's hunspell-* packages): which
// dictionaries there are, the languages chosen, and the words of a text to underline. The page's
// engine checks with the same dictionaries and personal word lists.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sigc++/signal.h>

typedef struct str_enchant_broker EnchantBroker;
typedef struct str_enchant_dict EnchantDict;

namespace vesk {

class Preferences;

// Bytes [begin, end) of a text.
struct WordRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const WordRange&) const = default;
};

// Main thread only.
class SpellChecker {
public:
    // The application's checker; it checks nothing until it is given languages.
    static SpellChecker& shared();
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The installed dictionaries' codes ("en_US"), sorted, each once.
    std::vector<std::string> installed() const;
    // Checks with these dictionaries from now on; codes of no installed dictionary are left out.
    void use(const std::vector<std::string>& codes);
    // The codes in use, in the order given.
    std::vector<std::string> languages() const;
    // The languages or the words known changed: what was underlined may differ.
    sigc::signal<void()>& changed() { return changed_; }

    // Whether a dictionary in use knows the word; true when none is in use.
    bool check(std::string_view word) const;
    // At most six, the first language's first.
    std::vector<std::string> suggestions(std::string_view word) const;
    // Adds the word to the personal word list of the first language in use.
    void add(std::string_view word);
    // Accepts the word until Vesk quits.
    void ignore(std::string_view word);

    // The words of `text` no dictionary in use knows.
    std::vector<WordRange> misspellings(std::string_view text) const;

private:
    EnchantBroker* broker_ = nullptr;
    std::vector<std::pair<std::string, EnchantDict*>> dictionaries_;
    sigc::signal<void()> changed_;
};

namespace spelling {

// The chosen dictionaries' codes, a list of texts; missing means the locale's languages.
inline constexpr const char* kLanguagesKey = "VeskSpellingLanguages";
inline constexpr const char* kNoDictionary =
    "To check spelling, install the package \u201Chunspell-en-us\u201D or the hunspell dictionary of your language.";

// The words of a text worth checking: runs of letters, with apostrophes inside, split at hyphens.
// Left out: single letters, words with a capital after the first letter (acronyms, names in code)
// and whole tokens that look like addresses, paths or code (a digit, "@", "/", "_", "."
// between letters and the like).
std::vector<WordRange> words(std::string_view text);

// The locale's languages (as `g_get_language_names` lists them: "de_AT.UTF-8", "de_AT", "de", "C")
// among the installed codes: the exact code, else the first dictionary of the language; each once.
std::vector<std::string> localeLanguages(const std::vector<std::string>& installed,
                                         const std::vector<std::string>& names);
// The preference's languages when it is set, else the locale's; only installed ones.
std::vector<std::string> chosen(const Preferences& preferences, const std::vector<std::string>& installed);
// "English (United States)" for "en_US".
std::string languageName(const std::string& code);

}  // namespace spelling
}  // namespace vesk

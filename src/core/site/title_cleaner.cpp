/*
 * Strips a site's own name and GitHub's decorations from a page title. White space is collapsed
 * first, so separators written with single blanks match any spacing. A GitHub title goes through
 * its own rules and is returned if they remove something; other titles are split at the last
 * separator, then at the first, and an outer piece that names the host is dropped. Whether it does
 * is judged from an alias table and the labels of the host.
 */
#include "core/site/title_cleaner.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/site/address.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// The blanks belong to the separators, so the hyphen in "e-mail" does not split a title.
constexpr std::array<std::string_view, 8> kSeparators = {
    " \u00B7 ", " | ", " \u2013 ", " \u2014 ", " - ", " \u2022 ", " :: ", " \u00BB ",
};

// Hosts of well-known sites and the names their titles use, in lower case.
const std::map<std::string, std::vector<std::string>, std::less<>>& aliases() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"mail.google.com", {"gmail"}},
        {"docs.google.com", {"google docs", "google sheets", "google slides", "google forms"}},
        {"drive.google.com", {"google drive"}},
        {"news.ycombinator.com", {"hacker news"}},
        {"x.com", {"x", "twitter"}},
        {"twitter.com", {"twitter", "x"}},
        {"developer.apple.com", {"apple developer documentation", "apple developer"}},
        {"chatgpt.com", {"chatgpt"}},
        {"claude.ai", {"claude"}},
    };
    return table;
}

// Labels dropped when they stand just before the last one, so that "example.co.uk" comes down to
// "example".
constexpr std::array<std::string_view, 6> kSecondLevelLabels = {"co", "com", "org", "net", "ac", "gov"};
// Words too general to name a site from inside a longer piece: "Latest News" does not name
// "news.example.com". A piece that is only "News" still does, as the whole piece is compared
// before this list is used.
constexpr std::array<std::string_view, 12> kStopWords = {
    "www", "m", "en", "app", "the", "and", "of", "blog", "docs", "help", "support", "news",
};

template <class List>
bool contains(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Gives at least one part, and keeps empty ones: "a.b." becomes "a", "b" and "". The separator
// must not be empty, or the search would never move on.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

UChar32 codePointAt(std::string_view text, std::size_t& at) {
    UChar32 c;
    auto offset = static_cast<int32_t>(at);
    // Moves the offset past one character and sets a negative value for ill-formed bytes, so
    // callers test the sign before using it.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    at = static_cast<std::size_t>(offset);
    return c;
}

// The pieces between white space, joined by single blanks.
std::string collapseWhiteSpace(std::string_view text) {
    std::string out;
    bool pendingBlank = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t start = at;
        UChar32 c = codePointAt(text, at);
        if (c >= 0 && unicode::isWhiteSpace(static_cast<char32_t>(c))) {
            // A blank is only noted here and written before the next visible character, so none is
            // left at either end.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        out.append(text.substr(start, at - start));
    }
    return out;
}

// The runs of letters and digits; a character counts by its first code point.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> found;
    std::string current;
    while (!text.empty()) {
        std::string_view character = graphemes::prefix(text, 1);
        std::size_t at = 0;
        UChar32 c = codePointAt(character, at);
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
            // Adds the whole character, so a letter followed by combining marks stays in one
            // piece.
            current.append(character);
        } else if (!current.empty()) {
            found.push_back(std::move(current));
            // A moved-from string has no promised content, so it is emptied before the next word.
            current.clear();
        }
        text.remove_prefix(character.size());
    }
    if (!current.empty()) found.push_back(std::move(current));
    return found;
}

struct Split {
    std::string_view left;
    std::string_view right;
};

// Splits at the occurrence of any separator that `better` prefers; ties go to the earlier separator.
template <class Find, class Better>
std::optional<Split> splitAtSeparator(std::string_view text, Find find, Better better) {
    std::optional<std::size_t> chosenAt;
    std::size_t chosenLength = 0;
    for (std::string_view separator : kSeparators) {
        std::size_t at = find(text, separator);
        if (at == std::string_view::npos) continue;
        if (!chosenAt || better(at, *chosenAt)) {
            chosenAt = at;
            chosenLength = separator.size();
        }
    }
    if (!chosenAt) return std::nullopt;
    // Both pieces are views into `text` and hold only as long as it is unchanged.
    return Split{trimBlanks(text.substr(0, *chosenAt)), trimBlanks(text.substr(*chosenAt + chosenLength))};
}

bool isGitHub(std::string_view host) { return host == "github.com" || host.ends_with(".github.com"); }

bool startsWithMarker(std::string_view part) { return part.starts_with("Issue #") || part.starts_with("Pull Request #"); }

}  // namespace

std::string TitleCleaner::clean(std::string_view title, std::optional<std::string_view> url) {
    std::string text = collapseWhiteSpace(title);
    if (text.empty() || !url) return text;
    auto address = parseAddress(*url);
    if (!address || !address->host || address->host->empty()) return text;
    std::string host = unicode::lowercased(*address->host);
    if (isLocal(host)) return text;
    if (isGitHub(host))
        if (auto cleaned = cleanGitHub(text)) return *cleaned;

    // Picks the last separator of any kind, so "A - B | Example" is split before "Example".
    auto trailing = splitAtSeparator(
        text, [](std::string_view t, std::string_view s) { return t.rfind(s); },
        [](std::size_t at, std::size_t chosen) { return at > chosen; });
    // At least two characters must remain: on example.com "Prices | Example" becomes "Prices", but
    // "A | Example" stays whole.
    if (trailing && isSiteName(trailing->right, host) && graphemes::count(trailing->left) >= 2)
        text = std::string(trailing->left);

    // Works on the title as already shortened, so "Example | Prices | Example" loses both ends.
    auto leading = splitAtSeparator(
        text, [](std::string_view t, std::string_view s) { return t.find(s); },
        [](std::size_t at, std::size_t chosen) { return at < chosen; });
    if (leading && isSiteName(leading->left, host) && graphemes::count(leading->right) >= 2)
        text = std::string(leading->right);
    return text;
}

std::optional<std::string> TitleCleaner::cleanGitHub(std::string_view title) {
    std::string_view text = title;
    if (text.starts_with("GitHub - ")) text.remove_prefix(9);
    // The length is computed because the middle dot takes two bytes in UTF-8.
    if (text.ends_with(" \u00B7 GitHub")) text.remove_suffix(std::string_view(" \u00B7 GitHub").size());

    constexpr std::string_view dot = " \u00B7 ";
    auto parts = split(text, dot);
    std::optional<std::string> marker;
    // The first piece is taken as the subject and never tested as a marker, and a title of two
    // pieces has none.
    if (parts.size() > 2) {
        if (startsWithMarker(parts[1])) {
            marker = parts[1];
        } else {
            for (std::size_t i = 2; i < parts.size() && !marker; ++i)
                if (startsWithMarker(parts[i])) marker = parts[i];
        }
    }
    if (!marker) {
        // Nothing removed means nothing returned, which sends `clean` on to the general rules.
        if (text == title) return std::nullopt;
        return std::string(text);
    }
    // Keeps what comes before the marker: "Fix crash · Issue #12 · ann/tool" becomes "Fix crash".
    std::size_t kept = static_cast<std::size_t>(std::find(parts.begin(), parts.end(), *marker) - parts.begin());
    std::string subject = text::join(std::span(parts).first(kept), dot);
    if (marker->starts_with("Pull Request")) {
        // Cuts the author only when a single word follows the last " by ": "Fix crash by ann"
        // becomes "Fix crash", while "Sort by last name" stays.
        std::size_t by = subject.rfind(" by ");
        if (by != std::string::npos && subject.find(' ', by + 4) == std::string::npos) subject.resize(by);
    }
    if (subject.empty()) return std::nullopt;
    return subject;
}

bool TitleCleaner::isSiteName(std::string_view part, std::string_view host) {
    std::string name = unicode::lowercased(part);
    if (host.starts_with("www.")) host.remove_prefix(4);
    auto alias = aliases().find(host);
    if (alias != aliases().end() && contains(alias->second, name)) return true;

    std::vector<std::string> labels;
    for (auto& label : split(host, "."))
        if (!label.empty()) labels.push_back(std::move(label));
    // Drops the ending, then a second-level label: "docs.example.co.uk" leaves "docs" and
    // "example". The size tests keep a lone label such as "intranet".
    if (labels.size() > 1) labels.pop_back();
    if (labels.size() > 1 && contains(kSecondLevelLabels, labels.back())) labels.pop_back();

    auto found = words(name);
    // A piece without letters or digits names nothing, and one of more than five words is taken as
    // part of the subject.
    if (found.empty() || found.size() > 5) return false;
    // Joining without blanks lets "My Shop" match the label "myshop", and "Shop Example" match all
    // of "shop.example.com".
    std::string together = text::join(found, "");
    if (contains(labels, together) || together == text::join(labels, "")) return true;
    // Otherwise one telling word is enough: "Example Help Centre" names "example.com" through
    // "example".
    return std::any_of(found.begin(), found.end(), [&](const std::string& word) {
        return graphemes::count(word) >= 3 && !contains(kStopWords, word) && contains(labels, word);
    });
}

bool TitleCleaner::isLocal(std::string_view host) {
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local")) return true;
    // Digits and dots alone count as a numeric address, with no check of its form or range. The
    // test for empty is needed because `all_of` holds for an empty text.
    if (!host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return true;
    return host.find(':') != std::string_view::npos;
}

}  // namespace vesk

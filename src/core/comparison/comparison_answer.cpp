/*
 * Turns an agent's reply into a table whose values trace back to page text, and marks what changed
 * between two such tables. validate extracts the JSON and passes each row to readRow, which puts
 * each cell through locate and then supports. The summary is checked last, because its numbers are
 * tested against the rows already accepted. Matching runs on normalized text, and index maps lead
 * from there back to the page's own spelling. diff works on finished rows and never looks at page
 * text.
 */
#include "core/comparison/comparison_answer.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <set>

#include <glib.h>

#include "core/grouping/tab_clustering.h"
#include "core/intelligence/number_tokens.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk::tab_comparison {
namespace {

// Label and value limits count graphemes, the other text limits count words. Overlong labels,
// values and subjects are cut, but an overlong summary is dropped whole.
constexpr std::size_t kLabelLimit = 32;
constexpr std::size_t kValueLimit = 80;
constexpr std::size_t kRowLimit = 10;
constexpr std::size_t kSubjectWords = 4;
constexpr std::size_t kSummaryWords = 22;

std::string oneLine(std::string_view text) { return unicode::collapsedWhiteSpace(text); }

std::string cut(std::string_view text, std::size_t limit) { return std::string(graphemes::prefix(text, limit)); }

const Json& arrayOf(const Json& object, std::string_view key) { return json::array(object, key); }

// Returns 0 for empty input and for invalid or incomplete UTF-8, the cases GLib reports as -1 and
// -2. normalized then treats the character as neither white space nor punctuation to replace.
char32_t firstCodePoint(std::string_view character) {
    if (character.empty()) return 0;
    gunichar c = g_utf8_get_char_validated(character.data(), static_cast<gssize>(character.size()));
    return c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) ? 0 : static_cast<char32_t>(c);
}

// An empty result means the character has no plain form and is lowercased instead.
std::string_view plainForm(char32_t c) {
    switch (c) {
        case U'\u2018': case U'\u2019': case U'\u2032': return "'";
        case U'\u201C': case U'\u201D': case U'\u2033': return "\"";
        case U'\u2012': case U'\u2013': case U'\u2014': return "-";
        default: return {};
    }
}

std::string lowerCharacter(std::string_view character) {
    if (character.size() == 1) return std::string(1, static_cast<char>(g_ascii_tolower(character[0])));
    std::string lower = unicode::lowercased(character);
    // Some characters lowercase to more than one grapheme; those stay as they were.
    return graphemes::count(lower) == 1 ? lower : std::string(character);
}

// The page text's visible section and its structured-data section.
std::pair<std::string_view, std::string_view> sections(std::string_view page) {
    // For "Structured data:\nprice: 5\nText:\nCosts 5" the visible part is "Costs 5" and the
    // structured part "\nprice: 5". A page without this heading is visible text throughout.
    constexpr std::string_view kHead = "Structured data:";
    if (!page.starts_with(kHead)) return {page, {}};
    std::size_t marker = page.find("\nText:\n");
    std::size_t length = 7;
    if (marker == std::string_view::npos) {
        // Accepts a marker with no line break after it, hence a length of 6 instead of 7.
        marker = page.find("\nText:");
        length = 6;
    }
    if (marker == std::string_view::npos) return {page, {}};
    return {page.substr(marker + length), page.substr(kHead.size(), marker - kHead.size())};
}

std::optional<std::string> findInLines(const Normalized& quote, std::string_view section) {
    for (std::string_view line : text::split(section, "\n")) {
        if (line.empty()) continue;
        Normalized form = normalized(line);
        // Piece starts plus the end of the text are the places where a match may begin or end.
        // This keeps a quoted "e" from matching the first byte of an "e" followed by a combining
        // accent.
        std::vector<std::size_t> formBounds = form.starts;
        formBounds.push_back(form.text.size());
        // Moves on by one byte after a rejected match, so a later occurrence in the same line can
        // still count.
        for (std::size_t at = form.text.find(quote.text); at != std::string::npos; at = form.text.find(quote.text, at + 1)) {
            auto first = std::find(formBounds.begin(), formBounds.end(), at);
            auto past = std::find(formBounds.begin(), formBounds.end(), at + quote.text.size());
            if (first == formBounds.end() || past == formBounds.end() || past == first) continue;
            auto lineBounds = graphemes::boundaries(line);
            // Goes from bytes of the normalized text to pieces, and from pieces to characters of
            // the line. For the line "  Cost  $5" and the quote "cost $5", the match covers
            // characters 2 to 9 and gives "Cost  $5", with the page's capital and double space.
            std::size_t from = form.map[static_cast<std::size_t>(first - formBounds.begin())];
            std::size_t through = form.map[static_cast<std::size_t>(past - formBounds.begin()) - 1];
            std::string_view words = line.substr(lineBounds[from], lineBounds[through + 1] - lineBounds[from]);
            while (!words.empty() && (words.front() == ' ' || words.front() == '\t')) words.remove_prefix(1);
            while (!words.empty() && (words.back() == ' ' || words.back() == '\t')) words.remove_suffix(1);
            return std::string(words);
        }
    }
    return std::nullopt;
}

bool isNotStated(std::string_view value) { return unicode::lowercased(value) == "not stated"; }

Comparison::Cell emptyCell(const std::string& ref) { return {.tab = ref}; }

std::optional<Comparison::Row> readRow(const Json& element, const std::vector<SentTab>& tabs, std::set<std::string>& seen) {
    if (!element.is_object() || !json::member(element, "label") || !element["label"].is_string()) return std::nullopt;
    std::string label = cut(oneLine(element["label"].get_ref<const std::string&>()), kLabelLimit);
    // The label is claimed here, without regard to case, before the cells are read. It stays
    // claimed even if the row is dropped below.
    if (label.empty() || !seen.insert(unicode::lowercased(label)).second) return std::nullopt;

    std::map<std::string, Comparison::Cell> taken;
    for (const Json& raw : arrayOf(element, "cells")) {
        if (!raw.is_object()) continue;
        std::string ref = json::string(raw, "tab");
        auto sent = std::find_if(tabs.begin(), tabs.end(), [&](const SentTab& tab) { return tab.ref == ref; });
        // Cells for unknown tabs are skipped, and the first cell for a tab wins.
        if (ref.empty() || sent == tabs.end() || taken.contains(ref)) continue;
        std::string value = cut(oneLine(json::string(raw, "value")), kValueLimit);
        std::string quote = oneLine(json::string(raw, "quote"));
        // The cell starts without a value and gets one only after the quote is found and backs it.
        // A failed cell is still stored, so a second one for the same tab can't replace it.
        Comparison::Cell cell = emptyCell(ref);
        if (!value.empty() && !quote.empty() && !isNotStated(value)) {
            auto found = locate(quote, sent->text);
            if (found && supports(value, found->text)) {
                cell.value = value;
                // Stores the page's wording, not the agent's copy of it.
                cell.quote = found->text;
                cell.structured = found->structured;
            }
        }
        taken.emplace(ref, std::move(cell));
    }

    Comparison::Row row{.label = label};
    int stated = 0;
    // Walking the sent tabs, not the agent's cells, gives every row the same columns in the same
    // order and fills gaps with empty cells.
    for (const auto& tab : tabs) {
        auto found = taken.find(tab.ref);
        row.cells.push_back(found == taken.end() ? emptyCell(tab.ref) : found->second);
        if (row.cells.back().value) ++stated;
    }
    // A row needs values from two tabs to compare anything.
    if (stated < 2) return std::nullopt;
    return row;
}

// Numbers may come from the accepted values or from the names of the compared pages ("Pixel 8").
std::optional<std::string> readSummary(const Json& object, const std::vector<Comparison::Row>& rows,
                                       const std::vector<SentTab>& tabs) {
    const Json* raw = json::member(object, "summary");
    if (!raw || !raw->is_string()) return std::nullopt;
    std::string summary = oneLine(raw->get_ref<const std::string&>());
    auto words = text::words(summary);
    if (words.empty() || words.size() > kSummaryWords) return std::nullopt;
    // Joined with spaces so that neighbouring values such as "8" and "12" don't run together into
    // "812".
    std::string values;
    for (const auto& row : rows)
        for (const auto& cell : row.cells)
            if (cell.value) (values += values.empty() ? "" : " ") += *cell.value;
    for (const auto& tab : tabs) (values += values.empty() ? "" : " ") += tab.title;
    auto known = NumberTokens::tokens(values);
    // One unknown number drops the whole summary. With a page titled "Pixel 8" the sentence may
    // say 8, but a difference the agent worked out itself fails unless that number also stands in
    // a value or title.
    for (const auto& token : NumberTokens::tokens(summary))
        if (!known.contains(token)) return std::nullopt;
    return summary;
}

std::string folded(std::string_view value) { return unicode::lowercased(oneLine(value)); }

}  // namespace

Normalized normalized(std::string_view text) {
    Normalized out;
    auto bounds = graphemes::boundaries(text);
    // Starting as if after a space drops leading white space.
    bool afterSpace = true;
    // The index i counts graphemes, and bounds holds one more entry than there are characters.
    // findInLines relies on this when it uses map with its own boundaries of the same line.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string_view character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        char32_t first = firstCodePoint(character);
        if (first != 0 && unicode::isWhiteSpace(first)) {
            if (!afterSpace) {
                out.starts.push_back(out.text.size());
                out.text += ' ';
                out.map.push_back(i);
            }
            afterSpace = true;
            continue;
        }
        afterSpace = false;
        std::string_view plain = plainForm(first);
        out.starts.push_back(out.text.size());
        out.text += plain.empty() ? lowerCharacter(character) : std::string(plain);
        out.map.push_back(i);
    }
    // Runs are already collapsed, so one trailing space is the most there can be. All three
    // members shrink together to keep their indexes aligned.
    if (!out.text.empty() && out.text.back() == ' ') {
        out.text.pop_back();
        out.map.pop_back();
        out.starts.pop_back();
    }
    return out;
}

std::optional<Located> locate(std::string_view quote, std::string_view page) {
    Normalized wanted = normalized(quote);
    // An empty search text would match at the start of any line.
    if (wanted.text.empty()) return std::nullopt;
    auto [visible, structured] = sections(page);
    if (auto found = findInLines(wanted, visible)) return Located{*found, false};
    if (auto found = findInLines(wanted, structured)) return Located{*found, true};
    return std::nullopt;
}

bool supports(std::string_view value, std::string_view quote) {
    auto valueTokens = NumberTokens::tokens(value);
    auto quoteTokens = NumberTokens::tokens(quote);
    // Every number in the value must occur in the quote, whatever the quote's length.
    for (const auto& token : valueTokens)
        if (!quoteTokens.contains(token)) return false;
    // A quote of three or more words passes once the numbers agree. A shorter one needs a number
    // in the value or must contain the value itself: "blue" is backed by "Deep Blue", but "Yes" is
    // not backed by "Included".
    if (text::words(quote).size() > 2) return true;
    if (!valueTokens.empty()) return true;
    std::string wanted = normalized(value).text;
    return !wanted.empty() && normalized(quote).text.find(wanted) != std::string::npos;
}

std::variant<Answer, Failure> validate(std::string_view text, const std::vector<SentTab>& tabs) {
    auto object = tab_clustering::extractJSONObject(text);
    if (!object) return Failure::unreadable;
    Answer answer;
    std::set<std::string> seen;
    for (const Json& element : arrayOf(*object, "rows")) {
        // Counts accepted rows, so rejected ones don't use up the limit.
        if (answer.rows.size() >= kRowLimit) break;
        if (auto row = readRow(element, tabs, seen)) answer.rows.push_back(std::move(*row));
    }
    if (answer.rows.empty()) return Failure::empty;
    std::string subject =
        text::join(text::words(json::string(*object, "subject")) | std::views::take(kSubjectWords), " ");
    answer.subject = subject.empty() ? "Compared pages" : subject;
    answer.summary = readSummary(*object, answer.rows, tabs);
    return answer;
}

Diffed diff(std::vector<Comparison::Row> rows, const std::vector<Comparison::Row>& previous,
            const std::vector<Comparison::Tab>& tabs, const std::vector<Comparison::Tab>& before) {
    // Leads from a tab's id to its ref in the earlier run. If a tab was "t1" then and is "t2" now,
    // its "t2" cell is compared with the old "t1" cell.
    std::map<std::string, std::string> oldRefs;
    for (const auto& tab : before) oldRefs.emplace(tab.tabID, tab.ref);  // the first tab of an id wins
    Diffed out;
    for (auto& row : rows) {
        std::string label = unicode::lowercased(row.label);
        auto old = std::find_if(previous.begin(), previous.end(),
                                [&](const Comparison::Row& candidate) { return unicode::lowercased(candidate.label) == label; });
        if (old == previous.end()) continue;
        for (auto& cell : row.cells) {
            auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const Comparison::Tab& each) { return each.ref == cell.tab; });
            if (tab == tabs.end()) continue;
            auto ref = oldRefs.find(tab->tabID);
            const Comparison::Cell* oldCell = ref == oldRefs.end() ? nullptr : old->cell(ref->second);
            // Both runs must have a value, so one that appears or disappears is not counted.
            // Differences in case or spacing alone don't count either.
            if (!oldCell || !oldCell->value || !cell.value || folded(*oldCell->value) == folded(*cell.value)) continue;
            cell.previous = oldCell->value;
            ++out.changes;
        }
    }
    out.rows = std::move(rows);
    return out;
}

}  // namespace vesk::tab_comparison

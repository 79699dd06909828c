/*
 * Turns the JSON answer of a page script into an `Extract`, and an `Extract` into one text of
 * bounded length. `extract` fills the fields and leaves the blocks to `blocksOf`; `rankedText`
 * then feeds structured data and blocks to a `Budget`, which cuts the text at the limit. `site`
 * and `sites` word addresses for notices.
 */
#include "core/comparison/page_extract.h"

#include <set>

#include <glib.h>

#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk::tab_comparison {
namespace {

// `rankedText` walks this table from top to bottom, so moving a row changes which blocks survive a
// tight budget.
constexpr std::pair<Extract::Kind, const char*> kKinds[] = {
    {Extract::Kind::number, "number"}, {Extract::Kind::table, "table"},  {Extract::Kind::pair, "pair"},
    {Extract::Kind::heading, "heading"}, {Extract::Kind::other, "other"},
};

constexpr std::size_t kStructuredLimit = 1500;

Extract::Kind kindOf(const Json& raw) {
    if (raw.is_string())
        for (const auto& [kind, name] : kKinds)
            if (raw.get_ref<const std::string&>() == name) return kind;
    return Extract::Kind::other;
}

std::vector<Extract::Block> blocksOf(const Json& answer) {
    const Json* blocks = json::member(answer, "blocks");
    if (!blocks || !blocks->is_array()) return {};
    std::vector<Extract::Block> out;
    for (const Json& entry : *blocks) {
        // One entry that is no object discards the whole list, whereas an entry with empty text is
        // only skipped.
        if (!entry.is_object()) return {};
        std::string text = json::string(entry, "t");
        if (text.empty()) continue;
        const Json* kind = json::member(entry, "k");
        out.push_back({std::move(text), kind ? kindOf(*kind) : Extract::Kind::other});
    }
    return out;
}

// Pieces joined by line feeds, never longer than the limit.
class Budget {
public:
    explicit Budget(std::size_t limit) : limit_(limit) {}

    void add(std::string_view text) {
        // `used_` can end one past the limit, so this test must come before the unsigned
        // subtraction below, which would otherwise wrap.
        if (used_ >= limit_ || text.empty()) return;
        std::string_view kept = graphemes::prefix(text, limit_ - used_);
        if (used_ > 0) pieces_ += '\n';
        pieces_ += kept;
        // The extra one pays for the line feed before the next piece: with a limit of 10, "abcd"
        // uses 5 and leaves 5 characters.
        used_ += graphemes::count(kept) + 1;
    }

    std::string text() const { return pieces_; }

private:
    std::size_t limit_;
    std::size_t used_ = 0;
    std::string pieces_;
};

}  // namespace

std::string_view rawValue(Extract::Kind kind) {
    for (const auto& [candidate, name] : kKinds)
        if (candidate == kind) return name;
    return "other";
}

std::optional<Extract> extract(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    Extract page;
    page.title = json::string(answer, "title");
    page.url = json::string(answer, "url");
    page.structured = json::string(answer, "structured");
    page.sensitive = json::optionalString(answer, "sensitive");
    page.blocks = blocksOf(answer);
    return page;
}

std::string rankedText(const Extract& page, std::size_t limit) {
    Budget budget(limit);
    if (!page.structured.empty()) {
        budget.add("Structured data:\n" + std::string(graphemes::prefix(page.structured, kStructuredLimit)));
        budget.add("Text:");
    }
    // The views point into `page.blocks`, which outlives the set. A text listed under two kinds
    // appears once, at the higher-ranked kind.
    std::set<std::string_view> seen;
    for (const auto& [kind, name] : kKinds) {
        for (const auto& block : page.blocks) {
            if (block.kind != kind || !seen.insert(block.text).second) continue;
            budget.add(block.text);
        }
    }
    return budget.text();
}

std::string site(std::string_view url) {
    std::string name(url);
    if (GUri* uri = g_uri_parse(name.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        // The host belongs to `uri`, so it is copied out before the unref; an address without one
        // keeps its full text.
        if (const char* host = g_uri_get_host(uri); host && *host) name = unicode::lowercased(host);
        g_uri_unref(uri);
    }
    if (name.starts_with("www.")) name.erase(0, 4);
    return name;
}

std::string sites(const std::vector<std::string>& names) {
    std::string phrase;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) phrase += i + 1 == names.size() ? " and " : ", ";
        phrase += names[i];
    }
    return phrase;
}

}  // namespace vesk::tab_comparison

/*
 * Converts the JSON a page's script reports about a piece of text into a `PageQuote`, and a
 * `PageQuote` into the JSON sent back to the page.
 */
#include "core/memory/memory_page.h"

#include <cmath>

namespace vesk {

std::optional<PageQuote> PageQuote::fromScript(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto exact = json::optionalString(answer, "exact");
    if (!exact || exact->empty()) return std::nullopt;
    PageQuote quote;
    quote.exact = *exact;
    quote.prefix = json::string(answer, "prefix");
    quote.suffix = json::string(answer, "suffix");
    // JSON numbers may have a fraction, and floor rounds down, so 12.7 becomes 12; a missing
    // offset stays empty.
    if (auto start = json::optionalNumber(answer, "start")) quote.start = static_cast<long>(std::floor(*start));
    if (auto end = json::optionalNumber(answer, "end")) quote.end = static_cast<long>(std::floor(*end));
    quote.truncated = json::boolean(answer, "truncated");
    return quote;
}

Json PageQuote::argument() const {
    Json out{{"exact", exact}, {"prefix", prefix}, {"suffix", suffix}, {"caseInsensitive", false}};
    if (start) out["start"] = *start;
    if (end) out["end"] = *end;
    return out;
}

}  // namespace vesk

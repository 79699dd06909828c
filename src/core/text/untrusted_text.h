#pragma once
// Outside text (page text, titles, selections, console lines…) reaches an agent only inside a
// tagged block such as <untrusted_web_page>…</untrusted_web_page>. The block's builder writes the
// tags; this keeps the text itself from opening or closing a block: the "<" of every look-alike
// tag becomes "‹" (U+2039) and the rest stays visible.

#include <string>
#include <string_view>

#include <unicode/regex.h>

namespace vesk {

struct UntrustedText {
    // The text ready to stand between the opening and closing lines of `tag`. Look-alikes of the
    // page tag are neutralised whatever the tag, so no field can open or close a page block.
    static std::string field(std::string_view text, std::string_view tag);

    // "<(\s*/?\s*untrusted_web_page)", case-insensitive, built once.
    static const icu::RegexPattern& pageTagPattern();

    // `pageTagPattern` applied alone, for page-block builders that embed page text directly.
    static std::string neutralizePageTags(std::string_view text);
};

}  // namespace vesk

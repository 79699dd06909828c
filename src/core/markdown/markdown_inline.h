#pragma once
// The styled runs of a block's text: CommonMark inline syntax with strikethrough (cmark-gfm),
// then bare web addresses made links. Memoised per exact text.

#include <string>
#include <string_view>
#include <vector>

#include "core/markdown/markdown_block.h"

namespace vesk {

struct MarkdownInline {
    static constexpr std::size_t kCacheLimit = 2000;

    static std::vector<MarkdownRun> runs(const std::string& text);
    static std::vector<MarkdownRun> parse(std::string_view text);
    static std::vector<MarkdownRun> linkify(std::vector<MarkdownRun> runs);
    // Line-start block markers escaped, so that the text reads as one paragraph of inline text.
    static std::string escapeBlockMarkers(std::string_view text);
};

}  // namespace vesk

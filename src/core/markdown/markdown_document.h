#pragma once
// A small line-based Markdown block parser of our own, and the document that re-parses only the
// unfinished tail of a message while it grows.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/markdown/markdown_block.h"

namespace vesk {

// One pass over lines. Finished blocks go to the list given to each call, so that a document can
// keep them in one place instead of copying them with every saved state.
class MarkdownParser {
public:
    // One line without its line break.
    void consume(std::string_view line, std::vector<MarkdownBlock>& blocks);
    // Flushes what is pending; an open fence becomes a code block of the lines so far.
    void finish(std::vector<MarkdownBlock>& blocks);

    static std::vector<MarkdownBlock> parse(std::string_view text);

private:
    // Lines kept joined by line breaks, so that a copy of the parser is a few strings.
    struct Lines {
        std::string text;
        std::size_t count = 0;

        void add(std::string_view line);
        bool empty() const { return count == 0; }
        void clear();
    };
    struct Pending {
        enum class Kind { plain, item, quote };
        Kind kind = Kind::plain;
        std::string marker;
        int depth = 0;
    };
    struct Fence {
        char marker = '`';
        std::size_t length = 0;
        std::optional<std::string> language;
        Lines lines;
    };

    void flushParagraph(std::vector<MarkdownBlock>& blocks);
    void flushTable(std::vector<MarkdownBlock>& blocks);
    bool opensFence(std::string_view trimmed);
    bool listItem(std::string_view line, int indent, std::vector<MarkdownBlock>& blocks);

    Lines paragraph_;
    Pending kind_;
    std::optional<Fence> fence_;
    Lines table_;
    std::vector<int> listIndents_;
};

// How a text relates to the one the document was given before.
enum class TextGrowth {
    unknown,
    // The earlier text with more at its end, as a stream's text grows: only its last bytes are
    // compared to catch a text that was replaced, instead of all of it.
    appended,
};

class MarkdownDocument {
public:
    // The blocks of the message's whole current text; call again with the grown text.
    const std::vector<MarkdownBlock>& update(std::string_view text, TextGrowth growth = TextGrowth::unknown);
    const std::vector<MarkdownBlock>& blocks() const { return blocks_; }
    // Lines the last update ran through the parser.
    std::size_t lastParsedLines() const { return lastParsedLines_; }

private:
    bool continues(std::string_view text, TextGrowth growth) const;

    // A copy of the start of the text, kept where its bytes share their offset in a cache line with
    // the bytes of the text it was last grown from: comparing the two then reads aligned memory.
    class TextCopy {
    public:
        std::string_view view() const { return std::string_view(bytes_).substr(pad_); }
        // The copy becomes the first `size` bytes of `text`, which starts with the copy.
        void extend(std::string_view text, std::size_t size);
        void clear();

    private:
        std::string bytes_;
        std::size_t pad_ = 0;
    };

    // The parser after every complete line of the text so far, and the blocks it made, which
    // later lines leave as they are.
    MarkdownParser parser_;
    TextCopy parsedText_;
    std::size_t finalBlocks_ = 0;
    std::vector<MarkdownBlock> blocks_;
    std::size_t lastParsedLines_ = 0;
};

// One document per message key, at most 600; the oldest made goes first.
class MarkdownDocuments {
public:
    static constexpr std::size_t kLimit = 600;
    static MarkdownDocuments& shared();

    const std::vector<MarkdownBlock>& blocks(const std::string& key, std::string_view text,
                                             TextGrowth growth = TextGrowth::unknown);
    bool holds(const std::string& key) const { return documents_.contains(key); }

private:
    std::map<std::string, std::unique_ptr<MarkdownDocument>> documents_;
    std::list<std::string> order_;
};

// The key of a message: the turn id, ":" and the message id.
std::string messageKey(const std::string& turnID, const std::string& messageID);

}  // namespace vesk

/*
 * Splits a message into Markdown blocks line by line and keeps that cheap while the message grows.
 * update feeds newly completed lines to a lasting parser, then lets a copy of it take the
 * unfinished last line and flush what is pending. The next call cuts off the copy's blocks and
 * resumes after the last complete line, unless the text no longer continues the earlier one, in
 * which case it starts afresh. Documents are stored by message key in a bounded store whose map
 * and order list must change together.
 */
#include "core/markdown/markdown_document.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include <glib.h>

namespace vesk {

namespace {

// Needs at to be inside the text. length is set only when the result is true: 1 for a space or
// tab, otherwise the byte count of the character, such as 2 for a no-break space.
bool isSpaceAt(std::string_view text, std::size_t at, std::size_t& length) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t') {
        length = 1;
        return true;
    }
    if (c < 0x80) return false;
    const char* start = text.data() + at;
    gunichar u = g_utf8_get_char_validated(start, static_cast<gssize>(text.size() - at));
    // GLib returns -1 for an invalid sequence and -2 for one cut off at the end of the text, as a
    // growing message can have; both count as non-space.
    if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) return false;
    if (g_unichar_type(u) != G_UNICODE_SPACE_SEPARATOR) return false;
    length = static_cast<std::size_t>(g_utf8_next_char(start) - start);
    return true;
}

// Without leading and trailing spaces, tabs and other Unicode space separators.
std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    std::size_t length = 0;
    while (start < text.size() && isSpaceAt(text, start, length)) start += length;
    std::size_t end = text.size();
    while (end > start) {
        // Step back over one UTF-8 character.
        std::size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
        // The character must end exactly at end. Stray continuation bytes behind a space would
        // otherwise be cut off with it.
        if (!isSpaceAt(text, back, length) || back + length != end) break;
        end = back;
    }
    return text.substr(start, end - start);
}

// Counts spaces only, so it relies on normalized having replaced the tabs.
int indentation(std::string_view line) {
    int count = 0;
    while (count < static_cast<int>(line.size()) && line[count] == ' ') ++count;
    return count;
}

// The line with tabs as four spaces and without carriage returns; `room` holds it when it changes.
std::string_view normalized(std::string_view line, std::string& room) {
    // A line that needs no change comes back as a view of the input, without a copy. Otherwise the
    // view points into room, which the caller must keep alive and untouched while it uses the
    // line.
    if (std::none_of(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r'; })) return line;
    room.reserve(line.size());
    for (char c : line) {
        // A tab is four spaces at whatever column it stands, not a jump to the next tab stop.
        if (c == '\t') room += "    ";
        else if (c != '\r') room += c;
    }
    return room;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<MarkdownBlock> heading(std::string_view trimmed) {
    std::size_t level = 0;
    while (level < trimmed.size() && trimmed[level] == '#') ++level;
    if (level < 1 || level > 6) return std::nullopt;
    // "#tag" is ordinary text, while "#" alone is a heading with empty text.
    if (level < trimmed.size() && trimmed[level] != ' ') return std::nullopt;
    std::string_view text = trim(trimmed.substr(level));
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    // Trimmed a second time because removing closing marks leaves the space before them: "## Title
    // ##" is first "Title ##", then "Title " and at last "Title".
    return MarkdownBlock::heading(static_cast<int>(level), std::string(trim(text)));
}

// Spaces between the marks are ignored, so "- - -" counts three and is a rule. "--" is too short,
// and "-*-" mixes marks.
bool isRule(std::string_view trimmed) {
    char first = 0;
    std::size_t count = 0;
    for (char c : trimmed) {
        if (c == ' ') continue;
        if (count == 0) first = c;
        else if (c != first) return false;
        ++count;
    }
    return count >= 3 && (first == '-' || first == '*' || first == '_');
}

// The closing line must be at least as long as the opening run and hold nothing but the marker, so
// a fence of four backticks can contain a line of three.
bool closesFence(std::string_view line, char marker, std::size_t length) {
    if (indentation(line) > 3) return false;
    std::string_view trimmed = trim(line);
    return trimmed.size() >= length && std::all_of(trimmed.begin(), trimmed.end(), [marker](char c) { return c == marker; });
}

}  // namespace

void MarkdownParser::Lines::add(std::string_view line) {
    // Counting lines apart from the text keeps empty ones: after a first empty line the text is
    // still empty, but the count is 1 and the next line gets its break. Blank lines at the start
    // of code depend on this.
    if (count++) text += '\n';
    text += line;
}

void MarkdownParser::Lines::clear() {
    text.clear();
    count = 0;
}

void MarkdownParser::flushParagraph(std::vector<MarkdownBlock>& blocks) {
    if (!paragraph_.empty()) {
        std::string text = std::move(paragraph_.text);
        switch (kind_.kind) {
        case Pending::Kind::plain: blocks.push_back(MarkdownBlock::paragraph(std::move(text))); break;
        case Pending::Kind::quote: blocks.push_back(MarkdownBlock::quote(std::move(text))); break;
        case Pending::Kind::item: blocks.push_back(MarkdownBlock::listItem(kind_.marker, kind_.depth, std::move(text))); break;
        }
        // Needed although the text was moved out: the count would still report lines, and a
        // moved-from string has no defined content.
        paragraph_.clear();
    }
    // Reset even when no text was pending, so an old marker cannot reach the next block.
    // listIndents_ is left alone, which lets a later indented paragraph still find its item.
    kind_ = {};
}

void MarkdownParser::flushTable(std::vector<MarkdownBlock>& blocks) {
    if (table_.empty()) return;
    blocks.push_back(MarkdownBlock::table(std::move(table_.text)));
    table_.clear();
}

bool MarkdownParser::opensFence(std::string_view trimmed) {
    if (trimmed.empty() || (trimmed[0] != '`' && trimmed[0] != '~')) return false;
    char marker = trimmed[0];
    std::size_t run = 0;
    while (run < trimmed.size() && trimmed[run] == marker) ++run;
    if (run < 3) return false;
    std::string_view info = trim(trimmed.substr(run));
    // A backtick in the rest of the line means inline code, such as "```a``` b", and not a fence.
    // Tilde fences have no such limit.
    if (marker == '`' && info.find('`') != std::string_view::npos) return false;
    std::optional<std::string> language;
    // Only the first word counts: "```cpp title" gives "cpp". With no space, find returns npos and
    // the whole text is taken.
    if (!info.empty()) language = std::string(info.substr(0, info.find(' ')));
    fence_ = Fence{marker, run, std::move(language), {}};
    return true;
}

// Takes the untrimmed line, because indent is an offset into it. On false nothing has been
// changed, so consume can go on and try other readings.
bool MarkdownParser::listItem(std::string_view line, int indent, std::vector<MarkdownBlock>& blocks) {
    std::string_view rest = line.substr(static_cast<std::size_t>(indent));
    if (rest.empty()) return false;
    std::string marker;
    std::string_view text;
    std::string_view box;  // a task's box in place of its "[ ] " or "[x] "
    if (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') {
        if (rest.size() < 2 || rest[1] != ' ') return false;
        marker = "\u2022";
        text = trim(rest.substr(1));
        // For "- [x] done" the text here is "[x] done"; its first four bytes give way to the box
        // sign. A box with no text after it has lost its space in trim and stays as written.
        if (text.size() >= 4 && text[0] == '[' && text[2] == ']' && text[3] == ' ') {
            if (text[1] == ' ') box = "\u2610 ";
            else if (text[1] == 'x' || text[1] == 'X') box = "\u2611 ";
            if (!box.empty()) text.remove_prefix(4);
        }
    } else {
        std::size_t digits = 0;
        while (digits < rest.size() && isDigit(rest[digits])) ++digits;
        if (digits < 1 || digits > 9) return false;
        if (digits + 1 >= rest.size() || (rest[digits] != '.' && rest[digits] != ')') || rest[digits + 1] != ' ')
            return false;
        std::string_view number = rest.substr(0, digits);
        // When the number is all zeros the search returns npos, and the minimum then keeps the
        // last digit.
        number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));  // "007" is 7, "00" is 0
        // The marker is written with a dot in both cases, so "3)" becomes "3.".
        marker = std::string(number) + ".";
        text = trim(rest.substr(digits + 2));
    }
    // Must come before kind_ is overwritten below, since the pending text is pushed under the old
    // kind and marker.
    flushParagraph(blocks);
    while (!listIndents_.empty() && listIndents_.back() >= indent) listIndents_.pop_back();
    // What is left on the stack are the indents of the enclosing items. Items at indents 0, 2, 4
    // and then 2 get depths 0, 1, 2 and 1, because the last one first removes 4 and 2.
    int depth = static_cast<int>(listIndents_.size());
    listIndents_.push_back(indent);
    kind_ = {Pending::Kind::item, std::move(marker), depth};
    if (box.empty()) paragraph_.add(text);
    else paragraph_.add(std::string(box).append(text));
    return true;
}

// The order of the tests decides how a line is read. At most one of paragraph_ and table_ holds
// lines after a call: a table row flushes the paragraph, and other text flushes the table before
// it is added.
void MarkdownParser::consume(std::string_view raw, std::vector<MarkdownBlock>& blocks) {
    std::string room;
    std::string_view line = normalized(raw, room);
    int indent = indentation(line);
    std::string_view trimmed = trim(line);

    // Inside a fence only the closing line has a meaning; all else is code, including blank lines
    // and lines that look like headings or lists.
    if (fence_) {
        if (closesFence(line, fence_->marker, fence_->length)) {
            blocks.push_back(MarkdownBlock::code(fence_->language, std::move(fence_->lines.text)));
            fence_.reset();
        } else {
            // The line goes in untrimmed, so the code keeps its indentation.
            fence_->lines.add(line);
        }
        return;
    }
    if (trimmed.empty()) {
        // A blank line ends the paragraph but not the list: listIndents_ stays, and an indented
        // line after it can still belong to the item.
        flushParagraph(blocks);
        flushTable(blocks);
        return;
    }
    if (indent <= 3 && opensFence(trimmed)) {
        auto opened = std::move(fence_);
        fence_.reset();
        // Text before the fence is pushed now, because the code block itself joins the list only
        // when the fence closes or finish runs.
        flushParagraph(blocks);
        flushTable(blocks);
        fence_ = std::move(opened);
        return;
    }
    // A row needs a second "|", so "| a" alone is read as other text. Rows are kept as written;
    // columns are not split here.
    if (trimmed[0] == '|' && trimmed.substr(1).find('|') != std::string_view::npos) {
        flushParagraph(blocks);
        table_.add(trimmed);
        return;
    }
    flushTable(blocks);
    if (indent <= 3) {
        if (auto found = heading(trimmed)) {
            flushParagraph(blocks);
            listIndents_.clear();
            blocks.push_back(std::move(*found));
            return;
        }
        // Tested before list items, since "- - -" and "* * *" would also pass as bullets.
        if (isRule(trimmed)) {
            flushParagraph(blocks);
            listIndents_.clear();
            blocks.push_back(MarkdownBlock::rule());
            return;
        }
    }
    if (listItem(line, indent, blocks)) return;
    if (trimmed[0] == '>') {
        // Neighbouring quote lines share one block: "> a" and "> b" give "a", a line break and
        // "b".
        if (kind_.kind != Pending::Kind::quote) flushParagraph(blocks);
        kind_.kind = Pending::Kind::quote;
        paragraph_.add(trim(trimmed.substr(1)));
        return;
    }
    // With text already pending, the line simply joins it, whether that is a paragraph, an item or
    // a quote. Only a line that starts new text has to choose its kind.
    if (paragraph_.empty()) {
        if (!listIndents_.empty() && listIndents_.back() < indent) {
            // After "- a" and a blank line, a line indented by two becomes an item block with no
            // marker at depth 0, the depth of "a". A line not indented beyond the last item ends
            // the list instead.
            kind_ = {Pending::Kind::item, "", static_cast<int>(listIndents_.size()) - 1};
        } else {
            listIndents_.clear();
            kind_ = {};
        }
    }
    paragraph_.add(trimmed);
}

void MarkdownParser::finish(std::vector<MarkdownBlock>& blocks) {
    flushParagraph(blocks);
    flushTable(blocks);
    if (fence_) {
        blocks.push_back(MarkdownBlock::code(std::move(fence_->language), std::move(fence_->lines.text)));
        fence_.reset();
    }
}

std::vector<MarkdownBlock> MarkdownParser::parse(std::string_view text) {
    MarkdownDocument document;
    // Returned by value, so the blocks are copied before the local document goes away.
    return document.update(text);
}

void MarkdownDocument::TextCopy::extend(std::string_view text, std::size_t size) {
    constexpr std::size_t kLine = 64;
    if (pad_ + size <= bytes_.capacity()) {
        std::size_t kept = bytes_.size() - pad_;
        // Only the bytes beyond the present copy are appended, which keeps a growing message from
        // being copied again on each update.
        bytes_.append(text.substr(kept, size - kept));
        return;
    }
    std::string grown;
    // Reserved before the offset is computed, because the offset depends on the buffer's address.
    // The extra line of room covers the padding, so the two fills below cannot move the buffer.
    // Doubling keeps such full copies rare.
    grown.reserve(std::max(2 * bytes_.capacity(), size + kLine));
    // If the text starts 10 bytes into a cache line and the buffer at 0, the padding is 10. The
    // unsigned subtraction may wrap, but the remainder stays right because 64 divides the wrap
    // size.
    pad_ = (reinterpret_cast<std::uintptr_t>(text.data()) - reinterpret_cast<std::uintptr_t>(grown.data())) % kLine;
    grown.assign(pad_, '\0');
    grown.append(text.substr(0, size));
    bytes_.swap(grown);
}

void MarkdownDocument::TextCopy::clear() {
    bytes_.clear();
    // Must go with the clearing: view() cuts off pad_ bytes and would throw if the string were
    // shorter than that.
    pad_ = 0;
}

bool MarkdownDocument::continues(std::string_view text, TextGrowth growth) const {
    std::string_view parsed = parsedText_.view();
    // A text shorter than the parsed part cannot start with it, so it fails here whatever the
    // caller promised.
    if (growth == TextGrowth::unknown || text.size() < parsed.size()) return text.starts_with(parsed);
    constexpr std::size_t kCompared = 256;
    // With 1000 parsed bytes, bytes 744 to 999 are compared. For the bytes before them the
    // caller's word is taken, so appended may be passed only for text that has truly grown at its
    // end.
    std::size_t from = parsed.size() - std::min(parsed.size(), kCompared);
    return text.substr(from, parsed.size() - from) == parsed.substr(from);
}

const std::vector<MarkdownBlock>& MarkdownDocument::update(std::string_view text, TextGrowth growth) {
    if (!continues(text, growth)) {
        // Parser, copy and block count describe the same position in the text and have to be reset
        // together.
        parser_ = {};
        parsedText_.clear();
        finalBlocks_ = 0;
    }
    // Drops the blocks that the last call's tail added; the parser will produce them again,
    // perhaps longer or of another kind.
    blocks_.resize(finalBlocks_);
    lastParsedLines_ = 0;

    // The parsed part ends right after a line break, or is empty, so this is the start of a line.
    std::size_t lineStart = parsedText_.view().size();
    std::size_t newline;
    while ((newline = text.find('\n', lineStart)) != std::string_view::npos) {
        parser_.consume(text.substr(lineStart, newline - lineStart), blocks_);
        ++lastParsedLines_;
        lineStart = newline + 1;
    }
    parsedText_.extend(text, lineStart);
    // Must be read before the tail adds its blocks. For "a", a line break and "b", the count is 0:
    // "a" is still pending, and the tail alone yields the paragraph of both lines.
    finalBlocks_ = blocks_.size();

    // The unfinished line and the pending blocks end on a copy: the next update goes on from the
    // complete lines.
    MarkdownParser tail = parser_;
    if (lineStart < text.size()) {
        tail.consume(text.substr(lineStart), blocks_);
        ++lastParsedLines_;
    }
    tail.finish(blocks_);
    // The reference is to the document's own list, which the next update changes.
    return blocks_;
}

MarkdownDocuments& MarkdownDocuments::shared() {
    static MarkdownDocuments documents;
    return documents;
}

const std::vector<MarkdownBlock>& MarkdownDocuments::blocks(const std::string& key, std::string_view text,
                                                            TextGrowth growth) {
    auto found = documents_.find(key);
    if (found == documents_.end()) {
        found = documents_.emplace(key, std::make_unique<MarkdownDocument>()).first;
        // The order is that of creation; later lookups do not move a key. Erasing the oldest
        // leaves found valid, since a map's other iterators survive, and the key just added stands
        // at the back.
        order_.push_back(key);
        if (order_.size() > kLimit) {
            documents_.erase(order_.front());
            order_.pop_front();
        }
    }
    return found->second->update(text, growth);
}

std::string messageKey(const std::string& turnID, const std::string& messageID) {
    // Turn ids that differ only in letter case give the same key, while the message id is kept
    // exactly: "ab1" and "m" make "AB1:m".
    std::string upper = turnID;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper + ":" + messageID;
}

std::size_t hashValue(const MarkdownBlock& block) {
    std::size_t seed = std::hash<std::string>{}(block.text);
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(static_cast<std::size_t>(block.kind));
    mix(static_cast<std::size_t>(block.level));
    mix(std::hash<std::string>{}(block.marker));
    mix(static_cast<std::size_t>(block.depth));
    // A missing language gets a text of its own, so that it is not hashed like an empty one.
    mix(std::hash<std::string>{}(block.language.value_or("\x01")));
    return seed;
}

}  // namespace vesk

/*
 * Turns a block's text into styled runs, using cmark for inline syntax and a regular expression
 * for bare addresses. runs looks in a locked cache and calls parse on a miss. parse has a short
 * way for plain text; otherwise it escapes block markers, lets cmark build a tree and flattens
 * that through walk. Both ways end in linkify, which cuts runs at addresses. cmark's memory comes
 * from a per-thread arena taken back whole when parse returns, so no node or cmark string may be
 * kept beyond that.
 */
#include "core/markdown/markdown_inline.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <glib.h>

namespace vesk {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the line (after its leading spaces) is a thematic break made of `marker`.
bool isBreakOf(std::string_view rest, char marker) {
    int count = 0;
    for (char c : rest) {
        if (c == marker) ++count;
        else if (c != ' ' && c != '\t') return false;
    }
    return count >= 3;
}

// The escape that keeps a line from opening a block; npos when the line opens none.
std::size_t blockMarkerAt(std::string_view line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) return std::string_view::npos;
    std::string_view rest = line.substr(at);
    char c = rest[0];
    bool spaceAfter = rest.size() == 1 || rest[1] == ' ' || rest[1] == '\t';
    switch (c) {
    case '#':
    case '>':
    // A line of "=" or "-" below text would turn that text into a heading.
    case '=':
    case '+':
    case '-': return at;  // read the same escaped, so always escaped
    case '*':
    // These marks also open emphasis, so they are escaped only where they would start a block: "*
    // item" and "***" are, "*word*" is not.
    case '_': return spaceAfter || isBreakOf(rest, c) ? at : std::string_view::npos;
    case '`':
    // One or two of these marks are inline syntax and must reach cmark unescaped.
    case '~': return rest.starts_with(std::string(3, c)) ? at : std::string_view::npos;
    default: break;
    }
    std::size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    // The escape goes before the dot or bracket, as in "12\. x", because Markdown does not treat a
    // backslash before a digit as an escape. Ten digits or more do not make a list number.
    if (digits >= 1 && digits <= 9 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')'))
        return at + digits;
    return std::string_view::npos;
}

// Text that cmark reads, block markers escaped, as one paragraph holding the text itself: valid
// UTF-8 without control characters, inline syntax or entities, in non-empty lines that neither
// start nor end with a space.
bool isPlainParagraph(std::string_view text) {
    if (text.empty()) return false;
    static const auto special = [] {
        std::array<bool, 256> table{};
        // The line break is the one control character let through; a tab sends the text to cmark.
        for (int c = 0; c < 0x20; ++c) table[c] = c != '\n';
        for (unsigned char c : std::string_view("\\`*_[]<>!~&")) table[c] = true;
        return table;
    }();
    for (char c : text) {
        if (special[static_cast<unsigned char>(c)]) return false;
    }
    // cmark replaces invalid bytes, so such a text would not come back as itself.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // cmark strips spaces at line ends and reads two of them before a break as a hard break,
        // and an empty line would split the paragraph. A text ending in a line break fails here
        // too, through its empty last line.
        if (line.empty() || line.front() == ' ' || line.back() == ' ') return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

cmark_syntax_extension* strikethrough() {
    static cmark_syntax_extension* extension = [] {
        // The lookup finds the extension only after registration. The static runs both once; a
        // null result is kept as well, and parse then goes on without the extension.
        cmark_gfm_core_extensions_ensure_registered();
        return cmark_find_syntax_extension("strikethrough");
    }();
    return extension;
}

// The allocations of one cmark parse, cut from slabs this thread keeps: nothing is freed one by
// one, and the next parse starts again at the front of the same slab.
class ParseArena {
public:
    static ParseArena& current() {
        // cmark's memory callbacks receive no context argument, so they find their arena through
        // the thread. That also spares a lock.
        thread_local ParseArena arena;
        return arena;
    }

    void* allocate(std::size_t size, bool zeroed) {
        // Each block is preceded by a header holding its rounded size, which reallocate reads
        // back. With a 16-byte header, a request for 20 bytes gets a block of 32 and uses 48 of
        // the slab.
        std::size_t room = rounded(size);
        // Only the last slab is filled. What is left in an earlier one stays unused until reset,
        // and a request larger than the usual slab gets one of its own size.
        if (slabs_.empty() || slabs_.back().used + kHeader + room > slabs_.back().size)
            slabs_.push_back(Slab{std::make_unique<std::byte[]>(std::max(kSlab, kHeader + room)), std::max(kSlab, kHeader + room), 0});
        Slab& slab = slabs_.back();
        std::byte* block = slab.bytes.get() + slab.used + kHeader;
        std::memcpy(block - kHeader, &room, sizeof room);
        slab.used += kHeader + room;
        // A slab that is used again still holds bytes of the previous parse, so zeroing cannot be
        // left to its creation.
        if (zeroed) std::memset(block, 0, room);
        return block;
    }

    void* reallocate(void* old, std::size_t size) {
        if (!old) return allocate(size, false);
        auto* block = static_cast<std::byte*>(old);
        std::size_t room = 0;
        std::memcpy(&room, block - kHeader, sizeof room);
        // Rounding often leaves spare room, and a smaller size keeps its block, so the recorded
        // room does not shrink.
        if (size <= room) return old;
        // The newest block grows in place while its slab has room.
        Slab& slab = slabs_.back();
        std::size_t wanted = rounded(size);
        // The block is the newest when it ends where the slab's used part ends. Growing from 32 to
        // 64 then only moves that mark by 32.
        if (block + room == slab.bytes.get() + slab.used && slab.used - room + wanted <= slab.size) {
            slab.used += wanted - room;
            std::memcpy(block - kHeader, &wanted, sizeof wanted);
            return old;
        }
        void* moved = allocate(size, false);
        // The old block is still readable here, since adding a slab moves the slab records but not
        // their bytes. It stays occupied until reset.
        std::memcpy(moved, old, room);
        return moved;
    }

    // After a parse: one slab kept, as large as the parse needed up to a limit.
    void reset() {
        std::size_t needed = 0;
        for (const auto& slab : slabs_) needed += slab.size;
        if (slabs_.size() > 1) {
            // Several slabs are traded for one of their combined size, so that a parse of like
            // size next time fits without a new one: two of 64 KiB become one of 128 KiB. Beyond
            // the limit nothing is kept, which stops one huge text from holding memory for the
            // life of the thread.
            slabs_.clear();
            if (needed <= kKept) slabs_.push_back(Slab{std::make_unique<std::byte[]>(needed), needed, 0});
        } else if (!slabs_.empty()) {
            slabs_.front().used = 0;
            if (needed > kKept) slabs_.clear();
        }
    }

private:
    // The header is as long as the strictest basic alignment, so the block behind it stays
    // aligned.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    static constexpr std::size_t kSlab = std::size_t(64) << 10;
    static constexpr std::size_t kKept = std::size_t(4) << 20;
    struct Slab {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    // Rounds up to a multiple of the header size; a size of 0 counts as 1, so each block has an
    // address of its own.
    static std::size_t rounded(std::size_t size) { return (std::max<std::size_t>(size, 1) + kHeader - 1) / kHeader * kHeader; }

    std::vector<Slab> slabs_;
};

void* arenaCalloc(std::size_t count, std::size_t size) {
    // A product that would overflow is refused; without this check a block far too small would be
    // returned.
    if (size && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    return ParseArena::current().allocate(count * size, true);
}
void* arenaRealloc(void* block, std::size_t size) { return ParseArena::current().reallocate(block, size); }
// Freed blocks stay where they are until reset takes back the whole arena.
void arenaFree(void*) {}

cmark_mem arenaMemory = {arenaCalloc, arenaRealloc, arenaFree};

struct Walk {
    std::vector<MarkdownRun> runs;
    // The style in force at the current node. Its text stays empty; add copies it and fills in the
    // text.
    MarkdownRun style;

    void add(std::string_view text, bool code = false) {
        if (text.empty()) return;
        MarkdownRun run = style;
        run.code = code;
        // Code drops strong and emphasis but keeps strikethrough and a surrounding link.
        if (code) {
            run.strong = false;
            run.emphasis = false;
        }
        // cmark may deliver one stretch of text in several nodes. Joining them keeps the runs few
        // and lets linkify see an address whole.
        if (!runs.empty() && runs.back().sameStyle(run)) {
            runs.back().text += text;
            return;
        }
        run.text = std::string(text);
        runs.push_back(std::move(run));
    }
};

void walk(cmark_node* node, Walk& state) {
    bool first = true;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        cmark_node_type type = cmark_node_get_type(child);
        bool block = (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
        // Sibling blocks are separated by one line break, with none before the first.
        if (block && !first) state.add("\n");
        first = false;
        const char* literal = cmark_node_get_literal(child);
        const char* kind = cmark_node_get_type_string(child);
        // Restored at the end of the loop body, so a style set for this child covers its subtree
        // and not its later siblings.
        MarkdownRun saved = state.style;
        switch (type) {
        case CMARK_NODE_TEXT:
        // Inline HTML is shown as the text it was written in, not interpreted.
        case CMARK_NODE_HTML_INLINE: state.add(literal ? literal : ""); break;
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_CODE_BLOCK: {
            std::string_view text = literal ? literal : "";
            // cmark ends these literals with a line break, which would add to the one put between
            // blocks.
            if (text.ends_with('\n')) text.remove_suffix(1);
            state.add(text);
            break;
        }
        case CMARK_NODE_CODE: state.add(literal ? literal : "", true); break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK: state.add("\n"); break;
        case CMARK_NODE_EMPH:
            state.style.emphasis = true;
            walk(child, state);
            break;
        case CMARK_NODE_STRONG:
            state.style.strong = true;
            walk(child, state);
            break;
        case CMARK_NODE_LINK: {
            const char* url = cmark_node_get_url(child);
            // A link with an empty address stays plain text, though its content is still walked.
            if (url && *url) state.style.link = url;
            walk(child, state);
            break;
        }
        default:
            // This node type gets its number when the extension registers, so it cannot be a case
            // label and is known by name. Other containers, such as paragraphs, come through here
            // as well and only pass their children on.
            if (kind && std::strcmp(kind, "strikethrough") == 0) state.style.strikethrough = true;
            walk(child, state);
            break;
        }
        state.style = std::move(saved);
    }
}

// Bare web addresses: "http://", "https://" or a word beginning "www.", up to white space or angle brackets.
GRegex* addressPattern() {
    static GRegex* pattern = g_regex_new(R"((?<![\w@.])(?:https?://|www\.)[^\s<>"]+)",
                                         static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_OPTIMIZE),
                                         static_cast<GRegexMatchFlags>(0), nullptr);
    return pattern;
}

// Drops trailing punctuation that ends a sentence rather than the address.
std::size_t addressLength(std::string_view match) {
    std::size_t length = match.size();
    while (length > 0) {
        char c = match[length - 1];
        if (std::strchr(".,;:!?'\"", c)) {
            --length;
        } else if (c == ')') {
            std::string_view head = match.substr(0, length);
            if (std::count(head.begin(), head.end(), '(') >= std::count(head.begin(), head.end(), ')')) break;
            --length;
        } else {
            break;
        }
    }
    return length;
}

// The addresses in `text` between `from` and `to`, which hold valid UTF-8: the pattern reads
// UTF-8, and bytes that are not would lead it astray.
void linkifySpan(const std::string& text, std::size_t from, std::size_t to, std::size_t& done,
                 const std::function<void(std::size_t, std::size_t, std::optional<std::string>)>& piece) {
    GMatchInfo* info = nullptr;
    // The search gets the span as a text of its own, so match positions count from the span's
    // start and from is added back below.
    g_regex_match_full(addressPattern(), text.c_str() + from, static_cast<gssize>(to - from), 0,
                       static_cast<GRegexMatchFlags>(0), &info, nullptr);
    while (info && g_match_info_matches(info)) {
        int matchStart = 0;
        int matchEnd = 0;
        g_match_info_fetch_pos(info, 0, &matchStart, &matchEnd);
        std::size_t start = from + static_cast<std::size_t>(matchStart);
        std::string_view match = std::string_view(text).substr(start, static_cast<std::size_t>(matchEnd - matchStart));
        std::size_t length = addressLength(match);
        std::string address(match.substr(0, length));
        bool bare = g_ascii_strncasecmp(address.c_str(), "www.", 4) == 0;
        // Cutting trailing punctuation can leave neither "www." nor a scheme ("www..", "www.;").
        std::size_t scheme = bare ? 0 : address.find("://");
        bool hasHost = bare ? address.find('.', 4) != std::string::npos
                            : scheme != std::string::npos && address.size() > scheme + 3;
        if (hasHost) {
            std::string lowered = address;
            if (!bare) {
                for (std::size_t i = 0; i < scheme; ++i) lowered[i] = static_cast<char>(g_ascii_tolower(lowered[i]));
            }
            // First the plain text since the last address, then the address. A rejected match
            // leaves done alone, so its text goes out with the next plain piece.
            piece(done, start, std::nullopt);
            piece(start, start + length, bare ? "http://" + address : lowered);
            done = start + length;
        }
        g_match_info_next(info, nullptr);
    }
    // GLib hands out the match info even when nothing matched, so it is freed in that case too.
    if (info) g_match_info_free(info);
}

bool mayHoldAddress(const MarkdownRun& run) {
    // Code and existing links are left whole. The plain search spares most runs the regular
    // expression.
    return !run.code && !run.link &&
           (run.text.find("://") != std::string::npos || run.text.find("www.") != std::string::npos);
}

// `run` cut at its addresses, each made a link, onto the end of `out`.
void appendLinkified(MarkdownRun run, std::vector<MarkdownRun>& out) {
    std::string text = std::move(run.text);  // `run` keeps the style the pieces share
    std::size_t done = 0;
    auto piece = [&](std::size_t from, std::size_t to, std::optional<std::string> link) {
        // Empty pieces arise when an address stands at the very start or end of the text.
        if (to <= from) return;
        MarkdownRun part = run;
        part.text = text.substr(from, to - from);
        part.link = std::move(link);
        out.push_back(std::move(part));
    };
    // Each stretch of valid UTF-8 on its own; a byte that is not stays plain text.
    std::size_t at = 0;
    while (at < text.size()) {
        const gchar* invalid = nullptr;
        g_utf8_validate_len(text.c_str() + at, text.size() - at, &invalid);
        std::size_t end = static_cast<std::size_t>(invalid - text.c_str());
        if (end > at) linkifySpan(text, at, end, done, piece);
        // Steps over the one invalid byte. done is shared by all stretches, so that byte goes out
        // with the next plain piece.
        at = end + 1;
    }
    // An accepted address sets done past its own end, so 0 means there was none and the run passes
    // through uncut.
    if (done == 0) {
        run.text = std::move(text);
        out.push_back(std::move(run));
        return;
    }
    piece(done, text.size(), std::nullopt);
}

}  // namespace

std::string MarkdownInline::escapeBlockMarkers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t start = 0;
    // The equal case handles a text that ends in a line break: its last line is empty, and the
    // loop leaves through the break below. Line breaks are copied one for one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t at = blockMarkerAt(line);
        if (at == std::string_view::npos) {
            out += line;
        } else {
            out += line.substr(0, at);
            out += '\\';
            out += line.substr(at);
        }
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::vector<MarkdownRun> MarkdownInline::parse(std::string_view text) {
    if (text.empty()) return {};
    std::vector<MarkdownRun> runs;
    // Such text would come back from cmark as a single unstyled run, so the parser is not started.
    if (isPlainParagraph(text)) {
        runs.push_back(MarkdownRun{std::string(text)});
        return linkify(std::move(runs));
    }
    std::string source = escapeBlockMarkers(text);
    // The parser and its nodes live in this thread's slabs, which the reset takes back at once.
    struct Reset {
        // Runs on each way out of parse, also when an exception is thrown. It takes the place of
        // freeing the parser and the document one by one.
        ~Reset() { ParseArena::current().reset(); }
    } reset;
    cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_DEFAULT, &arenaMemory);
    if (parser) {
        // Without a tilde there is nothing to strike through.
        if (cmark_syntax_extension* extension = source.find('~') != std::string::npos ? strikethrough() : nullptr)
            cmark_parser_attach_syntax_extension(parser, extension);
        cmark_parser_feed(parser, source.data(), source.size());
        if (cmark_node* document = cmark_parser_finish(parser)) {
            Walk state;
            walk(document, state);
            // The runs own copies of their text, so they outlive the arena's reset.
            runs = std::move(state.runs);
        }
    }
    // Without a parser the text is shown unstyled rather than lost.
    if (!parser && !text.empty()) runs = {MarkdownRun{std::string(text)}};
    return linkify(std::move(runs));
}

std::vector<MarkdownRun> MarkdownInline::linkify(std::vector<MarkdownRun> runs) {
    if (std::none_of(runs.begin(), runs.end(), mayHoldAddress)) return runs;
    std::vector<MarkdownRun> out;
    out.reserve(runs.size() + 2);
    for (auto& run : runs) {
        if (mayHoldAddress(run)) appendLinkified(std::move(run), out);
        else out.push_back(std::move(run));
    }
    return out;
}

std::vector<MarkdownRun> MarkdownInline::runs(const std::string& text) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::vector<MarkdownRun>> cache;
    {
        std::lock_guard guard(lock);
        // Returns a copy made under the lock, because another thread may clear the cache right
        // afterwards.
        if (auto found = cache.find(text); found != cache.end()) return found->second;
    }
    // Parsing happens outside the lock, so a long text does not hold up other threads. Two threads
    // may then parse the same text; emplace keeps the first result, and the two are equal.
    auto made = parse(text);
    std::lock_guard guard(lock);
    // A full cache is emptied at once, with no record of use to maintain; texts still needed are
    // parsed again on their next call.
    if (cache.size() >= kCacheLimit) cache.clear();
    cache.emplace(text, made);
    return made;
}

}  // namespace vesk

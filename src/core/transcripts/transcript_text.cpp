/*
 * Turns raw tool output and agent commands into short readable strings. Each function depends only
 * on its arguments, so there is no shared state and no required call order. `toolResult` hands
 * whatever is neither a string nor a list to `json`. The text form of `ShellCommand::display` asks
 * `wrapper` where the script starts and then removes its quoting, while the word-list form checks
 * its three words directly, since no quoting is left there to undo.
 */
#include "core/transcripts/transcript_text.h"

#include <algorithm>

#include <unicode/utf8.h>

#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::string_view kClipSeparator = "\n\u2026\n";

// Decodes one code point and moves `at` past it. `U8_NEXT` gives a negative value for ill-formed
// bytes but still advances, so the loops below always end. `at` must be less than the text's size.
UChar32 codePointAt(std::string_view text, std::size_t& at) {
    UChar32 c;
    int32_t i = static_cast<int32_t>(at);
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    at = static_cast<std::size_t>(i);
    return c;
}

// The sign is tested before the cast, so ill-formed bytes count as non-white and stay part of a
// word.
bool isWhiteSpace(UChar32 c) { return c >= 0 && unicode::isWhiteSpace(static_cast<char32_t>(c)); }

// The byte offset after the white space that starts at `at`.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        // Decoding moves a copy, so `at` still points at the code point that stops the loop.
        std::size_t next = at;
        if (!isWhiteSpace(codePointAt(text, next))) break;
        at = next;
    }
    return at;
}

// The byte offset of the first white space at or after `at`.
std::size_t skipNonWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        std::size_t next = at;
        if (isWhiteSpace(codePointAt(text, next))) break;
        at = next;
    }
    return at;
}

// Works in one pass from left to right and never searches inserted text again. `from` must not be
// empty, or the search would match at the same place forever.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(from, start);
        if (found == std::string::npos) break;
        out.append(text, start, found - start).append(to);
        start = found + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

bool isShell(std::string_view program) {
    for (auto shell : ShellCommand::shells) {
        if (program == shell) return true;
    }
    return false;
}

}  // namespace

std::string TranscriptText::clip(std::string_view text, std::size_t limit) {
    // A character takes at least one byte, so a text this short in bytes can't exceed the limit
    // and needs no grapheme count.
    if (text.size() <= limit) return std::string(text);
    // Integer division rounds both shares down: a limit of 2000 gives 600 and 1400, a limit of 5
    // gives 1 and 3. The separator comes on top of these shares.
    const std::size_t head = limit * 3 / 10;
    const std::size_t tail = limit * 7 / 10;
    if (graphemes::count(text) <= limit) return std::string(text);
    std::string_view first = graphemes::prefix(text, head);
    std::string_view last = graphemes::suffix(text, tail);
    std::string out;
    out.reserve(first.size() + kClipSeparator.size() + last.size());
    out.append(first).append(kClipSeparator).append(last);
    return out;
}

std::string TranscriptText::json(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
    return json::dump(*value);
}

std::string TranscriptText::toolResult(const Json* value) {
    if (value && value->is_string()) return value->get<std::string>();
    if (!value || !value->is_array()) return json(value);
    std::string out;
    bool first = true;
    for (const Json& element : *value) {
        const Json* text = element.is_string() ? &element : json::member(element, "text");
        if (!text || !text->is_string()) continue;
        const auto& piece = text->get_ref<const std::string&>();
        // Skipped before the line feed is added, so empty pieces leave no blank lines: ["a", "",
        // {"text": "b"}] gives "a\nb". A list without any text gives "", not its JSON.
        if (piece.empty()) continue;
        if (!first) out += '\n';
        out += piece;
        first = false;
    }
    return out;
}

std::string TranscriptText::failureReason(std::string_view text) {
    constexpr std::string_view open = "<tool_use_error>", close = "</tool_use_error>";
    std::string out;
    while (!text.empty()) {
        std::size_t at = text.find(open);
        std::size_t end = text.find(close);
        // `npos` is the largest value, so the minimum picks the nearer tag, or `npos` when neither
        // is left and the rest is copied whole. Tags needn't be paired: "a<tool_use_error>b" gives
        // "ab".
        std::size_t cut = std::min(at, end);
        out += text.substr(0, cut);
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + (cut == at ? open.size() : close.size()));
    }
    return std::string(unicode::trimmed(out));
}

std::string ShellCommand::display(const std::vector<std::string>& words) {
    if (words.size() == 3 && (words[1] == "-lc" || words[1] == "-c")) {
        std::string_view program = words[0];
        while (program.size() > 1 && program.back() == '/') program.remove_suffix(1);
        // For "/bin/zsh" the last slash is at 4, which leaves "zsh". The size test keeps a lone
        // "/" from becoming empty.
        std::size_t slash = program.rfind('/');
        if (slash != std::string_view::npos && program.size() > 1) program.remove_prefix(slash + 1);
        if (isShell(program)) return words[2];
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += ' ';
        out += words[i];
    }
    return out;
}

std::size_t ShellCommand::wrapper(std::string_view command) {
    std::size_t start = skipWhiteSpace(command, 0);
    std::size_t end = skipNonWhiteSpace(command, start);
    std::string_view program = command.substr(start, end - start);
    bool shell = false;
    for (std::string_view name : shells) {
        // "bash" also ends with "sh", but the "ba" left over is neither empty nor ends in a slash,
        // so only the name "bash" matches it. The same test rejects "fish".
        if (!program.ends_with(name)) continue;
        std::string_view path = program.substr(0, program.size() - name.size());
        if (path.empty() || path.back() == '/') shell = true;
    }
    if (!shell || end == command.size()) return 0;
    std::size_t option = skipWhiteSpace(command, end);
    std::string_view rest = command.substr(option);
    std::size_t optionLength = rest.starts_with("-lc") ? 3 : rest.starts_with("-c") ? 2 : 0;
    if (optionLength == 0) return 0;
    std::size_t afterOption = option + optionLength;
    std::size_t script = skipWhiteSpace(command, afterOption);
    // White space must follow the option, so "bash -cls" is no match. For "bash -lc ls" the option
    // starts at 5 and ends at 8, and the result is 9. A real match is never 0, which leaves 0 free
    // to mean none.
    return script > afterOption ? script : 0;
}

std::string ShellCommand::display(std::string_view command) {
    std::size_t matched = wrapper(command);
    if (matched == 0) return std::string(unicode::trimmed(command));
    std::string_view rest = unicode::trimmed(command.substr(matched));
    // The size test keeps a single quote mark from counting as both the opening and the closing
    // one. Inside, '\'' is how a shell writes one quote, so 'it'\''s' becomes it's.
    if (rest.size() >= 2 && rest.front() == '\'' && rest.back() == '\'') {
        std::string script(rest.substr(1, rest.size() - 2));
        replaceAll(script, "'\\''", "'");
        return script;
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        std::string script(rest.substr(1, rest.size() - 2));
        replaceAll(script, "\\\"", "\"");
        replaceAll(script, "\\$", "$");
        replaceAll(script, "\\`", "`");
        replaceAll(script, "\\\\", "\\");
        return script;
    }
    return std::string(rest);
}

}  // namespace vesk

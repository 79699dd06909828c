#include "core/transcripts/transcript_text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace vesk {
namespace {

constexpr std::string_view kClipSeparator = "\n\u2026\n";

// ASCII text without carriage returns has one character per byte (CR LF is one character).
bool oneCharacterPerByte(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || c == '\r') return false;
    }
    return true;
}

icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

std::string clipByCharacters(std::string_view text, std::size_t limit, std::size_t head, std::size_t tail) {
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    breaks->setText(&ut, status);
    if (U_FAILURE(status)) {
        utext_close(&ut);
        return std::string(text);
    }
    std::size_t count = 0;
    breaks->first();
    while (count <= limit && breaks->next() != icu::BreakIterator::DONE) ++count;
    std::string out;
    if (count <= limit) {
        out = std::string(text);
    } else {
        breaks->first();
        auto headEnd = static_cast<std::size_t>(breaks->next(static_cast<int32_t>(head)));
        breaks->last();
        auto tailStart = static_cast<std::size_t>(breaks->next(-static_cast<int32_t>(tail)));
        out.reserve(headEnd + kClipSeparator.size() + text.size() - tailStart);
        out.append(text.substr(0, headEnd)).append(kClipSeparator).append(text.substr(tailStart));
    }
    breaks->setText(icu::UnicodeString());
    utext_close(&ut);
    return out;
}

UChar32 codePointAt(std::string_view text, std::size_t& at) {
    UChar32 c;
    int32_t i = static_cast<int32_t>(at);
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    at = static_cast<std::size_t>(i);
    return c;
}

bool isWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// The byte offset after the white space that starts at `at`.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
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

std::string_view trimmed(std::string_view text) {
    std::size_t start = skipWhiteSpace(text, 0);
    std::size_t end = text.size();
    while (end > start) {
        int32_t i = static_cast<int32_t>(end);
        UChar32 c;
        U8_PREV(text.data(), 0, i, c);
        if (!isWhiteSpace(c)) break;
        end = static_cast<std::size_t>(i);
    }
    return text.substr(start, end - start);
}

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

}  // namespace

std::string TranscriptText::clip(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    const std::size_t head = limit * 3 / 10;
    const std::size_t tail = limit * 7 / 10;
    if (!oneCharacterPerByte(text)) return clipByCharacters(text, limit, head, tail);
    std::string out;
    out.reserve(head + kClipSeparator.size() + tail);
    out.append(text.substr(0, head)).append(kClipSeparator).append(text.substr(text.size() - tail));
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
        if (piece.empty()) continue;
        if (!first) out += '\n';
        out += piece;
        first = false;
    }
    return out;
}

bool ShellCommand::isShell(std::string_view programName) {
    return programName == "zsh" || programName == "bash" || programName == "sh";
}

std::string ShellCommand::display(const std::vector<std::string>& words) {
    if (words.size() == 3 && (words[1] == "-lc" || words[1] == "-c")) {
        std::string_view program = words[0];
        while (program.size() > 1 && program.back() == '/') program.remove_suffix(1);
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

std::size_t ShellCommand::wrapperLength(std::string_view command) {
    std::size_t start = skipWhiteSpace(command, 0);
    std::size_t end = skipNonWhiteSpace(command, start);
    std::string_view program = command.substr(start, end - start);
    bool shell = false;
    for (std::string_view name : {"zsh", "bash", "sh"}) {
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
    return script > afterOption ? script : 0;
}

std::string ShellCommand::display(std::string_view command) {
    std::size_t wrapper = wrapperLength(command);
    if (wrapper == 0) return std::string(trimmed(command));
    std::string_view rest = trimmed(command.substr(wrapper));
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

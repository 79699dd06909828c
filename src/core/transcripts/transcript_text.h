#pragma once
// Small text operations that decide what a transcript shows. A "character" is an extended
// grapheme cluster.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk {

struct TranscriptText {
    // The limit every tool preview is clipped to.
    static constexpr std::size_t previewLimit = 2000;
    // The limit of the question tool's input, which is kept whole to be read back.
    static constexpr std::size_t questionLimit = 256 * 1024;

    // The text unchanged when it has at most `limit` characters; otherwise its first limit×3/10
    // characters, "\n…\n" and its last limit×7/10 characters.
    static std::string clip(std::string_view text, std::size_t limit = previewLimit);
    // Absent or null: ""; a string: itself; a list or object: compact JSON with sorted keys and
    // plain slashes; a number: its decimal form; a boolean: "1" or "0".
    static std::string json(const Json* value);
    static std::string json(const Json& value) { return json(&value); }
    // A tool result's content: a string itself; a list: the non-empty texts of its strings and of
    // its objects' "text" joined by line feeds; anything else json(value).
    static std::string toolResult(const Json* value);
    static std::string toolResult(const Json& value) { return toolResult(&value); }
    // A failed tool's reason without the "<tool_use_error>" wrapping the agent puts around it.
    static std::string failureReason(std::string_view text);
};

// A shell command as the user should read it, without the login-shell wrapper an agent put around it.
struct ShellCommand {
    // The shell programs whose "-c"/"-lc" wrapper is dropped.
    static constexpr std::array<std::string_view, 3> shells{"zsh", "bash", "sh"};
    // Three words of a shell, "-lc" or "-c", and a script give the script; otherwise the words
    // joined by blanks.
    static std::string display(const std::vector<std::string>& words);
    // Drops a leading "[path/]zsh|bash|sh -c|-lc " and the script's quoting; otherwise trims.
    static std::string display(std::string_view command);
    // Matches "^\s*(?:\S*/)?(?:zsh|bash|sh)\s+-l?c\s+" (Unicode white space) at the start of
    // `command`; the length of the match, 0 when there is none.
    static std::size_t wrapper(std::string_view command);
};

}  // namespace vesk

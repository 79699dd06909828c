#pragma once
// Small text operations that decide what a transcript shows. A "character" is an extended
// grapheme cluster.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk {

struct TranscriptText {
    // The limit every tool preview is clipped to.
    static constexpr std::size_t previewLimit = 2000;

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
};

// A shell command as the user should read it, without the login-shell wrapper an agent put around it.
struct ShellCommand {
    // "zsh", "bash", "sh".
    static bool isShell(std::string_view programName);
    // Three words of a shell, "-lc" or "-c", and a script give the script; otherwise the words
    // joined by blanks.
    static std::string display(const std::vector<std::string>& words);
    // Drops a leading "[path/]zsh|bash|sh -c|-lc " and the script's quoting; otherwise trims.
    static std::string display(std::string_view command);
    // The length of the wrapper matched at the start of `command`, or 0 when there is none.
    static std::size_t wrapperLength(std::string_view command);
};

}  // namespace vesk

#pragma once
// Short readable text from the raw text of a request: previews, one-line titles, plain lines and
// clipped text. Limits count characters as users see them. Safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace vesk::SessionText {

// The request without injected blocks, tags, header and page preamble, cut to `limit` characters.
std::string preview(std::string_view text, std::size_t limit);

// The first line of the preview that holds a letter or digit, plain and clipped; nothing when none does.
std::optional<std::string> title(std::string_view text, std::size_t limit);

// One line without markdown markers, white space collapsed to single spaces.
std::string plain(std::string_view text);

// The text when it fits, else a clipped text ending in "…" of at most `limit` characters.
std::string truncate(std::string_view text, std::size_t limit);

}  // namespace vesk::SessionText

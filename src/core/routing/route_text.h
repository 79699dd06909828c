#pragma once
// Small text rules shared by the routing catalogue, prompts and answers.

#include <string>
#include <string_view>

namespace vesk::route_text {

// White space and line breaks collapsed to single spaces, none at the ends.
std::string collapsed(std::string_view text);

// The text on one line, cut at a word to at most `limit` characters ending in "…".
std::string line(std::string_view text, std::size_t limit);

// Trims white space other than line breaks from both ends.
std::string_view trimmedBlanks(std::string_view text);

}  // namespace vesk::route_text

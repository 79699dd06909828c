#pragma once
// Text trimming and cutting by extended grapheme clusters, for the text that is embedded.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::text_cuts {

// Without Unicode white space (line ends included) at both ends.
std::string trimmed(std::string_view text);
// The words of the text (split at Unicode white space) joined with single spaces.
std::string joinedWords(std::string_view text);
// The first `count` extended grapheme clusters.
std::string prefix(std::string_view text, std::size_t count);

}  // namespace vesk::text_cuts

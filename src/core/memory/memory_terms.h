#pragma once
// The search words of a query, as the history views split it: letters and digits, longer than
// two characters, no common words, each once in order of first appearance.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::memory_terms {

std::vector<std::string> terms(std::string_view text);

}  // namespace vesk::memory_terms

#pragma once
// Trimming as the folder and git readers need it: spaces and tabs only.

#include <string_view>

namespace vesk::plain_lines {

inline std::string_view trimmed(std::string_view text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace vesk::plain_lines

#pragma once
// Text quoted for a POSIX shell command line.

#include <string>

namespace vesk::testing {

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace vesk::testing

#pragma once
// Fragments of names that mark a value as a secret (an argument, an option, a query parameter).

#include <array>
#include <string_view>

namespace vesk {

inline constexpr std::array<std::string_view, 9> secretWords = {
    "token", "pass", "secret", "key", "auth", "cred", "cookie", "session", "apikey",
};

// Whether a lower-case name holds any of `secretWords`.
inline bool containsSecretWord(std::string_view lowerName) {
    for (std::string_view word : secretWords)
        if (lowerName.find(word) != std::string_view::npos) return true;
    return false;
}

}  // namespace vesk

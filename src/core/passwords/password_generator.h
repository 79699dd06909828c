#pragma once
// Strong passwords for new-password fields, drawn from the kernel's random source.

#include <optional>
#include <string>

namespace vesk {

// What a field asks of its value: its minlength, maxlength and pattern attributes.
struct PasswordRules {
    std::optional<int> minLength;
    std::optional<int> maxLength;
    std::string pattern;  // empty: none
    bool operator==(const PasswordRules&) const = default;
};

namespace password_generator {

constexpr int preferredLength = 20;

// A password of 20 characters of letters and digits without look-alikes and the symbols - _ . ! @ #
// (which sites' forms take), or the nearest length the field allows, with a lower-case and an
// upper-case letter, a digit and a symbol, fewer kinds when the pattern takes no other; nothing when
// no password from the alphabet fits the rules. A pattern that does not compile is ignored, as
// the engine ignores it.
std::optional<std::string> strong(const PasswordRules& rules = {});

// Whether `password` fits the rules.
bool fits(const std::string& password, const PasswordRules& rules);

}  // namespace password_generator
}  // namespace vesk

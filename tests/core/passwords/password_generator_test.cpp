// Strong passwords for new password fields: the length and kinds of characters, and the rules a
// field gives (minlength, maxlength, pattern) kept or, where nothing can keep them, no password.

#include <gtest/gtest.h>

#include <set>

#include "core/passwords/password_generator.h"

namespace vesk {
namespace {

// The symbols a password may draw from; the first test demands at least one of them in each
// password.
constexpr std::string_view kSymbols = "-_.!@#";

TEST(PasswordGenerator, TwentyCharactersOfEveryKindAndNeverTheSameTwice) {
    std::set<std::string> seen;
    // Many rounds, because a generator that guarantees no kind of character would still include
    // all four by luck most of the time.
    for (int i = 0; i < 200; ++i) {
        auto password = password_generator::strong();
        ASSERT_TRUE(password);
        ASSERT_EQ(password->size(), 20u);
        // The alphabets leave out l, I, O, 0 and 1, so a password whose only digit was 1 would
        // fail here too.
        EXPECT_NE(password->find_first_of("abcdefghijkmnopqrstuvwxyz"), std::string::npos) << *password;
        EXPECT_NE(password->find_first_of("ABCDEFGHJKLMNPQRSTUVWXYZ"), std::string::npos) << *password;
        EXPECT_NE(password->find_first_of("23456789"), std::string::npos) << *password;
        EXPECT_NE(password->find_first_of(kSymbols), std::string::npos) << *password;
        EXPECT_EQ(password->find_first_of("Il1O0 \"'<>\\"), std::string::npos)
            << "no look-alikes or quoting: " << *password;
        seen.insert(*password);
    }
    // A set drops repeats, so 200 entries mean that no two passwords were equal.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(PasswordGenerator, KeepsTheFieldsRulesOrGivesNone) {
    struct Case {
        // Filled in the order minlength, maxlength, pattern.
        PasswordRules rules;
        std::optional<std::size_t> length;  // none: no password fits
        std::string allowed;                // every character from here; empty: any of the set
        const char* why;
    };
    // The default of 20 holds unless a rule moves it: a maximum of 12 gives 12, a minimum of 32
    // gives 32, and 8 to 64 leaves 20. A pattern can fix the length by itself, as \d{6} gives 6,
    // or combine with a maximum, as {8,} with 10 gives 10.
    const Case cases[] = {
        {{std::nullopt, 12, ""}, 12, "", "maxlength shortens"},
        {{32, std::nullopt, ""}, 32, "", "minlength lengthens"},
        {{8, 64, ""}, 20, "", "20 fits between"},
        {{std::nullopt, std::nullopt, "[a-zA-Z0-9]+"},
         20,
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789",
         "no symbols"},
        {{std::nullopt, std::nullopt, "\\d{6}"}, 6, "23456789", "a PIN the pattern fixes"},
        {{std::nullopt, 10, "[a-z0-9]{8,}"},
         10,
         "abcdefghijkmnopqrstuvwxyz23456789",
         "lower case and digits, shortened"},
        {{std::nullopt, std::nullopt, "(["}, 20, "", "a pattern that does not compile is ignored"},
        {{std::nullopt, 0, ""}, std::nullopt, "", "maxlength 0"},
        {{30, 10, ""}, std::nullopt, "", "minlength above maxlength"},
        {{std::nullopt, std::nullopt, "[IlO01]+"}, std::nullopt, "", "a pattern only look-alikes meet"},
    };
    for (const auto& each : cases) {
        auto password = password_generator::strong(each.rules);
        if (!each.length) {
            EXPECT_FALSE(password) << each.why << ": " << password.value_or("");
            continue;
        }
        // Ends the whole test, not just this case, since the lines below dereference the password.
        ASSERT_TRUE(password) << each.why;
        EXPECT_EQ(password->size(), *each.length) << each.why;
        if (!each.allowed.empty()) {
            EXPECT_EQ(password->find_first_not_of(each.allowed), std::string::npos) << each.why << ": " << *password;
        }
        // Runs the generator's own rule check on its result, including the case whose pattern does
        // not compile.
        EXPECT_TRUE(password_generator::fits(*password, each.rules)) << each.why;
    }
}

}  // namespace
}  // namespace vesk

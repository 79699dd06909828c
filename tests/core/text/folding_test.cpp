// Folding straight to UTF-8 gives what folding to scalars and encoding them gives.

#include <gtest/gtest.h>

#include "core/text/folding.h"

namespace vesk::testing {
namespace {

TEST(Folding, FoldedUTF8IsTheFoldedScalarsEncoded) {
    const std::string cases[] = {
        "",
        "Plain ASCII Report 2024",
        "Café weekly",
        "ÉCOLE Straße",
        "ＣＡＦＥ ｔｅａ",
        "e\u0301t\u00E9",            // a combining accent and a composed one
        "\xF0\x9F\x8C\x8D globe",  // outside the basic plane
        "bad \xC3 byte \xFF end",   // broken sequences
        "\xE2\x82",                 // cut short at the end
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(folding::foldedUTF8(text), folding::utf8(folding::folded(text))) << text;
    }
    EXPECT_EQ(folding::foldedUTF8("Café ＴＥＡ"), "cafe tea");
}

TEST(Folding, EncodingReplacesWhatIsNoScalar) {
    EXPECT_EQ(folding::utf8(U"a\U0001F30Db"), "a\xF0\x9F\x8C\x8D" "b");
    EXPECT_EQ(folding::utf8(std::u32string{U'a', char32_t(0xD800), U'b', char32_t(0x110000)}), "a\uFFFDb\uFFFD");
}

}  // namespace
}  // namespace vesk::testing

/*
 * Checks that the reader's text scale becomes a body size in pixels and that the style sheet
 * carries that size, both palettes and the article's scope. The sheet is checked as text, by
 * searching for declarations and comparing their positions with the dark media query.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/reader/reader_look.h"

namespace vesk {
namespace {

// The size is 19 times the scale, so 1.25 gives 23.75. Both ends, 0.5 and 3, are allowed. Values
// outside are replaced rather than clamped: 3.5 gives 19, not 57.
TEST(ReaderLook, BodyFollowsTheTextSizeWithinItsRange) {
    struct Case {
        double scale;
        double pixels;
    };
    const Case cases[] = {
        {1, 19},
        {1.25, 23.75},
        {0.85, 16.15},
        {0.5, 9.5},
        {3, 57},
        // Out of range or not a number: the standard size.
        {0.4, 19},
        {3.5, 19},
        {0, 19},
        {-1, 19},
        {std::numeric_limits<double>::quiet_NaN(), 19},
        {std::numeric_limits<double>::infinity(), 19},
    };
    for (const auto& c : cases) {
        ReaderLook look;
        look.textScale = c.scale;
        EXPECT_DOUBLE_EQ(look.bodyPixels(), c.pixels) << c.scale;
    }
}

TEST(ReaderLook, StyleSheetHoldsBothPalettesTheSizeAndTheType) {
    ReaderLook look{
        1.25, {"#fff", "#eee", "#111", "#444", "#ccc", "#00f"}, {"#000", "#050505", "#f0f0f0", "#aaa", "#333", "#8af"}};
    std::string sheet = look.styleSheet();
    auto dark = sheet.find("@media (prefers-color-scheme: dark)");
    ASSERT_NE(dark, std::string::npos);
    // Light first, dark inside the query.
    EXPECT_LT(sheet.find("--vesk-paper:#fff;"), dark);
    EXPECT_GT(sheet.find("--vesk-paper:#000;"), dark);
    EXPECT_GT(sheet.find("--vesk-link:#8af;"), dark);
    EXPECT_NE(sheet.find("html.vesk-reader body{font-size:23.75px}"), std::string::npos);
    EXPECT_NE(sheet.find("font-family:serif"), std::string::npos);
    EXPECT_NE(sheet.find("html.vesk-reader main{max-width:34em"), std::string::npos);
    // Every rule is scoped to the article's root, so the sheet touches no page.
    for (std::size_t at = sheet.find('}'); at != std::string::npos && at + 2 < sheet.size();
         at = sheet.find('}', at + 1)) {
        // Twenty characters hold the 16 of "html.vesk-reader" plus up to four line breaks or
        // closing braces, which the next step strips. Braces follow each other where the media
        // query closes.
        std::string next = sheet.substr(at + 1, 20);
        while (!next.empty() && (next.front() == '\n' || next.front() == '}')) next.erase(0, 1);
        if (next.empty()) continue;
        EXPECT_TRUE(next.starts_with("html.vesk-reader") || next.starts_with("@media")) << next;
    }
}

}  // namespace
}  // namespace vesk

#include <gtest/gtest.h>

#include "core/composer/composer_chip.h"
#include "core/text/graphemes.h"

namespace vesk {
namespace {

TEST(ComposerAttachmentCombined, NumbersThePagesWithinTheBudget) {
    const std::vector<PageContext> two{{.url = "https://a.example/", .title = "Shop", .text = "Price\n  $899\tnow"},
                                       {.url = "https://b.example/", .title = ""}};
    PageContext all = ComposerAttachment::combined(two, "Laptops", "https://a.example/");
    EXPECT_EQ(all.url, "https://a.example/");
    EXPECT_EQ(all.title, "Laptops · 2 tabs");
    EXPECT_EQ(all.text, "The user attached 2 open tabs from the group \"Laptops\".\n"
                        "\n[1] Shop\nhttps://a.example/\nPrice $899 now\n"
                        "\n[2] https://b.example/\nhttps://b.example/\n(Only the address and title are available.)\n");
    EXPECT_TRUE(all.selection.empty());
    EXPECT_FALSE(all.isSensitive || all.isPrivate || all.textWithheld || all.textUnavailable);

    EXPECT_TRUE(ComposerAttachment::combined({two[0]}, "One", "x").text.starts_with("The user attached 1 open tab from"));

    std::vector<PageContext> many(8, PageContext{.url = "https://c.example/", .title = "C", .text = std::string(3000, 'w')});
    PageContext cut = ComposerAttachment::combined(many, "Big", "https://c.example/");
    EXPECT_EQ(graphemes::count(cut.text), 16'000u);
    EXPECT_NE(cut.text.find("\n[7] C\n"), std::string::npos);
    EXPECT_EQ(cut.text.find("\n[8] C\n"), std::string::npos) << "no page is added past 15,999 characters";
    EXPECT_EQ(cut.text.find(std::string(2401, 'w')), std::string::npos) << "each text is cut to 2,400 characters";
}

}  // namespace
}  // namespace vesk

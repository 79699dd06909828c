/*
 * Tests how several attached tabs are folded into a single page context for the agent. The first
 * test calls the folding function with ready-made contexts and pins its wording and length limits.
 * The fixture tests go through the full reading path, where the model input filter withholds
 * private and sensitive pages and keeps a count, and where reading stops once the text is full.
 */
#include <gtest/gtest.h>

#include "core/browser/window_fixture.h"
#include "core/composer/composer_chip.h"
#include "core/text/graphemes.h"

namespace vesk {
namespace {

TEST(ComposerAttachmentCombined, NumbersThePagesWithinTheBudget) {
    // Runs of whitespace collapse to one space, so the first text comes out as "Price $899 now".
    // The second page has neither title nor text: its address stands in for the title, and a note
    // takes the place of the text.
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

    // Each text is cut from 3,000 to 2,400 characters. The opening line takes 52 and a whole page
    // 2,427 with its heading, so six pages reach 14,614. The seventh starts within the budget and
    // is cut short, and the eighth has no room.
    std::vector<PageContext> many(8, PageContext{.url = "https://c.example/", .title = "C", .text = std::string(3000, 'w')});
    PageContext cut = ComposerAttachment::combined(many, "Big", "https://c.example/");
    EXPECT_EQ(graphemes::count(cut.text), 16'000u);
    EXPECT_NE(cut.text.find("\n[7] C\n"), std::string::npos);
    EXPECT_EQ(cut.text.find("\n[8] C\n"), std::string::npos) << "no page is added past 15,999 characters";
    EXPECT_EQ(cut.text.find(std::string(2401, 'w')), std::string::npos) << "each text is cut to 2,400 characters";
}

// Attached tabs are read one at a time through the filter; each page that goes out is counted once.
class ComposerAttachmentReading : public ::testing::Test {
protected:
    struct Page : testing::FakePage {
        PageContext context;
        int reads = 0;
        // Answers synchronously, which is what lets the read helper return a result without
        // running a main loop. The count shows whether a page was asked at all.
        void pageContext(double, std::function<void(PageContext)> done) override {
            ++reads;
            done(context);
        }
    };
    // The tab takes shared ownership of the page, so the returned reference stays valid as long as
    // the tab keeps it.
    Page& page(const std::string& name, PageContext context) {
        auto made = std::make_shared<Page>();
        made->context = std::move(context);
        window.tab(name)->webView = made;
        return *made;
    }
    std::optional<PageContext> read(std::vector<std::string> names) {
        ComposerAttachment attachment{"Trip", {}};
        for (const auto& name : names) attachment.tabIDs.push_back(window.id(name));
        // Two layers of optional: the outer one tells whether the callback ran, the inner one
        // whether there was anything to attach. Both would look the same with a single layer.
        std::optional<std::optional<PageContext>> result;
        attachment.pageContext(*window.model, filter, [&](std::optional<PageContext> folded) { result = folded; });
        EXPECT_TRUE(result) << "fake pages answer at once";
        return result.value_or(std::nullopt);
    }
    ModelInputFilter::Ledger ledger() const { return filter.counts(ModelInputSite::taskContext); }

    testing::Window window{"a b c d e f g h -"};
    SensitivePageDetector detector;
    // Built on the detector, so it has to be declared after it.
    ModelInputFilter filter{detector};
};

TEST_F(ComposerAttachmentReading, WithholdsPrivateAndSensitivePagesAndCountsEachOnce) {
    page("a", {.url = "https://a.example/", .title = "A", .isPrivate = true});
    page("b", {.url = "https://b.example/pay?card=1#x", .title = "Pay", .text = "secret", .isSensitive = true});
    page("c", {.url = "https://c.example/", .title = "C", .text = "body", .selection = "chosen"});
    // The two kinds of withheld page end differently. Private page a vanishes, so the title says 2
    // tabs and numbering starts at Pay. Sensitive page b stays listed by title and address, but
    // without its text and with "?card=1#x" cut from the address.
    auto folded = read({"a", "b", "c"});
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->url, "https://c.example/") << "the first page that is not withheld";
    EXPECT_EQ(folded->title, "Trip · 2 tabs");
    EXPECT_NE(folded->text.find("\n[1] Pay\nhttps://b.example/pay\n(Only the address"), std::string::npos) << folded->text;
    EXPECT_EQ(folded->text.find("secret"), std::string::npos);
    EXPECT_NE(folded->text.find("\nchosen\n"), std::string::npos) << "the selection, not the text";
    // Three pages passed the filter and two were withheld, a and b. Reading a once more below
    // raises both numbers by one.
    EXPECT_EQ(ledger(), (ModelInputFilter::Ledger{3, 2}));

    EXPECT_FALSE(read({"a"})) << "a private page alone gives nothing";
    EXPECT_EQ(ledger(), (ModelInputFilter::Ledger{4, 3}));
}

TEST_F(ComposerAttachmentReading, StopsReadingOnceTheTextIsFull) {
    // The pages are kept by pointer so that their read counts can be checked after the fold.
    std::vector<Page*> pages;
    std::vector<std::string> names{"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const auto& name : names)
        pages.push_back(&page(name, {.url = "https://" + name + ".example/", .title = name, .text = std::string(2400, 'w')}));
    auto folded = read(names);
    ASSERT_TRUE(folded);
    EXPECT_EQ(graphemes::count(folded->text), 16'000u);
    EXPECT_EQ(pages[6]->reads, 1);
    EXPECT_EQ(pages[7]->reads, 0) << "the eighth page is never read";
    // The ledger counts pages actually read, so the eighth is missing here and from the title as
    // well, although eight tabs were attached.
    EXPECT_EQ(ledger().passes, 7);
    EXPECT_EQ(folded->title, "Trip · 7 tabs");
}

}  // namespace
}  // namespace vesk

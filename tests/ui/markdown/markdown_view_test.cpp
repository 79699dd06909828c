// Thread prose in a real window: chips under inline code, links that open only web addresses,
// code boxes with their copy button, segments, and the look in light and dark.
#include <gdkmm/clipboard.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "core/markdown/markdown_document.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/markdown/markdown_view.h"

namespace vesk {
namespace {

using testing::runUntil;
using B = MarkdownBlock;

// Returns from its constructor once the child is mapped and has a width, so a test can ask for
// positions straight away. The child is declared before this object in each test, so the window is
// destroyed first and the child after it.
struct Shown {
    Gtk::Window window;
    explicit Shown(Gtk::Widget& child, int width = 420) {
        window.set_default_size(width, -1);
        window.set_child(child);
        window.present();
        runUntil([&] { return child.get_mapped() && child.get_width() > 0; });
        EXPECT_TRUE(testing::laidOutAndDrawn(child));
    }
    ~Shown() { window.destroy(); }
};

TEST(ProseView, ChipsAndLinksThatOpenOnlyWebAddresses) {
    std::vector<std::string> opened;
    ProseView prose(ProseSize{13.5, 21}, [&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    prose.setBlocks({B::paragraph("`make` first, then see https://example.org/docs and [local](file:///etc/passwd) "
                                  "or [script](javascript:alert(1)) and [web](https://vesk.example/a).")});
    Shown shown(prose);

    ASSERT_EQ(prose.chips().size(), 1u) << "inline code sits on one chip";
    auto text = prose.get_buffer()->get_text();
    EXPECT_TRUE(text.raw().starts_with("\u200amake")) << "a chip at the start gets a hair space";

    // Clicks just inside the first occurrence of a word. `find` gives a byte offset, but text
    // iterators count characters: the hair space in front takes three bytes and one character, so
    // "make" at byte 3 is character 1. The added 1 steps past the word's first letter, away from
    // the edge of a link.
    auto clickOn = [&](const std::string& word) {
        auto at = text.raw().find(word);
        Gdk::Rectangle where;
        prose.get_iter_location(prose.get_buffer()->get_iter_at_offset(
                                    static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + at)) + 1),
                                where);
        return prose.openLinkAt(where.get_x() + 1, where.get_y() + where.get_height() / 2);
    };
    EXPECT_TRUE(clickOn("example.org"));
    EXPECT_FALSE(clickOn("local")) << "a file link is plain text";
    EXPECT_FALSE(clickOn("script")) << "a script link is plain text";
    EXPECT_TRUE(clickOn("web"));
    // The handler heard of the two web addresses alone, in click order, so a refused link never
    // reaches it.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/docs", "https://vesk.example/a"}));
}

TEST(CodeBlockView, CopiesItsTextAndSaysSoForAWhile) {
    CodeBlockView code("npm test\nnpm run build");
    Shown shown(code);
    g_signal_emit_by_name(code.copyButton().gobj(), "clicked");
    // Read with no wait in between, so the label has to change within the click itself.
    EXPECT_EQ(code.copyButton().get_label(), "Copied");
    std::string pasted;
    // The clipboard answers later, through the main loop, which is why the text is awaited before
    // it is compared.
    code.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = code.get_clipboard()->read_text_finish(result);
    });
    EXPECT_TRUE(runUntil([&] { return !pasted.empty(); }));
    EXPECT_EQ(pasted, "npm test\nnpm run build");
    EXPECT_TRUE(runUntil([&] { return code.copyButton().get_label() == "Copy"; }, 3000));
}

TEST(MarkdownContent, SegmentsProseCodeAndRules) {
    using K = MarkdownContent::Segment::Kind;
    auto kinds = [](const std::vector<MarkdownBlock>& blocks) {
        std::vector<K> out;
        for (const auto& segment : MarkdownContent::segments(blocks)) out.push_back(segment.kind);
        return out;
    };
    EXPECT_EQ(kinds({B::paragraph("a"), B::code("c", "x"), B::paragraph("b")}), (std::vector<K>{K::prose, K::code, K::prose}));
    EXPECT_EQ(kinds({B::table("| a |\n|---|")}), (std::vector<K>{K::code}));
    // Neighbouring prose blocks share a segment: the heading and the list item become one, the
    // rule stands alone and the quote starts another, so four blocks give three segments.
    EXPECT_EQ(kinds({B::heading(1, "h"), B::listItem("\u2022", 0, "i"), B::rule(), B::quote("q")}),
              (std::vector<K>{K::prose, K::rule, K::prose}));
}

TEST(MarkdownContent, LooksInLightAndDark) {
    std::string answer = testing::readFile(testing::fixture("markdown/corpus.md"));
    // Keeps what stands before the first "***". Without that mark `find` gives npos and the whole
    // text stays.
    answer = answer.substr(0, answer.find("***"));
    for (bool dark : {false, true}) {
        // Set before the content is built, so it is made and drawn under the look being pictured.
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        MarkdownContent content(ProseSize{13.5, 21}, {});
        content.setBlocks(MarkdownParser::parse(answer));
        Gtk::Box paper;
        paper.add_css_class("vesk-paper");
        paper.append(content);
        content.set_margin(16);
        Shown shown(paper, 560);
        // A loaded machine may draw the first frame late.
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(paper); }));
        testing::render(paper, testing::screenshotPath(dark ? "markdown-dark.png" : "markdown-light.png"));
    }
    // The settings are shared by the whole process, so the override is cleared for the tests that
    // follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk

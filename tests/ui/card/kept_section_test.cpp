// Kept passages on a real page: painted in the card's overlay, and listed by the chip's section,
// in light and dark.

#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "ui/card/card_fixture.h"
#include "ui/card/kept_section.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/vesk_color.h"
#include "ui/pageoverlay/page_overlay_view.h"

namespace vesk::testing {
namespace {

// The texts of the labels and buttons under a widget, in order.
void texts(Gtk::Widget& widget, std::vector<std::string>& out) {
    // The widget itself is recorded before its children, so the result is in depth-first order and
    // a heading at the top comes out as the first entry.
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) texts(*child, out);
}
std::vector<std::string> texts(Gtk::Widget& widget) {
    std::vector<std::string> out;
    texts(widget, out);
    return out;
}
// Declared ahead of its body because button uses it first.
bool has(const std::vector<std::string>& list, const std::string& text);
// A button's title is looked for among the labels beneath it, so a button with a composed child is
// found too. The match is on the whole text, the first hit in tree order wins, and null comes back
// when there is none.
Gtk::Button* button(Gtk::Widget& widget, const std::string& title) {
    if (auto* found = dynamic_cast<Gtk::Button*>(&widget); found && has(texts(*found), title)) return found;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* inner = button(*child, title)) return inner;
    }
    return nullptr;
}
bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST(KeptSection, PaintsKeptPassagesAndListsThemInLightAndDark) {
    LocalServer server;
    server.route("/essay", ServerResponse{200, "text/html",
                                          "<title>Essay</title><style>body{margin:24px;font:18px serif;background:#fff}</style>"
                                          "<h1>Rivers</h1><p id=a>Rivers carry their sediment all the way down to the delta, "
                                          "where it settles into new land.</p><p id=b>Floods rebuild the banks each spring.</p>"});
    TempFolder library;
    CardWindow window({.tabs = 1, .title = "vesk-kept-section"});
    // The create flag separates attaching an overlay to the view from merely looking up one that
    // is already there.
    window.context.overlay = [](WebKitWebView* view, bool create) -> web::PageOverlay* {
        return create ? PageOverlayView::attached(view) : PageOverlayView::existing(view);
    };
    // The store lives in a temporary folder and is owned by the model. The folder is declared
    // earlier, so it outlasts both.
    KeptPassagesModel model(std::make_unique<KeptPassages>(library.path() / "Library"), ModelInputFilter::shared(),
                            cardPreferences(), Calendar::current());
    // A tab with no WebTab behind it yields null here instead of a page.
    model.pageOf = [](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
        auto page = web::WebTab::of(tab);
        return page ? page->memoryPage() : nullptr;
    };
    model.ink = [](bool dark) { return vesk_color::value(VeskColor::Token::ink, VeskAppearance{.dark = dark}); };
    model.attach(window.model);
    bool started = false;
    model.start([&] { started = true; });
    // Starting reports back through a callback, so nothing is kept before it has fired.
    ASSERT_TRUE(runUntil([&] { return started; }));

    ASSERT_TRUE(window.open(0, server.url("/essay")));
    auto tab = window.tab(0);
    WebKitWebView* view = window.page(0)->view();
    // Paragraph b is kept before a, the reverse of their order on the page, which makes a the
    // newest passage.
    for (const char* id : {"b", "a"}) {
        // The trailing true gives the script a definite result in place of the undefined that
        // selectAllChildren returns.
        ASSERT_TRUE(evaluate(view, std::string("window.getSelection().selectAllChildren(document.getElementById('") + id +
                                       "')); true"));
        bool kept = false;
        model.keep(tab, [&] { kept = true; });
        // Each keep has to finish before the next turn moves the selection that it works from.
        ASSERT_TRUE(runUntil([&] { return kept; }, 10000));
    }
    ASSERT_TRUE(evaluate(view, "window.getSelection().removeAllRanges(); true"));
    ASSERT_EQ(model.passagesOn(tab->url.get()).size(), 2u);

    auto* overlay = PageOverlayView::existing(view);
    ASSERT_TRUE(overlay);
    // At least two rather than exactly two, so the test does not depend on how many boxes one
    // passage is drawn with.
    ASSERT_TRUE(runUntil([&] { return overlay->boxes().size() >= 2; }));
    spin(400);  // past the fade
    Rendered shot = render(*overlay);
    // The first passage's box: tinted under its text, clear beside the page's margin.
    const auto& box = overlay->boxes().front().rect;
    // Turns overlay coordinates into picture pixels, as the two can differ in scale: in a picture
    // twice as wide as the overlay, x = 10 reads column 20.
    auto at = [&](double x, double y) {
        return shot.premultiplied(int(x * shot.width / overlay->get_width()), int(y * shot.height / overlay->get_height()));
    };
    EXPECT_GT(at(box.x + box.width / 2, box.y + box.height / 2)[3], 0) << "tinted under the passage";
    // The point (4, 4) lies within the body's 24px margin, where no passage can reach, so its
    // alpha must stay zero.
    EXPECT_EQ(at(4, 4)[3], 0);

    // The section: both found, newest first; then the second one leaves the page.
    Gtk::Popover popover;
    popover.set_parent(*window.card);
    bool closed = false;
    auto* section = Gtk::make_managed<KeptSection>(model, tab, [&] { closed = true; });
    section->set_size_request(320, -1);
    popover.set_child(*section);
    // An autohiding popover is dismissed by outside clicks; this one has to stay up through all
    // the renders below.
    popover.set_autohide(false);
    popover.popup();
    ASSERT_TRUE(runUntil([&] { return section->get_width() > 0; }));
    auto shown = texts(*section);
    EXPECT_EQ(shown.front(), "Kept on this page");
    // One button for each passage found on the page, and both paragraphs are still there.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Go to"), 2);

    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
        std::string look = dark ? "dark" : "light";
        render(*window.card, screenshotPath("kept-page-" + look + ".png"));
        render(popover, screenshotPath("kept-section-" + look + ".png"));
    }

    // Takes away the text of a passage while its record stays in the library, so the next check
    // has something to miss.
    ASSERT_TRUE(evaluate(view, "document.getElementById('b').remove(); true"));
    bool checked = false;
    model.check(tab, [&] { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }));
    // The check's callback says the model is done; the section's rows are waited for separately.
    ASSERT_TRUE(runUntil([&] { return has(texts(*section), "1 passage no longer on this page"); }));
    shown = texts(*section);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Go to"), 1) << "a missing passage offers only Remove";
    // Both passages can still be removed, the missing one included, although only one can be gone
    // to.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Remove"), 2);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(popover));
        render(popover, screenshotPath(std::string("kept-section-missing-") + (dark ? "dark" : "light") + ".png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // Go to closes the popover first; Remove takes the passage out and the count with it.
    g_signal_emit_by_name(button(*section, "Go to")->gobj(), "clicked");
    EXPECT_TRUE(closed);
    // Presses the first Remove in tree order. Whichever passage that belongs to, the count goes
    // from 2 to 1.
    g_signal_emit_by_name(button(*section, "Remove")->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return model.passagesOn(tab->url.get()).size() == 1; }));
    // Covers the plural wording; the singular was seen in the section above when one passage was
    // missing.
    EXPECT_EQ(KeptSection::missingHeading(3), "3 passages no longer on this page");
    // The popover was attached with set_parent, so it has to be detached by hand before it and the
    // card are destroyed.
    popover.unparent();
}

}  // namespace
}  // namespace vesk::testing

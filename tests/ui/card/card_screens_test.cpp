// The card's pages and bars drawn in light and dark.

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "support/rendering.h"
#include "ui/card/card_fixture.h"
#include "ui/card/passage_quote.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {
namespace {

// Puts a card window through a certificate failure, an ordinary page failure and an agent's tab,
// drawing each one in light and then dark, and checks separately how a passage quote is clamped
// and faded. State is set on the tab or model, and runUntil then waits for the widgets to catch up
// before anything is read or drawn. Both looks share one window, so each pass ends by hiding the
// find bar and clearing the notice it raised. The appearance override is shared by the process and
// is dropped after the loop.
TEST(CardScreens, PagesAndBarsInLightAndDark) {
    auto browser = std::make_shared<AgentTabFeed>();
    std::string agentID = newUUID();
    browser->tabs.set({{agentID, "Summarize the release notes", "https://agent.example/", "Notes",
                        std::make_shared<QuietPage>(), std::nullopt, false, false, "Claude Code", "/home/ann/vesk"}});
    CardWindow window({.tabs = 2, .pages = quietPages(), .title = "vesk-card-screens"});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    // The failures are set on a tab without an agentOwner, so the second tab is taken when the
    // first one has an owner.
    auto tab = window.tab(0)->agentOwner ? window.tab(1) : window.tab(0);
    CertificateProblem problem{"self.example", {CertificateIssue::wrongHost, CertificateIssue::selfSigned}};
    // Neither name matches self.example, which agrees with the wrongHost issue given above.
    problem.names = {"other.example", "www.other.example"};
    PageFailure certificate{"https://self.example/", "Unacceptable TLS certificate", -1202, false, problem,
                            "g-tls-error-quark", 3};
    PageFailure unreachable{"https://nothing.invalid/", "Error resolving “nothing.invalid”: Name or service not known",
                            -1003, false, std::nullopt, "g-resolver-error-quark", 0};
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        std::string look = dark ? "dark" : "light";
        window.model->select(tab);
        tab->pageFailure.set(certificate);
        // A failure carrying a CertificateProblem ends in this cover; the later one, with nullopt
        // in that place, ends in pageError.
        ASSERT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::certificateError; }));
        EXPECT_TRUE(shows(*window.card->coverView(), "Vesk can’t confirm this is the real self.example."));
        EXPECT_TRUE(shows(*window.card->coverView(), "Visit this site anyway"));
        EXPECT_FALSE(shows(*window.card->coverView(), "Go Back")) << "nothing to go back to";
        EXPECT_TRUE(runUntil([&] { return drawsSomething(*window.card); }, 20000));
        render(*window.card, screenshotPath("card-certificate-" + look + ".png"));

        // Replaces the certificate failure on the same selected tab, so the cover has to change
        // kind without a new selection.
        tab->pageFailure.set(unreachable);
        tab->post(TabNotice::make("This page wants to open Files.", TabNotice::OpenExternally{"file:///tmp", "Files"}));
        window.model->showFindBar();
        ASSERT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::pageError; }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
        render(*window.card, screenshotPath("card-error-" + look + ".png"));

        window.model->select(window.model->tab(agentID));
        ASSERT_TRUE(runUntil([&] { return shows(window.card->bars(), "Take over"); }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
        render(*window.card, screenshotPath("card-agent-" + look + ".png"));
        // Undoes what the error step put up, so the dark pass does not start with the light pass's
        // bars.
        window.model->hideFindBar();
        tab->clearNotice();
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST(PassageQuote, ClampsToItsLinesAndFadesOnlyWhenCut) {
    Gtk::Window window;
    window.set_title("vesk-passage-quote");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    // Here 3 is the line limit and 17 the line height: one short line measures 17 below, and the
    // clamped quote 3 * 17 = 51.
    auto* shortQuote = Gtk::make_managed<PassageQuote>("A short kept line.", 3, 12.5, 17, VeskColor{VeskColor::Token::ink}, false);
    // One long word: wrapped by characters, every line reaches the end of the width.
    std::string words(600, 'm');
    auto* longQuote = Gtk::make_managed<PassageQuote>(words, 3, 12.5, 17, VeskColor{VeskColor::Token::ink3}, false);
    column->append(*shortQuote);
    column->append(*longQuote);
    column->set_size_request(300, -1);
    window.set_child(*column);
    window.set_default_size(300, -1);
    window.present();
    // Wrapping depends on the width, so isCut and the heights mean nothing until the column has
    // been laid out.
    ASSERT_TRUE(runUntil([&] { return longQuote->get_width() > 0; }));
    EXPECT_FALSE(shortQuote->isCut(shortQuote->get_width()));
    EXPECT_EQ(shortQuote->get_height(), 17);
    EXPECT_TRUE(longQuote->isCut(longQuote->get_width()));
    EXPECT_EQ(longQuote->get_height(), 3 * 17) << "three lines, the rest cut off";
    ASSERT_TRUE(testing::laidOutAndDrawn(*longQuote));
    Rendered shot = render(*longQuote, screenshotPath("passage-quote.png"));
    // A rule down the leading edge; the end of the last line fades out, the first line's end does not.
    EXPECT_GT(shot.premultiplied(0, shot.height / 2)[3], 0);
    // Adds up the alpha in a strip near the trailing edge, a third of the picture high, which is
    // one line of a three-line quote. In a picture 51 pixels high, ink(0) covers rows 0 to 16 and
    // ink(34) rows 34 to 50. The last two columns are left out.
    auto ink = [&](int top) {
        int sum = 0;
        for (int y = top; y < top + shot.height / 3; ++y) {
            for (int x = shot.width - 28; x < shot.width - 2; ++x) sum += shot.premultiplied(x, y)[3];
        }
        return sum;
    };
    EXPECT_GT(ink(0), 0);
    EXPECT_LT(ink(shot.height * 2 / 3), ink(0) / 2);
    EXPECT_TRUE(drawsSomething(*shortQuote));
}

}  // namespace
}  // namespace vesk::testing

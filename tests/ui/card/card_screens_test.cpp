// The card's pages and bars drawn in light and dark.

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "support/rendering.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {
namespace {

struct QuietPage : PageView {
    void load(const std::string&, std::optional<VisitTransition>) override {}
    void stopLoading() override {}
    void reloadQuietly() override {}
    void countMatches(const std::string&, std::function<void(int)> done) override { done(0); }
    void findMatch(const std::string&, bool, std::function<void(bool)> done) override { done(false); }
    void presentNextSignIn() override {}
    void endSignIns() override {}
};

TEST(CardScreens, PagesAndBarsInLightAndDark) {
    auto browser = std::make_shared<BackgroundBrowser>();
    std::string agentID = newUUID();
    browser->tabs.set({{agentID, "Summarize the release notes", "https://agent.example/", "Notes",
                        std::make_shared<QuietPage>(), std::nullopt, false, false, "Claude Code", "/home/ann/vesk"}});
    CardWindow window({.tabs = 2, .pages = [](BrowserTab&) { return std::make_shared<QuietPage>(); }, .title = "vesk-card-screens"});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    auto tab = window.tab(0)->agentOwner ? window.tab(1) : window.tab(0);
    CertificateProblem problem{"self.example", {CertificateIssue::wrongHost, CertificateIssue::selfSigned}};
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
        ASSERT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::certificateError; }));
        EXPECT_TRUE(shows(*window.card->coverView(), "Vesk can’t confirm this is the real self.example."));
        EXPECT_TRUE(shows(*window.card->coverView(), "Visit this site anyway"));
        EXPECT_FALSE(shows(*window.card->coverView(), "Go Back")) << "nothing to go back to";
        spin(200);
        EXPECT_TRUE(drawsSomething(*window.card));
        render(*window.card, screenshotPath("card-certificate-" + look + ".png"));

        tab->pageFailure.set(unreachable);
        tab->post(TabNotice::make("This page wants to open Files.", TabNotice::OpenExternally{"file:///tmp", "Files"}));
        window.model->showFindBar();
        ASSERT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::pageError; }));
        spin(200);
        render(*window.card, screenshotPath("card-error-" + look + ".png"));

        window.model->select(window.model->tab(agentID));
        ASSERT_TRUE(runUntil([&] { return shows(window.card->bars(), "Take over"); }));
        spin(200);
        render(*window.card, screenshotPath("card-agent-" + look + ".png"));
        window.model->hideFindBar();
        tab->clearNotice();
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing

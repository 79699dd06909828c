// "Since you were here" in the running browser: a local topic read seven hours ago shows its
// since fact on the address chip; pressing it opens the since section, and turning the notice
// off shows its undo toast.
#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/vesk_window.h"
#include "core/memory/kept_passages.h"
#include "shell_fixture.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/addressbar/address_chip.h"
#include "ui/card/since_section.h"
#include "ui/design/appearance_settings.h"

namespace vesk {
namespace {

using testing::first;
using testing::labelTexts;

// Returns the first button found under the widget that shows the title, or nullptr when none does,
// so callers assert on the result before they use it.
Gtk::Button* button(Gtk::Widget& widget, const std::string& title) {
    for (auto* found : testing::all<Gtk::Button>(widget)) {
        if (testing::showsLabel(*found, title)) return found;
    }
    return nullptr;
}

class SinceInTheBrowser : public testing::ShellFixture {};

TEST_F(SinceInTheBrowser, TheChipsSinceFactOpensTheSectionAndTurningItOffOffersUndo) {
    testing::LocalServer server;
    // Builds five posts with the ids 1 to 5. The earlier read saved below holds the units "1" and
    // "2", so 3, 4 and 5 are new, which gives the "3 new posts" expected later.
    server.route("/t/rivers/7", [](const testing::ServerRequest&) {
        std::string page = "<title>Rivers and their deltas</title><main><h1>Rivers and their deltas</h1>";
        for (int i = 1; i <= 5; ++i) {
            page += "<article style='min-height:400px' data-post-id=\"" + std::to_string(i) +
                    "\"><span class=username>ann</span><p>Post number " + std::to_string(i) +
                    " talks about sediment and the slow growth of the delta.</p></article>";
        }
        return testing::ServerResponse{200, "text/html; charset=utf-8", page + "</main>"};
    });
    const std::string url = server.url("/t/rivers/7");
    // The earlier read, seven hours ago: two posts, on screen for 95 seconds.
    PageFingerprints store(folder / "Library");
    PageVersion earlier;
    // The time is counted back from the present, so the clock text it leads to differs from run to
    // run; the checks below compare only the fixed words around it.
    earlier.at = vesk::now() - std::chrono::hours(7);
    earlier.blocks = {PageScan::hash("Post number 1")};
    earlier.units = std::vector<std::string>{"1", "2"};
    // 95 seconds is about 1.58 minutes, which the section is expected to round up to "2 min".
    earlier.seconds = 95;
    store.save(earlier, KeptPassages::normalizedURL(url));

    writeSession({{""}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    SinceVisitModel& since = delegate->workspace().since();
    // These settings go in before the load, so that they already hold when the page is read.
    since.readsLocalPages = true;
    since.readDelay = std::chrono::milliseconds(50);
    // No agent is signed in here.
    since.availability = [] { return IntelligenceAvailability::unavailable; };
    auto entry = delegate->windows().entries().front();
    auto tab = entry->model->active();
    tab->load(url, VisitTransition::typed);
    // Facts are keyed by tab id. Later lines call at(tab->id()), which throws for a missing key,
    // so the test stops here if the read never lands.
    ASSERT_TRUE(testing::runUntil([&] { return since.pages.get().contains(tab->id()); }, 20000));
    EXPECT_TRUE(delegate->memoryMenu().hasNewParts.get());
    // Next New Part, offered now, goes to the first new post.
    MainMenu menu(testing::testApplication(), *delegate);
    auto next = testing::testApplication().lookup_action("nextNewPart");
    // lookup_action gives an empty pointer for an unknown name, so that is tested before
    // get_enabled.
    ASSERT_TRUE(next && next->get_enabled());
    testing::testApplication().activate_action("nextNewPart");
    // The cursor counts from zero among the new posts: 0 stands for post 3.
    ASSERT_TRUE(testing::runUntil([&] { return since.pages.get().at(tab->id()).cursor == 0; }, 10000));

    auto* chip = first<AddressChip>(*entry->window);
    ASSERT_TRUE(chip);
    ASSERT_TRUE(testing::runUntil([&] { return chip->get_visible() && chip->shownLevel() == 1; }, 5000));
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(chip->button().get_tooltip_text().rfind("3 new posts since ", 0), 0u);
    g_signal_emit_by_name(chip->button().gobj(), "clicked");
    ASSERT_TRUE(testing::runUntil([&] { return chip->isOpen(); }));
    // The chip rebuilds its sections as the tab's facts change: look the section up each time.
    auto section = [&] { return first<SinceSection>(chip->popover()); };
    ASSERT_TRUE(section());
    const std::string signIn = "Sign in to Claude Code or Codex to summarize what’s new.";
    // Kept outside the wait so that the checks below read the same labels that ended it. A pass
    // that finds no section empties the list and the wait goes on.
    std::vector<std::string> shown;
    ASSERT_TRUE(testing::runUntil([&] {
        auto* now = section();
        shown = now ? labelTexts(*now) : std::vector<std::string>{};
        return std::find(shown.begin(), shown.end(), signIn) != shown.end();
    }, 5000)) << "no agent: the section asks to sign in";
    EXPECT_EQ(since.pages.get().at(tab->id()).summary.kind, SinceVisitModel::SummaryState::Kind::signIn);
    EXPECT_EQ(shown.at(0).rfind("Since ", 0), 0u) << shown.at(0);
    EXPECT_EQ(shown.at(1).rfind("3 new posts · last read ", 0), 0u) << shown.at(1);
    EXPECT_NE(shown.at(1).find(" for 2 min"), std::string::npos) << shown.at(1);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        testing::spin(300);
        std::string look = dark ? "dark" : "light";
        testing::render(*entry->window, testing::screenshotPath("since-window-" + look + ".png"));
        testing::render(chip->popover(), testing::screenshotPath("since-section-" + look + ".png"));
    }
    // The appearance settings are shared by the whole process, so the override is cleared before
    // the test moves on.
    AppearanceSettings::shared().setOverride(std::nullopt);

    auto* off = button(*section(), "Don’t show on this site");
    ASSERT_TRUE(off);
    // Emitting the signal runs its handlers before it returns. The next two checks therefore don't
    // wait: the popover must be closed and the tab's facts dropped within the click itself.
    g_signal_emit_by_name(off->gobj(), "clicked");
    EXPECT_FALSE(chip->isOpen());
    EXPECT_FALSE(since.pages.get().contains(tab->id()));
    ASSERT_FALSE(entry->toasts->toasts().get().empty());
    // This refers into the toast list, so its texts are compared before undoLatest, which may
    // change that list.
    const auto& toast = entry->toasts->toasts().get().front();
    EXPECT_EQ(toast.text, "Since you were here is off for localhost");
    EXPECT_EQ(toast.actionTitle, "Undo");
    EXPECT_TRUE(entry->toasts->undoLatest());
    EXPECT_TRUE(since.dismissedSites.get().empty());
    // The site's dismissal is gone as soon as Undo returns, but the facts come back only through a
    // new read of the page, hence the wait.
    ASSERT_TRUE(testing::runUntil([&] { return since.pages.get().contains(tab->id()); }, 10000)) << "read again at once";
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk

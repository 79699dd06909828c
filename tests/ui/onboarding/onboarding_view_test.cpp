// The walk-through's view in a window of its own, moved by its buttons as a user would.

#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "core/agents/agent_runtime.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "core/history/history_model_fixture.h"
#include "core/import/browser_importer.h"
#include "core/release/update_feed.h"
#include "support/gtk_warnings.h"
#include "support/import_fixtures.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/brand/mark_motion.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/window_root.h"
#include "ui/onboarding/onboarding_import.h"
#include "ui/onboarding/onboarding_steps.h"
#include "ui/onboarding/onboarding_view.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::showsLabel;

// Stands in for the desktop's record of default apps, held in plain fields. Tests change a field
// and then call `refresh()` or click, since a changed field tells nobody by itself. An empty
// answer from `makeDefault` means it worked; a text is the reason it did not.
class FakeRegistry : public DefaultAppRegistry {
public:
    std::optional<Handler> shown;
    std::optional<std::string> refusal;
    bool installed = true;
    std::optional<Handler> handler(const std::string&) override { return shown; }
    bool knows(const std::string&) override { return installed; }
    std::optional<std::string> makeDefault(const std::string& identifier, const std::string&) override {
        // A refusal leaves the earlier handler in place, so Firefox is still the default after a
        // failed try.
        if (!refusal) shown = Handler{identifier, "Vesk"};
        return refusal;
    }
};

// Gives the first match in tree order, or null. `get_visible` reads the button's own flag and not
// its parents', and hidden buttons are passed over so that a label counts only while its button is
// offered.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& title) {
    for (auto* button : testing::all<Gtk::Button>(root)) {
        if (button->get_visible() && showsLabel(*button, title)) return button;
    }
    return nullptr;
}

// A failed ASSERT leaves this helper but not the test that called it. The signal is emitted
// directly, so the handlers run before this returns and an insensitive button would react too;
// tests check sensitivity on their own.
void click(Gtk::Button* button) {
    ASSERT_TRUE(button);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

// A provider both installed and signed in, which a test puts into the runtime by hand to play a
// sign-in made elsewhere.
AgentProviderStatus readyClaude() {
    AgentProviderStatus status{AgentProvider::claude};
    status.installation = CLIInstallation{AgentProvider::claude, "/usr/local/bin/claude", CLIVersion::parse("9.0.0"), "9.0.0"};
    status.authentication = AgentAuthentication{true, "Signed in as dev@example.com"};
    return status;
}

// Builds the real view over real models, with their files in a temporary folder. Member order
// matters: `folder` comes first because later members take paths in it, and `session`, `history`
// and `importer` precede what refers to them. Tests act through the view's buttons or set the
// models' values, then wait with `runUntil` for the screen to follow.
class OnboardingViewTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    AgentRuntime runtime{std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{}, folder / "home"};
    // Owned by `defaultBrowser` on the next line through a `unique_ptr`. This plain pointer stays
    // so that tests can change the fake's answers, and it must not be deleted here.
    FakeRegistry* registry = new FakeRegistry;
    DefaultBrowser defaultBrowser{std::unique_ptr<DefaultAppRegistry>(registry), std::string("app.vesk.Vesk.desktop")};
    OnboardingModel model{OnboardingPlan::fresh(), std::nullopt, true};
    history_testing::Fixture history;
    std::shared_ptr<BrowserSession> session = BrowserSession::make(BrowserSession::Contents{
        .file = {folder / "session.json"}, .saves = false, .bookmarkFile = BookmarkFile{folder / "bookmarks.json"}});
    BrowserImporter importer{session, *history.model,
                             ImportLocations{(folder / "config").string(), (folder / "firefox").string()},
                             (folder / "ImportCopies").string(), Calendar::utc()};
    // Hands the view the fixture's own importer, so a value a test sets on it is the value the
    // import step shows.
    struct GivenImporter : ImporterSource {
        BrowserImporter& given;
        explicit GivenImporter(BrowserImporter& importer) : given(importer) {}
        BrowserImporter& importer() override { return given; }
    } imports{importer};
    Preferences preferences{folder / "preferences.json"};
    GalleryModel gallery{preferences};
    Gtk::Window window;
    OnboardingView* view = nullptr;
    Lifetime services;
    int finished = 0;

    void SetUp() override {
        // The handler and `onFinish` are in place before the window is presented, so the view
        // starts from them.
        registry->shown = DefaultAppRegistry::Handler{"firefox.desktop", "Firefox"};
        model.onFinish = [this] { ++finished; };
        auto* root = Gtk::make_managed<VeskWindowRoot>([this] {
            // This local `services` hides the fixture's member of the same name even inside its
            // own initializer, hence `this->services` for the watch.
            OnboardingServices services{runtime, defaultBrowser, &imports, this->services.watch(), &gallery};
            // Stored on each call of the builder, so `view` points to the newest view made. It is
            // null until the first call, which the wait at the end of SetUp allows for.
            view = Gtk::make_managed<OnboardingView>(model, services);
            return view;
        });
        window.set_child(*root);
        OnboardingView::installKeys(window);
        window.present();
        ASSERT_TRUE(runUntil([&] { return view && view->get_mapped(); }));
    }
    void TearDown() override {
        // The view leaves the window before the importer shuts down, so no import step is on
        // display while that happens.
        window.unset_child();
        importer.shutdown();
    }

    // The screen on display right now. A step change brings another one, so ask again after each
    // move and don't keep the reference.
    Gtk::Widget& shown() { return *view->area().shown(); }
    // Moves to the step at `index` by the primary button and waits for its screen to settle.
    void walkTo(int index) {
        while (model.index.get() < index) click(&view->primary());
        // The clicks above come one after another with no wait, and the wait is for the last move
        // alone: `walkTo(3)` from the start clicks three times. It only goes forward; an index at
        // or below the current one clicks nothing.
        ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
    }
    // Waits for the agents step's own check to end.
    void waitForCheck() {
        // The button has to be there and be sensitive, which marks the end of the check. The
        // longer limit leaves time for the check to run.
        ASSERT_TRUE(runUntil([&] {
            auto* again = buttonLabelled(shown(), "Check Again");
            return again && again->is_sensitive();
        }, 10000));
    }
    // The import step's row for the profile titled `title`.
    OnboardingImportRow* importRow(const std::string& title) {
        // Null when no row has the title. Look the row up again after the sources change, as rows
        // may then be made anew.
        for (auto* row : testing::all<OnboardingImportRow>(shown())) {
            if (showsLabel(*row, title)) return row;
        }
        return nullptr;
    }
    // The bar a row shows, if any.
    static Gtk::ProgressBar* shownBar(Gtk::Widget& row) {
        // `is_visible` also asks the parents, so a bar inside a hidden box does not count as
        // shown.
        for (auto* bar : testing::all<Gtk::ProgressBar>(row)) {
            if (bar->is_visible()) return bar;
        }
        return nullptr;
    }
    // Shows the import step once its own discovery has ended.
    void walkToImport() {
        walkTo(2);
        // Both conditions are needed: discovery must be over, and the import step must be the
        // screen on display.
        ASSERT_TRUE(runUntil([&] { return !importer.isDiscovering.get() && testing::first<OnboardingImport>(shown()); }, 10000));
    }
};

TEST_F(OnboardingViewTest, ThePrimaryButtonWalksAllSixStepsAndFinishesOnce) {
    struct Case {
        OnboardingStep step;
        const char* primary;
        bool back;
        const char* marks;
        const char* title;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, "Get Started", false, "Step 1 of 6", "Welcome to Vesk"},
        {OnboardingStep::agents, "Continue", true, "Step 2 of 6", "Connect Claude Code or Codex"},
        {OnboardingStep::browsing, "Continue", true, "Step 3 of 6", "Bring your bookmarks and history"},
        {OnboardingStep::defaultBrowser, "Continue", true, "Step 4 of 6", "Make Vesk your default browser"},
        {OnboardingStep::privacy, "Continue", true, "Step 5 of 6", "What stays on this computer"},
        {OnboardingStep::done, "Start Browsing", true, "Step 6 of 6", "Vesk is ready"},
    };
    // Each pass checks the step first and then clicks on, so the sixth pass presses "Start
    // Browsing" and finishes the walk with no step after it.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        ASSERT_EQ(model.step(), each.step);
        EXPECT_TRUE(showsLabel(view->primary(), each.primary));
        EXPECT_EQ(view->back().get_visible(), each.back);
        ASSERT_TRUE(view->marks());
        EXPECT_EQ(view->marks()->spokenLabel(), each.marks);
        EXPECT_TRUE(showsLabel(shown(), each.title));
        click(&view->primary());
        // On a loaded machine the move may start a frame after the click.
        EXPECT_TRUE(runUntil([&] {
            // The area's tree holds one widget more than the tree of the screen it shows. An old
            // screen still attached would add its own widgets and break the equality.
            return !view->area().moving() &&
                   testing::all<Gtk::Widget>(view->area()).size() - 1 == testing::all<Gtk::Widget>(shown()).size();
        })) << "the old screen is gone once the new one has settled";
    }
    EXPECT_TRUE(model.isFinished());
    EXPECT_EQ(finished, 1);
    // The finished walk keeps its button, and pressing it again must not call `onFinish` a second
    // time.
    click(&view->primary());
    EXPECT_EQ(finished, 1);
}

TEST_F(OnboardingViewTest, TheTitleTakesTheFocusAfterAStepChangeAndBackReturnsFromTheLeft) {
    // Made before the first move, so it counts complaints from every step change in this test.
    testing::GtkWarnings problems("");
    walkTo(2);
    ASSERT_TRUE(runUntil([&] { return view->title() && view->title()->has_focus(); }));
    EXPECT_TRUE(showsLabel(*view->title(), "Bring your bookmarks and history"));
    click(&view->back());
    EXPECT_EQ(model.direction.get(), OnboardingModel::Direction::back);
    EXPECT_EQ(model.step(), OnboardingStep::agents);
    // Asked right after the click, before the loop runs again, so the move must begin within the
    // click.
    EXPECT_TRUE(view->area().moving()) << "the screen slides in";
    ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
    EXPECT_EQ(problems.count(), 0) << "the screen that held the focus goes without a GTK complaint";
}

TEST_F(OnboardingViewTest, TheWelcomeMarkPlaysOnceInAFreshWalk) {
    auto* mark = testing::first<VeskMarkInMotion>(shown());
    ASSERT_TRUE(mark);
    // Either state will do: on a slow machine the mark may have played to its end between two
    // looks.
    EXPECT_TRUE(runUntil([&] { return mark->playing() || mark->finished(); }));
    walkTo(1);
    click(&view->back());
    ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
    // Coming back shows the welcome step again, so the mark is looked up anew. It has to be laid
    // out and drawn first, as otherwise "not playing" could just mean it had not started yet.
    auto* again = testing::first<VeskMarkInMotion>(shown());
    ASSERT_TRUE(again);
    ASSERT_TRUE(testing::laidOutAndDrawn(*again));
    EXPECT_FALSE(again->playing());
    EXPECT_EQ(again->currentFrame(), vesk_mark_motion::rest);
}

TEST_F(OnboardingViewTest, AToolThatIsNotInstalledShowsItsCommandsAndCopyPutsTheWholeCommandOnTheClipboard) {
    walkTo(1);
    waitForCheck();
    auto& screen = shown();
    EXPECT_TRUE(showsLabel(screen, "Not installed"));
    EXPECT_TRUE(showsLabel(screen, "Run these in a terminal, then choose Check Again."));
    EXPECT_TRUE(showsLabel(screen, AgentSetup::kNodeRequirement));
    const std::string command = "npm install -g @anthropic-ai/claude-code";
    ASSERT_TRUE(showsLabel(screen, command));
    EXPECT_TRUE(showsLabel(screen, "claude auth login"));
    // Takes the first "Copy" button on the screen, which has to be the one for the install command
    // and not the one for signing in.
    click(buttonLabelled(screen, "Copy"));
    // An optional tells "not read yet" from an empty clipboard, so an empty text fails the
    // comparison and does not use up the wait.
    std::optional<std::string> pasted;
    window.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = window.get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, command);
    EXPECT_TRUE(runUntil([&] { return buttonLabelled(shown(), "Copied"); }));
    EXPECT_TRUE(runUntil([&] { return !buttonLabelled(shown(), "Copied"); }, 3000)) << "back to Copy after 1.2 s";
}

TEST_F(OnboardingViewTest, ASignInMadeMeanwhileRetitlesTheAgentsCardAndTheLastScreen) {
    walkTo(1);
    waitForCheck();
    // Set straight on the runtime, with no new check, so the card has to follow the value itself.
    runtime.providers.set({{AgentProvider::claude, readyClaude()}});
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Claude Code is ready"); }));
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Ready"); }));
    walkTo(5);
    EXPECT_TRUE(showsLabel(shown(), "Projects: every project your agents work in, on one map."));
    EXPECT_FALSE(showsLabel(shown(), "Sign in to Claude Code or Codex any time in Settings \u203A Agents."));
    // Taken away while the last screen is showing: its text has to change in place, without a step
    // change to build it again.
    runtime.providers.set({});
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Sign in to Claude Code or Codex any time in Settings \u203A Agents."); }));
    EXPECT_TRUE(showsLabel(shown(), "History: every page you visit, by day."));
}

TEST_F(OnboardingViewTest, TheDefaultBrowserCardFollowsTheDesktopAndARefusal) {
    walkTo(3);
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Firefox is your default browser."); }));
    // With a refusal set, the fake keeps Firefox as the handler and returns the text, so the click
    // ends in a failure that the card must show.
    registry->refusal = "xdg-settings failed";
    click(buttonLabelled(shown(), "Make Default Browser"));
    // The failure is tested before it is read, since it may still be empty on the first looks.
    EXPECT_TRUE(runUntil([&] { return !defaultBrowser.failure().get() ? false : showsLabel(shown(), *defaultBrowser.failure().get()); }));
    registry->refusal.reset();
    click(buttonLabelled(shown(), "Make Default Browser"));
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Vesk is your default browser."); }));
    // Once Vesk is the default there is nothing left to ask for, so the button goes away.
    EXPECT_FALSE(buttonLabelled(shown(), "Make Default Browser"));
    registry->shown.reset();
    // The fake does not announce changes, so the model has to be told to read the registry again.
    defaultBrowser.refresh();
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "No default browser is set."); }));

    // A copy the desktop does not know cannot ask, and says why beside the button.
    registry->installed = false;
    registry->shown = DefaultAppRegistry::Handler{"firefox.desktop", "Firefox"};
    defaultBrowser.refresh();
    const std::string why =
        "Vesk isn't installed for this desktop: no app.vesk.Vesk.desktop file was found among its "
        "applications. Install Vesk to make it the default.";
    // Compared in the model first, so a failure tells a wrong reason apart from a reason the card
    // does not show.
    ASSERT_EQ(defaultBrowser.unavailable(), why);
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), why); }));
    auto* make = buttonLabelled(shown(), "Make Default Browser");
    // Unlike the case where Vesk is already the default, the button stays but cannot be pressed,
    // and the reason stands near it.
    ASSERT_TRUE(make);
    EXPECT_FALSE(make->is_sensitive());
}

TEST_F(OnboardingViewTest, ThePrivacyLinksReadTermsThenPrivacyOnTheProductsHost) {
    walkTo(4);
    std::vector<std::pair<std::string, std::string>> links;
    for (auto* link : testing::all<Gtk::LinkButton>(shown())) links.emplace_back(link->get_label(), link->get_uri());
    const std::string host = update_feed::kProductDomain;
    // The order is part of the check. The first link, labelled with the host and path, leads to
    // the same page as the last one; "Terms" comes between them.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], std::pair(host + "/privacy", "https://" + host + "/privacy.html"));
    EXPECT_EQ(links[1], std::pair(std::string("Terms"), "https://" + host + "/terms.html"));
    EXPECT_EQ(links[2], std::pair(std::string("Privacy"), "https://" + host + "/privacy.html"));
    EXPECT_TRUE(showsLabel(shown(), "To " + host));
    // The weekly download of the ad and tracker list is named with its host.
    EXPECT_TRUE(showsLabel(shown(), "To easylist-downloads.adblockplus.org"));
    auto texts = testing::labelTexts(shown());
    // One dot, so it parts the two legal links and does not also trail after them.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), " \u00B7 "), 1);
}

// Pictures of the step in light and dark, when VESK_SCREENSHOTS names a folder.
void picture(Gtk::Window& window, const std::string& name) {
    // The light picture's path answers for both looks: when it is empty nothing is drawn and the
    // appearance stays untouched.
    if (testing::screenshotPath(name + "-light.png").empty()) return;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // Frames are painted between the change of look and the picture, so the picture shows the
        // new colours.
        testing::paintedFrames(window);
        testing::render(window, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
    }
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
}

// Whether the widget shows whole: its natural height fits the height it was given, and the card
// that scrolls holds it.
bool showsWhole(Gtk::Widget& widget) {
    int minimum = 0, natural = 0, ignored = 0;
    // Measured at the width the widget really has, because wrapped text needs more height when it
    // is narrower. `ignored` takes both baselines, which play no part here.
    widget.measure(Gtk::Orientation::VERTICAL, widget.get_width(), minimum, natural, ignored, ignored);
    GtkWidget* card = gtk_widget_get_ancestor(widget.gobj(), GTK_TYPE_SCROLLED_WINDOW);
    graphene_rect_t bounds;
    if (!card || !gtk_widget_compute_bounds(widget.gobj(), card, &bounds)) return false;
    // The bounds are in the card's coordinates. A widget scrolled off the top has a negative y,
    // and one 30 high at y 380 in a card 400 high ends at 410 and is cut off; both give false.
    return widget.get_height() >= natural && bounds.origin.y >= 0 &&
           bounds.origin.y + bounds.size.height <= static_cast<float>(gtk_widget_get_height(card));
}

TEST_F(OnboardingViewTest, TheStepsFitTheWalkThroughsWindow) {
    window.set_default_size(640, 640);
    // The fit is judged at exactly this size, so the test waits until the window has it.
    ASSERT_TRUE(runUntil([&] { return window.get_width() == 640 && window.get_height() == 640; }));
    // Set before the walk, so the default browser step is pictured with its reason for being
    // unavailable, which takes extra room.
    registry->installed = false;
    walkTo(3);
    ASSERT_TRUE(
        runUntil([&] { return defaultBrowser.unavailable() && showsLabel(shown(), *defaultBrowser.unavailable()); }));
    picture(window, "walk-default-browser");
    walkTo(4);
    // The step's Terms and Privacy links, its card scrolled to its end; the step is made again when
    // the text size changes.
    auto atTheEnd = [&]() -> std::vector<Gtk::LinkButton*> {
        std::vector<Gtk::LinkButton*> legal;
        EXPECT_TRUE(runUntil([&]() -> bool {
            // Emptied on every look, or buttons found earlier would be counted twice and pointers
            // from a replaced step would remain.
            legal.clear();
            for (auto* link : testing::all<Gtk::LinkButton>(shown()))
                if (link->get_label() == "Terms" || link->get_label() == "Privacy") legal.push_back(link);
            // Too early: the step is still being built or is not on display yet.
            if (legal.size() != 2 || !legal[1]->get_mapped()) return false;
            auto* card =
                GTK_SCROLLED_WINDOW(gtk_widget_get_ancestor(GTK_WIDGET(legal[0]->gobj()), GTK_TYPE_SCROLLED_WINDOW));
            GtkAdjustment* end = gtk_scrolled_window_get_vadjustment(card);
            // The furthest the card can scroll: content 900 high in a view of 500 gives 400.
            double last = gtk_adjustment_get_upper(end) - gtk_adjustment_get_page_size(end);
            gtk_adjustment_set_value(end, last);
            // True only when the card has something to scroll and the value took hold. GTK clamps
            // a value to the adjustment's range, and the range grows as layout goes on, so each
            // look computes the end again.
            return last > 0 && gtk_adjustment_get_value(end) == last;
        }));
        testing::paintedFrames(window);
        return legal;
    };
    auto legal = atTheEnd();
    picture(window, "walk-privacy");
    for (auto* link : legal) EXPECT_TRUE(runUntil([&] { return showsWhole(*link); })) << link->get_label();
    // At the largest text size too.
    Preferences::shared().setJson(DesignSystem::kTextScaleKey, Json(1.3));
    testing::paintedFrames(window);
    // Fetched again, because the change of text size builds the step anew and the earlier link
    // pointers no longer hold.
    legal = atTheEnd();
    picture(window, "walk-privacy-large");
    for (auto* link : legal)
        EXPECT_TRUE(runUntil([&] { return showsWhole(*link); })) << link->get_label() << " at 130%";
    // These are the shared preferences, not the fixture's, so the scale would otherwise stay for
    // later tests.
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
}

TEST_F(OnboardingViewTest, ThePrivacyStepNamesThePaintingsFetchWithASwitchThatTurnsItOff) {
    walkTo(4);
    const std::string sentence = "Paintings are fetched from the Art Institute of Chicago";
    EXPECT_TRUE(showsLabel(shown(), "To the Art Institute of Chicago"));
    EXPECT_TRUE(showsLabel(shown(), sentence));
    Gtk::Switch* toggle = nullptr;
    for (auto* each : testing::all<Gtk::Switch>(shown())) {
        // Returns null when the switch's accessible label equals the sentence, and otherwise a
        // newly allocated text with the value found. That text is freed below, and `g_free`
        // accepts null.
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(each->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                         sentence.c_str());
        if (!wrong) toggle = each;
        g_free(wrong);
    }
    ASSERT_TRUE(toggle) << "a switch screen readers read as the sentence";
    EXPECT_TRUE(toggle->get_active());
    toggle->set_active(false);  // as a click on it does
    EXPECT_FALSE(gallery.fetchesPaintings().get());
    // The fallback passed is true, so false can only come from a stored value: the choice was
    // written down and not just held in the model.
    EXPECT_FALSE(preferences.get<bool>(GalleryModel::kFetchesPaintingsKey, true));
}

TEST_F(OnboardingViewTest, ThePrivacyStepSaysNothingGoesToOtherMachinesUntilSyncIsTurnedOn) {
    walkTo(4);
    std::string shownText = testing::shownLabels(shown());
    for (const char* sentence :
         {"nothing goes to your other machines until you turn on Sync", "only when you turn on Settings \u203A Sync"})
        EXPECT_NE(shownText.find(sentence), std::string::npos) << sentence << " in " << shownText;
    EXPECT_EQ(shownText.find("no sync"), std::string::npos) << "Vesk does sync, once asked to";
}

// A source made by hand, with paths that nothing reads in these tests. The flags decide which
// files it lists, so "A" with both set becomes "chromium/A", titled "Chromium (A)", with bookmarks
// and history; with neither set it has nothing to import.
ImportSource madeSource(const std::string& id, bool bookmarks, bool history, ImportAccess access = ImportAccess::ready()) {
    ImportSource source;
    source.id = "chromium/" + id;
    source.browser = ImportBrowser::chromium;
    source.title = "Chromium (" + id + ")";
    if (bookmarks) source.bookmarkFiles = {"/nonexistent/" + id + "/Bookmarks"};
    if (history) source.historyFile = "/nonexistent/" + id + "/History";
    source.access = std::move(access);
    return source;
}

TEST_F(OnboardingViewTest, TheImportStepImportsOneProfileWithProgressAndLeavesTheWalkWhereItIs) {
    // The profiles are written before the walk, so that the step's own discovery finds them on
    // arrival.
    auto writer = import_fixtures::writeChromiumTree(folder / "config");
    import_fixtures::writeFirefoxProfile(folder / "firefox");
    walkToImport();
    ASSERT_TRUE(runUntil([&] { return importRow("Google Chrome (Personal)"); }));
    const std::pair<const char*, const char*> listed[] = {
        {"Google Chrome (Personal)", "Bookmarks and history"},
        {"Google Chrome (Work)", "Bookmarks"},
    };
    for (const auto& [title, contents] : listed) {
        SCOPED_TRACE(title);
        auto* row = importRow(title);
        ASSERT_TRUE(row);
        EXPECT_TRUE(showsLabel(*row, contents));
        EXPECT_TRUE(buttonLabelled(*row, "Import"));
    }
    // One row for each source found, including those not named in the list above.
    EXPECT_EQ(testing::all<OnboardingImportRow>(shown()).size(), importer.sources.get().size());
    EXPECT_TRUE(showsLabel(shown(), "Import more any time in Settings \u203A Import."));

    std::vector<std::string> statuses;
    // Notes each status as it is set, since a short import can pass through several between two
    // looks at the screen. The progress is empty once the import ends, hence the test before
    // reading it.
    auto watching = importer.progress.observe([&] {
        if (importer.progress.get()) statuses.push_back(importer.progress.get()->status());
    });
    click(buttonLabelled(*importRow("Google Chrome (Personal)"), "Import"));
    // Asked right after the click, so the import must have begun within it.
    ASSERT_TRUE(importer.isRunning());
    ASSERT_TRUE(runUntil([&] { return buttonLabelled(*importRow("Google Chrome (Personal)"), "Stop"); }));
    auto* other = buttonLabelled(*importRow("Google Chrome (Work)"), "Import");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->is_sensitive()) << "one import at a time";
    EXPECT_TRUE(testing::first<Gtk::ProgressBar>(*importRow("Google Chrome (Personal)")));

    ASSERT_TRUE(runUntil([&] { return !importer.isRunning(); }, 10000));
    // Ends the recording before the results are checked; the observer writes into a local vector.
    watching.disconnect();
    ASSERT_TRUE(importer.lastResult.get());
    const std::string summary = importer.lastResult.get()->summary();
    EXPECT_FALSE(importer.lastResult.get()->failure) << summary;
    // Searched for in the recorded statuses and not on the screen, where the last reading may
    // already have given way to the result.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Reading Google Chrome (Personal) history: 4 of 4 visits, 2 days."),
              statuses.end());
    // The row is looked up on every look, as it may be made again when the import ends.
    ASSERT_TRUE(runUntil([&] { return importRow("Google Chrome (Personal)") && showsLabel(*importRow("Google Chrome (Personal)"), summary); }));
    EXPECT_FALSE(showsLabel(*importRow("Google Chrome (Work)"), summary)) << "only the imported row shows its result";
    EXPECT_TRUE(buttonLabelled(*importRow("Google Chrome (Personal)"), "Import")->is_sensitive()) << "it can import again";
    EXPECT_EQ(session->bookmarks.get().size(), 3u);
    EXPECT_EQ(model.step(), OnboardingStep::browsing) << "an import does not move the walk-through on";
}

TEST_F(OnboardingViewTest, AnImportRowShowsItsOwnProgressOrResultAndWhatItsSourceAllows) {
    walkToImport();
    EXPECT_TRUE(showsLabel(shown(), "No other browser on this computer has bookmarks or history to import."));
    EXPECT_FALSE(testing::first<Spinner>(shown()));
    // Set by hand, so the step shows its search without one running.
    importer.isDiscovering.set(true);
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Looking for browsers\u2026"); }));
    EXPECT_TRUE(testing::first<Spinner>(shown()));

    struct Listed {
        ImportSource source;
        const char* contents;
        std::optional<bool> importable;  // none: no Import button
    };
    // Covers the three cases of the button: usable, there but insensitive when the source has
    // nothing to import, and absent when the source cannot be read, whatever files it lists.
    const std::vector<Listed> listed{
        {madeSource("A", true, true), "Bookmarks and history", true},
        {madeSource("B", false, true), "History", true},
        {madeSource("C", true, false), "Bookmarks", true},
        {madeSource("D", false, false), "Nothing to import", false},
        {madeSource("E", true, true, ImportAccess::unreadable("Bookmarks could not be opened: Permission denied.")),
         "Bookmarks and history", std::nullopt},
    };
    std::vector<ImportSource> sources;
    for (const auto& each : listed) sources.push_back(each.source);
    // The sources are set before discovery is marked as ended, so the step does not pass through
    // its "no other browser" text.
    importer.sources.set(sources);
    importer.isDiscovering.set(false);
    ASSERT_TRUE(runUntil([&] { return importRow("Chromium (E)"); }));
    EXPECT_TRUE(showsLabel(*importRow("Chromium (E)"), "Bookmarks could not be opened: Permission denied."));
    for (const auto& each : listed) {
        SCOPED_TRACE(each.source.title);
        auto* row = importRow(each.source.title);
        ASSERT_TRUE(row);
        EXPECT_TRUE(showsLabel(*row, each.contents));
        auto* button = buttonLabelled(*row, "Import");
        // Fatal, because the next check reads `importable`, which has a value only when the button
        // is expected.
        ASSERT_EQ(button != nullptr, each.importable.has_value());
        if (button) {
            EXPECT_EQ(button->is_sensitive(), *each.importable);
        }
    }

    // Another row's progress, then a result of each kind: only the row it belongs to shows it.
    struct State {
        const char* what;
        std::optional<ImportProgress> progress;
        std::optional<ImportResult> result;
        std::optional<double> fraction;  // the bar of row A; none: no bar
        std::string line;                // shown in row A only; empty: nothing
        const char* lineClass;
    };
    ImportResult done{.source = sources[0], .kinds = ImportKinds::all(), .bookmarks = {.added = 2}};
    ImportResult failed{.source = sources[0], .kinds = ImportKinds::all(), .failure = "Chromium (A) history could not be read."};
    // History being read for A: `reading(4, 1)` is one visit of four. A total of nullopt means the
    // number of visits is not known yet.
    auto reading = [&](std::optional<std::int64_t> total, std::int64_t read) {
        return ImportProgress{.source = sources[0], .kinds = ImportKinds::all(), .step = ImportProgress::Step::history,
                              .visitsTotal = total, .visitsRead = read};
    };
    // The fraction is read over total, held to 1: 1 of 4 gives 0.25, 9 of 4 gives 1.0 while the
    // words still say 9. With 0 of 0 there is nothing to divide by and the bar is full. A's result
    // stays hidden while B imports, and shows once no import is in progress.
    const State states[] = {
        {"B imports", ImportProgress{.source = sources[1], .kinds = ImportKinds::history()}, std::nullopt, std::nullopt, "", nullptr},
        {"A reads 1 of 4", reading(4, 1), std::nullopt, 0.25, "Reading Chromium (A) history: 1 of 4 visits, 0 days.", "vesk-ink2"},
        {"A reads 9 of 4", reading(4, 9), std::nullopt, 1.0, "Reading Chromium (A) history: 9 of 4 visits, 0 days.", "vesk-ink2"},
        {"A has no visits", reading(0, 0), std::nullopt, 1.0, "Reading Chromium (A) history: 0 of 0 visits, 0 days.", "vesk-ink2"},
        {"A's result while B imports", ImportProgress{.source = sources[1]}, done, std::nullopt, "", nullptr},
        {"A imported", std::nullopt, done, std::nullopt, done.summary(), "vesk-ink2"},
        {"A failed", std::nullopt, failed, std::nullopt, "Chromium (A) history could not be read.", "vesk-import-bad"},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.what);
        importer.progress.set(state.progress);
        importer.lastResult.set(state.result);
        // Waits until the row agrees with the state: a "Stop" button exactly when A itself is
        // importing, and the line, if one is due. Reading the bar sooner could find the state
        // before.
        ASSERT_TRUE(runUntil([&] {
            auto* row = importRow("Chromium (A)");
            return row && (state.progress && state.progress->source.id == sources[0].id) == (buttonLabelled(*row, "Stop") != nullptr) &&
                   (state.line.empty() || showsLabel(*row, state.line));
        }));
        auto* row = importRow("Chromium (A)");
        EXPECT_EQ(OnboardingImportRow::progress(importer, sources[0]).has_value(), state.fraction.has_value());
        // A result is due only when no import is in progress, whichever source that import belongs
        // to.
        EXPECT_EQ(OnboardingImportRow::result(importer, sources[0]).has_value(), !state.progress && state.result);
        auto* bar = shownBar(*row);
        ASSERT_EQ(bar != nullptr, state.fraction.has_value());
        if (bar) {
            EXPECT_DOUBLE_EQ(bar->get_fraction(), *state.fraction);
        }
        for (const auto& each : listed) {
            // An empty line has nothing to look for, and row A is the one that should show it.
            if (each.source.id == sources[0].id || state.line.empty()) continue;
            EXPECT_FALSE(showsLabel(*importRow(each.source.title), state.line)) << each.source.title;
        }
        if (!state.line.empty()) {
            // Starts with the row's first label so the pointer is set, then moves to the label
            // holding exactly this line, whose class tells a failure from ordinary words.
            auto* label = testing::first<Gtk::Label>(*row);
            for (auto* each : testing::all<Gtk::Label>(*row)) {
                if (each->get_text() == Glib::ustring(state.line)) label = each;
            }
            EXPECT_TRUE(label->has_css_class(state.lineClass));
        }
    }
    importer.progress.set(reading(std::nullopt, 0));
    ASSERT_TRUE(runUntil([&] { return buttonLabelled(*importRow("Chromium (A)"), "Stop"); }));
    // The progress was set by hand and no import runs, so there is nothing for Stop to end and the
    // value must remain.
    click(buttonLabelled(*importRow("Chromium (A)"), "Stop"));
    EXPECT_TRUE(importer.progress.get()) << "Stop without a running import changes nothing";
}

// Each batch moves the row's bar and words in place: the bar and the Stop button a user is
// pressing stay the same widgets until the import ends.
TEST_F(OnboardingViewTest, AnImportRowMovesItsBarInPlaceAsTheImportGoesOn) {
    walkToImport();
    std::vector<ImportSource> sources{madeSource("A", true, true)};
    importer.sources.set(sources);
    auto reading = [&](std::optional<std::int64_t> total, std::int64_t read) {
        return ImportProgress{.source = sources[0], .kinds = ImportKinds::all(), .step = ImportProgress::Step::history,
                              .visitsTotal = total, .visitsRead = read};
    };
    // Begins with an unknown total, so the bar and the button kept below exist before the first
    // real fraction arrives.
    importer.progress.set(reading(std::nullopt, 0));
    ASSERT_TRUE(runUntil([&] { return importRow("Chromium (A)") && buttonLabelled(*importRow("Chromium (A)"), "Stop"); }));
    // Kept on purpose through the steps below: the test compares these very pointers to prove that
    // the widgets are not replaced.
    auto* row = importRow("Chromium (A)");
    auto* bar = shownBar(*row);
    auto* stop = buttonLabelled(*row, "Stop");
    ASSERT_TRUE(bar);

    struct Step {
        ImportProgress progress;
        double fraction;
        const char* line;
    };
    const Step steps[] = {
        {reading(4, 1), 0.25, "Reading Chromium (A) history: 1 of 4 visits, 0 days."},
        {reading(4, 3), 0.75, "Reading Chromium (A) history: 3 of 4 visits, 0 days."},
        {reading(4, 4), 1.0, "Reading Chromium (A) history: 4 of 4 visits, 0 days."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        importer.progress.set(step.progress);
        // Asks the kept row and not a fresh lookup, so the new words have to appear in that same
        // widget.
        ASSERT_TRUE(runUntil([&] { return showsLabel(*row, step.line); }));
        EXPECT_EQ(importRow("Chromium (A)"), row);
        // Comparing the whole list rules out a second bar beside the first as well as a new one in
        // its place.
        EXPECT_EQ(testing::all<Gtk::ProgressBar>(*row), std::vector<Gtk::ProgressBar*>{bar}) << "the bar was made again";
        EXPECT_EQ(buttonLabelled(*row, "Stop"), stop);
        EXPECT_DOUBLE_EQ(bar->get_fraction(), step.fraction);
        // One picture per look is enough, so it is taken at three quarters, a value a double holds
        // exactly, and only when a folder for pictures is named.
        if (step.fraction == 0.75 && !testing::screenshotPath("walk-import-running-light.png").empty()) {
            for (bool dark : {false, true}) {
                AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
                testing::paintedFrames(window);
                testing::render(window, testing::screenshotPath(dark ? "walk-import-running-dark.png" : "walk-import-running-light.png"));
            }
            AppearanceSettings::shared().setOverride(AppearanceInputs{});
        }
    }

    ImportResult done{.source = sources[0], .kinds = ImportKinds::all(), .bookmarks = {.added = 2}};
    // The result comes before the progress is cleared, so the row already finds it when the import
    // counts as ended.
    importer.lastResult.set(done);
    importer.progress.set(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return importRow("Chromium (A)") && showsLabel(*importRow("Chromium (A)"), done.summary()); }));
    // The promise of unchanged widgets lasts until the import ends, so the row is looked up afresh
    // from here on.
    row = importRow("Chromium (A)");
    EXPECT_FALSE(shownBar(*row)) << "no bar once it ended";
    EXPECT_FALSE(buttonLabelled(*row, "Stop"));
}

TEST_F(OnboardingViewTest, TheImportListScrollsOnlyWhenItsRowsOutgrowTheirBox) {
    walkToImport();
    // One row fits the box and twelve outgrow it, which gives one case on each side of the limit.
    for (int count : {1, 12}) {
        SCOPED_TRACE(count);
        std::vector<ImportSource> sources;
        for (int i = 0; i < count; ++i) sources.push_back(madeSource(std::to_string(i), true, true));
        importer.sources.set(sources);
        Gtk::ScrolledWindow* list = nullptr;
        ASSERT_TRUE(runUntil([&] {
            auto* step = testing::first<OnboardingImport>(shown());
            list = step ? testing::first<Gtk::ScrolledWindow>(*step) : nullptr;
            // Rows of the earlier count may still be there, so the count has to match; a page size
            // above zero shows that the list has been laid out.
            return list && static_cast<int>(testing::all<OnboardingImportRow>(*list).size()) == count &&
                   list->get_vadjustment()->get_page_size() > 0;
        }));
        auto adjustment = list->get_vadjustment();
        int minimum = 0, natural = 0, ignored = 0;
        // The height the rows would like at the list's own width, whatever height the list was
        // given.
        list->get_child()->measure(Gtk::Orientation::VERTICAL, list->get_width(), minimum, natural, ignored, ignored);
        // Rows shorter than the box leave the list at their natural height with no empty space
        // below, and taller ones stop at `kListHeight`.
        EXPECT_EQ(list->get_height(), std::min(natural, OnboardingImport::kListHeight)) << "as tall as its rows, up to its box";
        // There is something to scroll when the content's height, `upper`, exceeds the visible
        // page, which must hold for twelve rows and not for one.
        EXPECT_EQ(adjustment->get_upper() > adjustment->get_page_size(), count > 1) << adjustment->get_upper();
    }
}

}  // namespace
}  // namespace vesk

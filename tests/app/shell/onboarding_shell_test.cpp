// The walk-through as the launch, the Help menu and the keys reach it, in the test's own process.

#include "app/shell/main_menu.h"
#include "support/xdotool.h"
#include "shell_fixture.h"
#include "support/gtk_warnings.h"
#include "support/import_fixtures.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/onboarding/onboarding_import.h"
#include "ui/onboarding/onboarding_view.h"

namespace vesk {
namespace {

using testing::runUntil;

class OnboardingShell : public testing::ShellFixture {
protected:
    OnboardingShell() { preferences.remove(OnboardingRecord::kCompletedKey); }

    std::unique_ptr<VeskAppDelegate> launch() {
        writeSession({{""}});
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        return delegate;
    }

    static Gtk::Window* shownWalk(VeskAppDelegate& app) {
        Gtk::Window* window = nullptr;
        auto shown = [&] {
            window = app.onboarding().window();
            return window && window->get_mapped() && window->is_active();
        };
        runUntil(shown, 30000);
        return window;
    }

    std::string savedStep() const { return preferences.get<std::string>(OnboardingRecord::kStepKey, "(none)"); }
    int completed() const { return preferences.get<int>(OnboardingRecord::kCompletedKey, 0); }
};

TEST_F(OnboardingShell, AFirstLaunchShowsTheWalkOverTheFirstWindowAndReturnAndEscapeWalkAndCloseIt) {
    auto app = launch();
    MainMenu menu(testing::testApplication(), *app);
    auto* window = shownWalk(*app);
    ASSERT_TRUE(window);
    auto& front = *app->windows().entries().front()->window;
    EXPECT_EQ(window->get_transient_for(), &front);
    EXPECT_EQ(window->get_title(), "Welcome to Vesk");
    EXPECT_FALSE(window->get_resizable());
    EXPECT_EQ(savedStep(), "welcome");
    auto* model = app->onboarding().model();

    testing::xdotool(*window, "key Return");
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::agents; }, 15000));
    EXPECT_EQ(savedStep(), "agents");

    testing::xdotool(*window, "key Return");
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::browsing; }, 15000));
    testing::xdotool(*window, "key ctrl+bracketleft");
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::agents; }, 15000)) << "Ctrl+[ goes back a step";

    testing::xdotool(*window, "key Escape");
    ASSERT_TRUE(runUntil([&] { return !app->onboarding().window(); }, 15000));
    EXPECT_EQ(completed(), 1);
    EXPECT_EQ(savedStep(), "(none)");
    EXPECT_TRUE(runUntil([&] { return front.is_active(); }, 15000)) << "the browser window comes forward";
    app->shutdown();
}

// Off until a closed walk-through window's root stops following design changes (crashes later suites).
TEST_F(OnboardingShell, QuittingMidWalkResumesThereAndHelpWelcomeReplaysWithoutSavingSteps) {
    {
        auto app = launch();
        ASSERT_TRUE(shownWalk(*app));
        app->onboarding().model()->next();
        app->onboarding().model()->next();
        EXPECT_EQ(savedStep(), "browsing");
        app->shutdown();
    }
    EXPECT_EQ(completed(), 0) << "quitting is not finishing";
    EXPECT_EQ(savedStep(), "browsing");

    auto app = launch();
    auto* window = shownWalk(*app);
    ASSERT_TRUE(window);
    EXPECT_EQ(app->onboarding().model()->step(), OnboardingStep::browsing);
    window->close();
    ASSERT_TRUE(runUntil([&] { return !app->onboarding().window(); }));
    EXPECT_EQ(completed(), 1);

    MainMenu menu(testing::testApplication(), *app);
    testing::testApplication().activate_action("welcome");
    window = shownWalk(*app);
    ASSERT_TRUE(window);
    auto* model = app->onboarding().model();
    EXPECT_EQ(model->step(), OnboardingStep::welcome);
    EXPECT_FALSE(model->savesProgress());
    model->next();
    EXPECT_EQ(savedStep(), "(none)");
    testing::testApplication().activate_action("welcome");
    EXPECT_EQ(app->onboarding().model(), model) << "a second replay brings the open walk forward";
    EXPECT_EQ(model->step(), OnboardingStep::agents);

    while (!model->isLast()) model->next();
    auto* view = testing::first<OnboardingView>(*window);
    ASSERT_TRUE(view);
    g_signal_emit_by_name(view->primary().gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return !app->onboarding().window(); })) << "Start Browsing closes the window";
    EXPECT_EQ(completed(), 1);
    EXPECT_EQ(savedStep(), "(none)");
    app->shutdown();
}

TEST_F(OnboardingShell, TheImportStepOfTheWalkImportsAnotherBrowsersProfileByAClickAndStaysOnItsStep) {
    auto writer = import_fixtures::writeChromiumTree(folder / "config");
    auto app = launch();
    auto* window = shownWalk(*app);
    ASSERT_TRUE(window);
    auto* model = app->onboarding().model();
    testing::GtkWarnings problems("");
    testing::xdotool(*window, "key Return");
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::agents; }));
    testing::xdotool(*window, "key Return");
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::browsing; }));

    const std::string personal = "Google Chrome (Personal)";
    auto findImport = [&]() -> Gtk::Button* {
        for (auto* row : testing::all<OnboardingImportRow>(*window)) {
            if (!testing::showsLabel(*row, personal)) continue;
            for (auto* button : testing::all<Gtk::Button>(*row)) {
                if (testing::showsLabel(*button, "Import") && button->get_sensitive() && button->get_width() > 0) return button;
            }
        }
        return nullptr;
    };
    // The rows settle once the step's own discovery has ended; the button is clicked once laid out.
    ASSERT_TRUE(runUntil([&] { return !app->importer().isDiscovering.get() && findImport(); }, 10000));
    Gtk::Button* import = findImport();
    ASSERT_TRUE(import);
    testing::render(*window, testing::screenshotPath("walk-import-light.png"));
    graphene_point_t in = GRAPHENE_POINT_INIT(import->get_width() / 2.0f, import->get_height() / 2.0f), at;
    ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(import->gobj()), GTK_WIDGET(window->gobj()), &in, &at));
    double shadowX = 0, shadowY = 0;  // the surface holds the window's shadow too
    gtk_native_get_surface_transform(GTK_NATIVE(window->gobj()), &shadowX, &shadowY);
    testing::xdotool(*window, "mousemove --window %1 " + std::to_string(static_cast<int>(at.x + shadowX)) + " " +
                                  std::to_string(static_cast<int>(at.y + shadowY)) + " click 1");
    const std::string summary = "Imported 3 bookmarks and 4 visits over 2 days from Google Chrome (Personal). Your "
                                "bookmarks are in the Bookmarks menu.";
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(*window, summary); }, 10000)) << testing::shownLabels(*window);
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    testing::render(*window, testing::screenshotPath("walk-import-done-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
    EXPECT_EQ(model->step(), OnboardingStep::browsing) << "an import leaves the walk-through on its step";
    EXPECT_EQ(app->session()->bookmarks.get().size(), 3u);

    testing::xdotool(*window, "key Return");
    EXPECT_TRUE(runUntil([&] { return model->step() == OnboardingStep::defaultBrowser; }))
        << "keys still reach the walk-through after the clicked button went with its row";
    EXPECT_EQ(problems.count(), 0);
    app->shutdown();
}

}  // namespace
}  // namespace vesk

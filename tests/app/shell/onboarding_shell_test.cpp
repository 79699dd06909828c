// The walk-through as the launch, the Help menu and the keys reach it, in the test's own process.

#include "app/shell/main_menu.h"
#include "support/xdotool.h"
#include "shell_fixture.h"
#include "support/widget_tree.h"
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
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        return delegate;
    }

    static Gtk::Window* shownWalk(VeskAppDelegate& app) {
        Gtk::Window* window = nullptr;
        runUntil([&] {
            window = app.onboarding().window();
            return window && window->get_mapped() && window->is_active();
        }, 10000);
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
    ASSERT_TRUE(runUntil([&] { return model->step() == OnboardingStep::agents; }));
    EXPECT_EQ(savedStep(), "agents");

    testing::xdotool(*window, "key Escape");
    ASSERT_TRUE(runUntil([&] { return !app->onboarding().window(); }));
    EXPECT_EQ(completed(), 1);
    EXPECT_EQ(savedStep(), "(none)");
    EXPECT_TRUE(runUntil([&] { return front.is_active(); })) << "the browser window comes forward";
    app->willTerminate();
}

// Off until a closed walk-through window's root stops following design changes (crashes later suites).
TEST_F(OnboardingShell, QuittingMidWalkResumesThereAndHelpWelcomeReplaysWithoutSavingSteps) {
    {
        auto app = launch();
        ASSERT_TRUE(shownWalk(*app));
        app->onboarding().model()->next();
        app->onboarding().model()->next();
        EXPECT_EQ(savedStep(), "browsing");
        app->willTerminate();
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
    ASSERT_TRUE(MainMenu::hasView("welcome"));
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
    app->willTerminate();
}

}  // namespace
}  // namespace vesk

// "Today in your projects" on a real start page: Answer opens the waiting thread with the keys in
// its reply box where Open thread only opens it, "Add folder" adds the folder the user chose, and
// "Set up agents" opens the settings window on Agents.

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "core/settingsscreen/settings_pane.h"
#include "core/startpagescreen/start_fixtures.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/settings/settings_window.h"
#include "ui/startpage/start_page.h"
#include "ui/startpage/today_card.h"
#include "ui/threads/reply_box.h"

namespace vesk {
namespace {

using testing::runUntil;

// Each test launches the app over a session with one empty tab, brings the start page up with
// showStart and reads the card through the labels it shows. Waits go through runUntil, since the
// card fills in from models that change while the main loop runs.
class TodayCardShell : public testing::ShellFixture {
protected:
    fake_tools::Harness h;

    // The window of an empty start tab, shown.
    Gtk::Window& showStart(VeskAppDelegate& app) {
        // Takes the first window entry without a check, so the app must have been launched with at
        // least one window before this is called.
        auto& window = *app.windows().entries().front()->window;
        window.set_default_size(1280, 900);
        window.present();
        return window;
    }

    // The start page's projects card once it shows `text`; none after 20 s.
    static TodayCard* cardShowing(Gtk::Window& window, const std::string& text) {
        TodayCard* card = nullptr;
        // The page and its card are looked up afresh at every poll, so no pointer from an earlier
        // state of the window is kept. Either may still be missing, which leaves card null and the
        // wait running.
        runUntil([&] {
            auto* page = testing::first<StartPage>(window);
            card = page ? dynamic_cast<TodayCard*>(page->cardWidget("today")) : nullptr;
            // shownLabels ends each label with a bar, so adding one to the text makes it match
            // only where a label ends: "All projects" is found in "All projects|" but not in "All
            // projects here|".
            return card && card->get_mapped() && testing::shownLabels(*card).find(text + "|") != std::string::npos;
        }, 20000);
        // The wait's own result is dropped. card still holds the last lookup, so the text is
        // checked once more here, and after a timeout the failure can say what the card showed
        // instead.
        if (card && testing::shownLabels(*card).find(text + "|") != std::string::npos) return card;
        ADD_FAILURE() << "the card shows " << (card ? testing::shownLabels(*card) : std::string("nothing"));
        return nullptr;
    }

    static Gtk::Button* button(Gtk::Widget& root, const std::string& text) {
        // Compares the whole string, so a button matches when the text is its one shown label. A
        // button that carries a second label, or a longer one, is passed over, and callers have to
        // check for null.
        for (auto* each : testing::all<Gtk::Button>(root))
            if (testing::shownLabels(*each) == text + "|") return each;
        return nullptr;
    }

    // The window in light and in dark when screenshots are asked for.
    static void screens(Gtk::Window& window, const std::string& name) {
        const auto light = testing::screenshotPath(name + "-light.png");
        // An empty path means no screenshots were asked for; leaving here keeps an ordinary run
        // from touching the appearance.
        if (light.empty()) return;
        testing::paintedFrames(window);
        testing::render(window, light);
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
        testing::paintedFrames(window);
        testing::render(window, testing::screenshotPath(name + "-dark.png"));
        // The override lives in an object shared by the whole process, so it is taken off again
        // and the window painted without it before the test goes on.
        AppearanceSettings::shared().setOverride(std::nullopt);
        testing::paintedFrames(window);
    }

    // The library knows one project whose folder is gone: the search is over and no project is open.
    static void gone(WorkspaceModel& workspace) {
        AgentProject project;
        project.path = "/nonexistent/vesk-gone";
        project.name = "gone";
        // The project is listed but its ID is left out of the available ones, which is how the
        // library describes a folder that no longer exists. Both values are set, so the card has
        // an answer and need not wait for a search.
        workspace.projectLibrary().projects.set({project});
        workspace.projectLibrary().availableProjectIDs.set({});
    }

    // Emits the signal straight on the button, with no pointer involved. The handlers would run
    // for an insensitive button too, so a test that cares about that has to check it separately.
    static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

    // Whether the keys are in a thread's reply box.
    static bool replyFocused(Gtk::Window& window) {
        auto* focus = window.get_focus();
        if (!focus) return false;
        for (auto* box : testing::all<ReplyBox>(window))
            if (focus == &box->field() || focus->is_ancestor(box->field())) return true;
        return false;
    }
};

TEST_F(TodayCardShell, AnswerPutsTheKeysInTheReplyBoxWhereOpenThreadOnlyOpensIt) {
    writeSession({{""}});
    auto app = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n");
    WorkspaceModel& workspace = app->workspace();
    auto& window = showStart(*app);
    // The hub has to finish loading before the test puts its own thread in, or the load could
    // replace it.
    ASSERT_TRUE(runUntil([&] { return workspace.hub().isLoaded.get(); }, 10000));
    using namespace start_fixtures;
    // The thread's one turn was completed 120 seconds ago and ends in a question, which is what
    // makes it a thread waiting for an answer.
    AgentThread waiting = thread("asks", {turn(AgentTurn::Status::completed, now() - std::chrono::duration<double>(120),
                                               {ask(R"({"question":"Which currency?"})")})},
                                 h.project.string());
    waiting.id = newUUID();
    waiting.title = "Fix the totals";
    waiting.createdAt = waiting.updatedAt = now();
    workspace.hub().threads.set({waiting});

    TodayCard* card = cardShowing(window, "Fix the totals");
    ASSERT_TRUE(card) << "the waiting thread's row";
    screens(window, "today-card-page");
    auto* open = button(*card, "Open thread");
    ASSERT_TRUE(open);
    click(*open);
    ASSERT_TRUE(runUntil([&] { return !testing::all<ReplyBox>(window).empty(); }, 10000)) << "the thread opens";
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), waiting.id);
    // Lets frames pass before the check that follows: focus that arrives late would otherwise be
    // missed and the expectation would hold for the wrong reason.
    testing::paintedFrames(window);
    EXPECT_FALSE(replyFocused(window)) << "Open thread leaves the keys where they were";

    // The card is fetched again because opening the thread may have changed the page since the
    // first lookup.
    card = cardShowing(window, "Fix the totals");
    ASSERT_TRUE(card);
    auto* answer = button(*card, "Answer");
    ASSERT_TRUE(answer);
    click(*answer);
    EXPECT_TRUE(runUntil([&] { return replyFocused(window); }, 10000)) << "Answer puts them in the reply box";
    // The request is a flag on the navigator that has to be cleared once served; left set, it
    // could pull the keys into a reply box opened later.
    EXPECT_FALSE(workspace.threadsNavigator().replyFocus.get()) << "the box took the request";
}

TEST_F(TodayCardShell, AddFolderAddsTheChosenFolderAsAProject) {
    writeSession({{""}});
    auto app = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n");
    WorkspaceModel& workspace = app->workspace();
    gone(workspace);
    auto& window = showStart(*app);
    TodayCard* card = cardShowing(window, "No projects yet. Run Claude Code or Codex in a project folder, or add a folder.");
    ASSERT_TRUE(card);
    const auto chosen = folder / "ledger";
    std::filesystem::create_directories(chosen);
    // Set before the click, because the handler asks for the folder as it runs. The project's
    // expected name, "ledger", is the last part of this path.
    chosenFolder = chosen.string();
    auto* add = button(*card, "Add folder");
    ASSERT_TRUE(add);
    click(*add);
    EXPECT_TRUE(runUntil([&] {
        return std::ranges::any_of(workspace.projectLibrary().projects.get(),
                                   [](const AgentProject& p) { return p.name == "ledger"; });
    }));
    EXPECT_TRUE(cardShowing(window, "All projects")) << "the card counts the new project";
}

TEST_F(TodayCardShell, SetUpAgentsOpensTheSettingsOnAgents) {
    writeSession({{""}});
    auto app = makeDelegate();
    app->startup();
    app->activate();
    MainMenu menu(testing::testApplication(), *app);
    gone(app->workspace());
    // Another pane is stored first, so finding Agents both shown and stored at the end can only
    // come from the button.
    settings_pane::select(SettingsPane::history, preferences);
    auto& window = showStart(*app);
    TodayCard* card = cardShowing(window, "Connect Claude Code or Codex to send tasks to your projects.");
    ASSERT_TRUE(card);
    auto* setUp = button(*card, "Set up agents");
    ASSERT_TRUE(setUp);
    EXPECT_TRUE(setUp->get_sensitive());
    click(*setUp);
    // The settings window does not exist until it is first asked for, so the pointer is tested
    // before its visibility.
    ASSERT_TRUE(runUntil([&] { return app->settingsWindow() && app->settingsWindow()->get_visible(); }));
    EXPECT_EQ(app->settingsWindow()->shown(), SettingsPane::agents);
    EXPECT_EQ(settings_pane::stored(preferences), SettingsPane::agents);
    app->settingsWindow()->close();
}

}  // namespace
}  // namespace vesk

// The reply box with the installed claude and codex against the scripted model servers: a thread
// whose agent is signed out offers Sign In… and the other agent, as the composer does, and sends
// nothing to the signed-out one. Skipped when either tool cannot run here.
#include <gtkmm/popover.h>

#include "support/real_agents.h"
#include "support/widget_tree.h"
#include "threads_fixture.h"
#include "ui/threads/reply_box.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

// Returns the first match in the order testing::all walks the tree, or null when no button shows
// the text, so a lookup can serve directly as a condition in runUntil.
Gtk::Button* buttonReading(Gtk::Widget& root, const std::string& text) {
    for (auto* button : testing::all<Gtk::Button>(root))
        if (testing::showsLabel(*button, text)) return button;
    return nullptr;
}

// The order of the members matters. They are destroyed from the last to the first, so the
// workspace goes before the preferences it points at and the folder its files lie in.
class ReplyBoxAgents : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent claude{AgentProvider::claude};
    testing::RealAgent codex{AgentProvider::codex};
    Preferences preferences{temp / "preferences.json"};
    fs::path project = temp / "project";
    // Built in SetUp because the runtime has to finish its sign-in check before it is moved in. It
    // stays null when SetUp ends early.
    std::unique_ptr<WorkspaceModel> workspace;
    testing::Window browser{"a"};
    ToastCenter toasts;
    Gtk::Window window;

    void SetUp() override {
        // A skip here leaves SetUp before the workspace exists. The test body does not run then,
        // but TearDown still does.
        if (claude.missing()) GTEST_SKIP() << *claude.missing();
        if (codex.missing()) GTEST_SKIP() << *codex.missing();
        DesignSystem::shared();
        fs::create_directories(project);
        ASSERT_TRUE(codex.serve(R"([[{"type":"text","text":"Done."}]])"));
        // Claude Code without its key: signed out. Codex signed in to its server.
        AgentRuntime::Environment environment = codex.environment();
        // Both tools get codex's environment and home. Nothing from the claude fixture but its
        // installation is passed on, so claude is present without being signed in.
        auto runtime =
            std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{claude.installation(), codex.installation()},
                                           std::nullopt, environment, codex.home);
        bool checked = false;
        runtime->refreshAuthentication([&] { checked = true; });
        ASSERT_TRUE(runUntil([&] { return checked; }, 60000));
        // Guards the premise of the test: were claude ready too, the box would have no reason to
        // offer the other agent.
        ASSERT_EQ(runtime->readyProviders(), std::set<AgentProvider>{AgentProvider::codex});
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = temp / "support",
                                                                             .preferences = &preferences,
                                                                             .home = codex.home,
                                                                             .runtime = std::move(runtime),
                                                                             .startsLibrary = false});
        // The test puts its thread straight into the hub, so loading is waited out first rather
        // than left to race with it.
        workspace->hub().load();
        ASSERT_TRUE(runUntil([&] { return workspace->hub().isLoaded.get(); }));
    }

    // The reply box leaves the window while the workspace, browser and toasts it was given still
    // exist, and the workspace is shut down last. The null check covers a skipped SetUp.
    void TearDown() override {
        window.unset_child();
        window.close();
        if (workspace) workspace->shutdown();
    }

    AgentThread claudeThread() {
        AgentThread thread;
        thread.id = newUUID();
        thread.title = "Fix the cart";
        thread.projectPath = project.string();
        thread.provider = AgentProvider::claude;
        thread.createdAt = thread.updatedAt = now();
        AgentTurn turn;
        turn.id = newUUID();
        turn.prompt = "Fix the cart";
        turn.status = AgentTurn::Status::completed;
        // emplace returns the stored value, so both fields get the same instant.
        turn.startedAt = turn.finishedAt.emplace(now());
        thread.turns = {turn};
        // Replaces the whole list, so the hub holds exactly this thread and a later count of two
        // means one was started.
        workspace->hub().threads.set({thread});
        return thread;
    }
};

// The steps build on each other: the text the signed-out agent refuses has to survive, because it
// becomes the prompt of the new Codex thread.
TEST_F(ReplyBoxAgents, ASignedOutAgentOffersSignInAndTheOtherAgentAndTakesNoReply) {
    AgentThread thread = claudeThread();
    ThreadContext context;
    context.workspace = workspace.get();
    context.browser = browser.model;
    context.toasts = &toasts;
    auto* reply = Gtk::make_managed<ReplyBox>(thread, context, "Send");
    window.set_default_size(700, 400);
    window.set_child(*reply);
    window.present();
    ASSERT_TRUE(runUntil([&] { return reply->get_mapped() && buttonReading(*reply, "Use Codex"); }));
    EXPECT_TRUE(buttonReading(*reply, "Sign In\u2026"));
    bool says = false;
    for (const auto& text : testing::labelTexts(*reply)) says = says || text.ends_with("Send to Codex instead.");
    EXPECT_TRUE(says) << "the composer's sentence";

    reply->setText("Add a README");
    EXPECT_FALSE(reply->sendButton().get_sensitive());
    // Called directly, since the insensitive button would not pass a click on. Running until idle
    // then gives a wrongly sent turn time to show up.
    reply->submit(false);
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(workspace->hub().thread(thread.id)->turns.size(), 1u) << "nothing went to the signed-out agent";
    EXPECT_EQ(reply->text(), "Add a README");

    buttonReading(*reply, "Sign In\u2026")->activate();
    EXPECT_TRUE(runUntil([&] {
        for (auto* popover : testing::all<Gtk::Popover>(*reply))
            if (popover->get_visible()) return true;
        return false;
    })) << "how to sign in";

    buttonReading(*reply, "Use Codex")->activate();
    AgentHub& hub = workspace->hub();
    ASSERT_TRUE(runUntil([&] { return hub.threads.get().size() == 2; }));
    const AgentThread* started = hub.thread(hub.selectedThreadID.get().value_or(""));
    ASSERT_TRUE(started) << "the new thread is shown";
    EXPECT_EQ(started->provider, AgentProvider::codex);
    EXPECT_EQ(started->projectPath, project.string());
    EXPECT_EQ(started->turns.front().prompt, "Add a README");
    EXPECT_EQ(reply->text(), "");
    // The scripted turn is waited out so that TearDown does not start in the middle of it.
    EXPECT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
}

}  // namespace
}  // namespace vesk

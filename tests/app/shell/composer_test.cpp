// Send a Task… end to end: a real window over a localhost page, the real router (its answer given
// by hand), the real hub and the fake agent tool.
#include <gtest/gtest.h>

#include "app/shell/shell_fixture.h"
#include "core/agents/fake_tools.h"
#include "core/composer/composer_model.h"
#include "core/routing/fake_client.h"
#include "ui/composer/composer_note.h"
#include "ui/wall/composer_note_layer.h"
#include "support/local_server.h"

namespace vesk {
namespace {

using testing::runUntil;

// Follows one task from the floating note to a thread in the hub and back again through undo. The
// test gives the routing answer itself through `client`, while the agent's replies come from a
// recorded stream. State passes from the composer's text and chips to the thread's project and
// context, and undo must return it to the composer. The client is handed over by address, and as a
// fixture member it outlives the delegate made in the test.
class ComposerShell : public testing::ShellFixture {
protected:
    fake_tools::Harness h;
    testing::FakeClient client;
    testing::LocalServer server;
};

TEST_F(ComposerShell, ASentTaskCarriesThePageAndUndoBringsItBack) {
    server.route("/export", {200, "text/html; charset=utf-8",
                             "<!DOCTYPE html><title>Invoices</title><button>Export</button><p>The export button is grey.</p>"});
    writeSession({{""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    WorkspaceModel& workspace = delegate->workspace();
    // A copy is kept because its path serves later as the project id in the routing answer and as
    // the expected path of the thread.
    const AgentProject project = workspace.projectLibrary().projects.get().front();
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    auto tab = entry->model->active();
    tab->load(server.url("/export"), VisitTransition::typed);
    // The page must have finished loading, not just have its title, because its text is later
    // expected in the thread's context.
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Invoices" && !tab->loading.get(); }, 20000));

    delegate->sendTaskCommand();
    ComposerModel& composer = workspace.composer();
    ASSERT_TRUE(runUntil([&] { return workspace.composerOverlay().isPresented.get(); }));
    EXPECT_EQ(composer.presentation.get(), ComposerModel::Presentation::floating);
    // The cast gives null if the root view holds some other kind of layer, and the next line stops
    // the test in that case.
    auto* layer = dynamic_cast<ComposerNoteLayer*>(entry->window->rootView()->composerLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->note()->get_mapped(); })) << "the note shows over the page";
    EXPECT_TRUE(runUntil([&] { return layer->note()->field().view().has_focus(); })) << "and takes the keys";
    composer.setText("fix the export button here");
    EXPECT_EQ(layer->note()->field().text(), "fix the export button here");
    ASSERT_FALSE(composer.chips.get().empty());
    EXPECT_TRUE(composer.chips.get().front().attached) << "\"here\" attaches the page";

    // The count is taken after the text is set, so only a request caused by the pause can raise
    // it. The 300 ms spin stays below the 450 ms pause.
    std::size_t before = client.calls.size();
    testing::spin(300);
    EXPECT_EQ(client.calls.size(), before) << "no preview before a pause of 0.45 s";
    ASSERT_TRUE(runUntil([&] { return client.calls.size() > before; }, 5000));
    // The newest request is the one answered. The project path is pasted into the JSON unescaped,
    // so it must not contain quotes or backslashes.
    client.answer(client.calls.size() - 1,
                  R"({"mode":"project","project_id":")" + project.path +
                      R"(","confidence":0.9,"reason":"It holds the invoice screens.","candidates":[],"title":"Fix the export button"})");
    ASSERT_TRUE(runUntil([&] { return !composer.candidates.get().empty(); }));

    composer.send(false);
    ASSERT_TRUE(runUntil([&] { return workspace.hub().threads.get().size() == 1; }, 10000));
    // A copy and not a reference: undo empties the hub's list further down.
    const AgentThread thread = workspace.hub().threads.get().front();
    EXPECT_EQ(thread.projectPath, project.path);
    ASSERT_TRUE(thread.turns.front().context);
    // Two searches are needed: one shows that page text is marked as coming from the web, the
    // other that this page's own words are in it.
    EXPECT_NE(thread.turns.front().context->find("<untrusted_web_page>"), std::string::npos);
    EXPECT_NE(thread.turns.front().context->find("The export button is grey."), std::string::npos);
    EXPECT_FALSE(workspace.composerOverlay().isPresented.get());

    // Sending goes on after the thread appears in the hub. Undo waits until the last send knows
    // its thread's id, which names the thread to withdraw.
    ASSERT_TRUE(runUntil([&] { return composer.lastSend.get() && composer.lastSend.get()->threadID; }));
    ASSERT_TRUE(entry->window->undoHandler());
    ASSERT_TRUE(runUntil([&] { return workspace.hub().threads.get().empty(); }, 20000)) << "the thread is withdrawn";
    // The thread goes first and the text returns after it, so each has a wait of its own. The
    // checks below read the rest of the composer's state.
    ASSERT_TRUE(runUntil([&] { return composer.text.get() == "fix the export button here"; }));
    EXPECT_EQ(composer.destination.get(), ComposerModel::Destination::automatic());
    EXPECT_TRUE(composer.chips.get().front().attached);
    EXPECT_TRUE(workspace.composerOverlay().isPresented.get()) << "the note comes back";
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk

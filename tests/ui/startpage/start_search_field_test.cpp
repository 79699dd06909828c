// The start page's field in a real window over a real workspace that goes first, as it does for a
// start page still waiting to be disposed when the workspace is torn down.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/workspace_services.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/startpage/start_search_field.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::sendServices;

// Drops its callback unanswered, so no suggestion ever arrives and the rows a test sees come from
// the typed text and the workspace alone.
struct NoSuggestions : SearchSuggestionFetching {
    void suggestions(const std::string&, const Glib::RefPtr<Gio::Cancellable>&,
                     std::function<void(SuggestionResult)>) override {}
};

class StartFieldTest : public ::testing::Test {
protected:
    // Members are built top to bottom and destroyed bottom to top. The preferences and the
    // workspace take paths under `h.temp`, and the workspace keeps a pointer to the preferences,
    // so this order must stay.
    fake_tools::Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    // Held by pointer so that a test can destroy the workspace with `reset()` while the window and
    // its field live on.
    std::unique_ptr<WorkspaceModel> workspace =
        std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = h.temp / "support",
                                                                 .preferences = &preferences,
                                                                 .home = h.temp / "home",
                                                                 .runtime = h.runtime(""),
                                                                 .startsLibrary = false});
    testing::Window browser{"-"};  // a start page
    Gtk::Window window;
    // Managed: the window holds it once `set_child` has run. This raw pointer dangles after the
    // window lets its child go.
    StartSearchField* field = nullptr;

    // Leaves each test with a mapped field that isn't being edited. The history goes in as a raw
    // pointer into the workspace, with the workspace's lifetime beside it as `.alive`.
    void SetUp() override {
        DesignSystem::shared();
        field = Gtk::make_managed<StartSearchField>(
            browser.model, StartSearchField::Services{.history = &workspace->history(),
                                                      .send = sendServices(*workspace),
                                                      .alive = workspace->lifetime(),
                                                      .preferences = &preferences,
                                                      .suggestionSource = std::make_shared<NoSuggestions>()});
        window.set_default_size(640, 200);
        window.set_child(*field);
        window.present();
        // Presenting only starts the mapping, and the tests focus the editor straight away. A
        // fatal failure here skips the test body, though `TearDown` still runs.
        ASSERT_TRUE(runUntil([&] { return field->get_mapped(); }));
    }
    // Runs before the members are destroyed, so in a test that kept its workspace the field goes
    // first.
    void TearDown() override { window.destroy(); }
};

// The workspace goes while an edit is under way, then the field is taken through each step it
// could still make: a command, the end of the edit, its own removal and whatever it had queued.
// Touching the workspace in one of them would read freed memory.
TEST_F(StartFieldTest, AFieldThatOutlivesItsWorkspaceLeavesItAlone) {
    field->editor().focus("");
    ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
    field->editor().reset("fix the failing login test");
    // From here the history pointer given in `SetUp` dangles. The command that follows must still
    // be reported as handled, with nothing left to send through.
    workspace.reset();
    // A send from the list, leaving the field, then the field going.
    EXPECT_TRUE(field->editor().handle({AddressFieldCommand::Kind::open, true}));
    field->editor().blur();
    EXPECT_TRUE(runUntil([&] { return !field->editor().isEditing.get(); }));
    // Drops the window's hold on the managed field. `field` must not be used after this;
    // `TearDown` touches only the window.
    window.unset_child();
    // Callbacks queued by the field may run after it has gone, so the loop is drained inside the
    // test, where a late one would show.
    EXPECT_TRUE(testing::runUntilIdle()) << "what the field had queued ran";
}

// A host that records the frames the field tells it, measured in `space`.
struct FrameRecorder : StartSearchField::FrameHost {
    // Null until the test sets it, which stands for a host that can't yet say where to measure.
    Gtk::Widget* space = nullptr;
    std::vector<Rect> frames;
    Gtk::Widget* frameSpace() override { return space; }
    void fieldMoved(const Rect& frame) override { frames.push_back(frame); }
};

// As the page does after each of its allocations.
TEST_F(StartFieldTest, TellsItsHostItsFrameInTheHostsSpaceOncePerMove) {
    // Declared before the window and the column, so it is destroyed after them and the field's
    // `.frameHost` pointer stays good for as long as the field lives.
    FrameRecorder host;
    Gtk::Window other;
    Gtk::Box column{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box above;
    // A width of -1 leaves the width to the layout. The height of 40 is what pushes the field
    // down, and the `y` expected below.
    above.set_size_request(-1, 40);
    column.append(above);
    // Built without `.send`, since nothing here sends. The column owns it.
    auto* placed = Gtk::make_managed<StartSearchField>(
        browser.model, StartSearchField::Services{.history = &workspace->history(),
                                                  .alive = workspace->lifetime(),
                                                  .preferences = &preferences,
                                                  .suggestionSource = std::make_shared<NoSuggestions>(),
                                                  .frameHost = &host});
    column.append(*placed);
    other.set_default_size(640, 300);
    other.set_child(column);
    other.present();
    // A mapped widget may not have been given its size yet, so the width is waited for too.
    ASSERT_TRUE(runUntil([&] { return placed->get_mapped() && placed->get_width() > 0; }));
    ASSERT_TRUE(testing::laidOutAndDrawn(other));
    placed->tellFrame();
    EXPECT_TRUE(host.frames.empty()) << "no space, nothing told";

    host.space = &column;
    // The expected frame, worked out anew at each call. The column has no spacing, so the field
    // starts at x 0 and at the height of the box above: 40 at first, 64 after the box grows.
    auto laidOut = [&] {
        return Rect{0, static_cast<double>(above.get_allocated_height()),
                    static_cast<double>(placed->get_allocated_width()),
                    static_cast<double>(placed->get_allocated_height())};
    };
    placed->tellFrame();
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.frames[0], laidOut());
    // A fixed number beside the computed frame, so the two can't agree on a layout that never
    // happened.
    EXPECT_EQ(host.frames[0].y, 40);
    placed->tellFrame();
    EXPECT_EQ(host.frames.size(), 1u) << "where it was: not told again";

    // Moves the field 24 down without touching the field itself. The new size only takes hold at
    // the next layout, hence the wait before `tellFrame`.
    above.set_size_request(-1, 64);
    ASSERT_TRUE(runUntil([&] { return above.get_allocated_height() == 64; }));
    placed->tellFrame();
    ASSERT_EQ(host.frames.size(), 2u);
    EXPECT_EQ(host.frames[1], laidOut());
    other.destroy();
}

// What a screen reader hears for a widget.
bool spoken(Gtk::Widget& widget, const std::string& text) {
    char* differs =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str());
    // GTK returns null when the label matches and otherwise a newly allocated string with the
    // actual value, which the caller frees. `g_free` accepts the null.
    const bool same = differs == nullptr;
    g_free(differs);
    return same;
}

// Covers two things at once: a typed project name brings up its send row with no key pressed, and
// the agent on that row comes from the project's sessions, not from the workspace's current
// provider.
TEST_F(StartFieldTest, AProjectNameOffersItsRowAtOnceWithTheAgentOfItsSessions) {
    // Has to be in place before the refresh below, which is what makes Claude count as ready
    // beside Codex.
    testing::writeFile(h.authFile.string() + ".claude", "{\"loggedIn\":true,\"authMethod\":\"claude.ai\"}\n");
    bool checked = false;
    workspace->runtime().refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }, 20000));
    ASSERT_EQ(workspace->runtime().readyProviders(),
              (std::set<AgentProvider>{AgentProvider::codex, AgentProvider::claude}));
    // Set to the other agent on purpose. If the row merely followed the current provider it would
    // say Codex, and the checks for Claude would fail.
    workspace->provider().set(AgentProvider::codex);
    AgentProject greeter;
    greeter.path = (h.temp / "greeter").string();
    greeter.name = "greeter";
    greeter.isAvailable = true;
    greeter.modifiedAt = now();
    AgentSession session;
    session.provider = AgentProvider::claude;
    session.sessionID = "s1";
    session.modifiedAt = now();
    greeter.sessions = {session};
    workspace->projectLibrary().projects.set({greeter});
    // The path doubles as the project's ID, here and in the row's `send:` ID.
    workspace->projectLibrary().availableProjectIDs.set({greeter.path});

    field->editor().focus("");
    ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
    field->editor().reset("greeter");
    ASSERT_TRUE(runUntil([&] { return field->listPopover().get_visible(); }));
    const auto& rows = field->rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[0].address()) << "the search comes first";
    ASSERT_TRUE(rows[1].send()) << "the project's row shows without Down";
    EXPECT_EQ(rows[1].send()->id(), "send:" + greeter.path);
    EXPECT_EQ(rows[1].send()->agent, AgentProvider::claude);
    // The CSS class finds send rows and the spoken label picks the one for this project and agent,
    // so a row naming Codex leaves this null.
    Gtk::Widget* row = nullptr;
    for (auto* button : testing::all<Gtk::Button>(field->listPopover()))
        if (button->has_css_class("vesk-start-send-row") && spoken(*button, "Send to greeter, Claude Code"))
            row = button;
    ASSERT_TRUE(row) << "the row names the agent its sessions ran";
    EXPECT_TRUE(testing::showsLabel(*row, "Claude Code"));
    EXPECT_FALSE(testing::showsLabel(*row, "Codex"));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        testing::screenshotScreen(*row, std::string("start-field-project-") + (dark ? "dark" : "light") + ".png");
    }
    // The override sits in a shared object and would carry over into later tests.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// Return does what the row shown selected does: with the typed text reading as a task and no
// address row above them, that is the first send row, not a web search.
TEST_F(StartFieldTest, ReturnTakesTheRowShownSelected) {
    // None of the four names occurs in the text typed below, so the send row comes from the text
    // reading as a task, not from a name match.
    std::vector<AgentProject> projects;
    std::set<std::string> available;
    for (const char* name : {"recipes", "garden", "ledger", "atlas"}) {
        AgentProject project;
        project.path = (h.temp / name).string();
        std::filesystem::create_directories(project.path);
        project.name = name;
        project.isAvailable = true;
        project.modifiedAt = now();
        projects.push_back(project);
        available.insert(project.path);
    }
    workspace->projectLibrary().projects.set(projects);
    workspace->projectLibrary().availableProjectIDs.set(available);
    bool checked = false;
    workspace->runtime().refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }, 20000));
    ASSERT_FALSE(workspace->runtime().readyProviders().empty());

    field->editor().focus("");
    ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
    field->editor().reset("fix the failing login test");
    ASSERT_TRUE(runUntil([&] { return field->listPopover().get_visible(); }));
    // Copied, because `rows[1]` is read again after Return, when the field may have rebuilt its
    // list.
    const auto rows = field->rows();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_TRUE(rows[1].send() && rows[1].send()->project);
    EXPECT_EQ(field->highlighted(), 1) << "the first send row is shown selected";
    ASSERT_TRUE(browser.model->active());
    // Taken before Return. A web search would move the active tab off this address.
    const std::string before = browser.model->active()->url.get();
    EXPECT_TRUE(field->editor().handle({AddressFieldCommand::Kind::open, false}));
    AgentHub& hub = workspace->hub();
    // The thread turns up some time after the command returns, so it is waited for.
    ASSERT_TRUE(runUntil([&] { return !hub.threads.get().empty(); })) << "Return sent the task";
    EXPECT_EQ(hub.threads.get().front().projectPath, rows[1].send()->project->path);
    ASSERT_TRUE(browser.model->active());
    EXPECT_EQ(browser.model->active()->url.get(), before) << "nothing was searched";

    // Down then Up back to the search row: Return searches.
    field->editor().focus("");
    ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
    field->editor().reset("fix the failing signup test");
    // Up must start from row 1 of the new list. Sent before the highlight settles, it would move
    // from some other row.
    ASSERT_TRUE(runUntil([&] { return field->highlighted() == 1; }));
    field->editor().handle({AddressFieldCommand::Kind::up, false});
    EXPECT_EQ(field->highlighted(), 0);
    EXPECT_TRUE(field->editor().handle({AddressFieldCommand::Kind::open, false}));
    EXPECT_TRUE(runUntil([&] { return !field->editor().isEditing.get(); })) << "the search row opened the search";
    ASSERT_TRUE(testing::runUntilIdle());
    // The one thread is from the first half. The loop was drained just before, so a late second
    // send would be counted.
    EXPECT_EQ(hub.threads.get().size(), 1u) << "and sent nothing";
}

}  // namespace
}  // namespace vesk

// The composer note in a real window over the real composer model, the workspace and the fake
// agent tool: typing, its keys, the picker, drops, the reading chip's timing and what the note
// says. Keys and clicks go through xdotool.
#include <cstdlib>
#include <functional>

#include <unistd.h>

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include <gtkmm/image.h>
#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/composer/composer_model.h"
#include "core/projectmap/project_map_model.h"
#include "core/routing/fake_client.h"
#include "core/workspace/thread_context.h"
#include "core/workspace/workspace_model.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/changes/change_views.h"
#include "ui/composer/composer_note.h"
#include "ui/composer/context_chips.h"
#include "ui/composer/project_picker.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/sent_reading_chip.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/context_menu.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/seal_view.h"

namespace vesk {
namespace {

using testing::all;

using fake_tools::Harness;
using testing::runUntil;
using testing::spin;
using Destination = ComposerModel::Destination;

// Gives a window title that differs between processes and between calls, such as
// vesk-composer-4321-1 and then vesk-composer-4321-2. The tests' keys find their window by this
// title, so a title shared with another run on the same display could send them to the wrong
// window.
std::string freshTitle() {
    static int count = 0;
    return "vesk-composer-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// The router's answer that sends the task to `path`, with its reason.
std::string routedTo(const std::string& path) {
    // The path is put into the JSON as it is, so it must hold no quote or backslash. With /tmp/p
    // the answer names "/tmp/p" as its project_id, which has to equal the path of a project in the
    // library.
    return R"({"mode":"project","project_id":")" + path +
           R"(","confidence":0.9,"reason":"Its code has the export job.","candidates":[],"title":"Rename the export job"})";
}

bool hasLabel(Gtk::Widget& widget, const std::string& text) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, text.c_str());
    // Gives null when the property equals the text and otherwise a newly allocated description of
    // the difference, which has to be freed. g_free accepts the null of a match.
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str());
    g_value_unset(&value);
    bool same = differs == nullptr;
    g_free(differs);
    return same;
}

// The first widget under `root` whose accessible label is `text`.
Gtk::Widget* byLabel(Gtk::Widget& root, const std::string& text) {
    // Looks at the widget before its children, so a parent and a child with the same label give
    // the parent. The walk follows the real widget tree, where a popover is a child of the widget
    // it was set on, so a search from the note can reach its popovers too. Null means nothing
    // matched.
    if (hasLabel(root, text)) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (auto* found = byLabel(*child, text)) return found;
    return nullptr;
}

// Seven points a character, in every font.
struct FixedMeasure : TextMeasure {
    // The size is counted in bytes: "web-app" is 7 * 7 = 49 wide whatever fonts the machine has,
    // which keeps the map's layout the same everywhere.
    double width(std::string_view text, MapFont) override { return 7.0 * static_cast<double>(text.size()); }
};

// Reports once, from inside start, and has nothing running afterwards for cancel to stop. Offline
// means that the whole list of providers is unreachable; otherwise the reported set is empty.
struct OfflineNetwork : NetworkSource {
    bool offline = false;
    void start(std::function<void(const Unreachable&)> report) override {
        report(offline ? Unreachable(allAgentProviders.begin(), allAgentProviders.end()) : Unreachable{});
    }
    void cancel() override {}
};

// Holds the workspace, a browser window model and the real window that shows the note. The order
// of the fields matters: the harness, client and preferences come before the workspace that is
// given pointers to them, and the GTK window comes after the workspace, so it is destroyed while
// the composer its note shows still exists.
class ComposerNoteTest : public ::testing::Test {
protected:
    Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    std::shared_ptr<testing::Window> browser;
    ToastCenter toasts;
    bool offline = false;
    Gtk::Window window;
    std::string title = freshTitle();
    ComposerNote* note = nullptr;
    AgentProject project;

    // Left empty because each test calls build itself, after whatever must be in place first: the
    // offline flag, the fake tool's sign-in answer or a window manager.
    void SetUp() override {}

    // Builds the workspace, fills in its projects, summons the composer and shows the note, then
    // waits until the text has the focus and the note is drawn. A failed assertion in here leaves
    // this function early, with the steps after it not done.
    void build(double width = 640, bool docked = false) {
        DesignSystem::shared();
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = h.temp / "support",
            .preferences = &preferences,
            .home = h.temp / "home",
            .runtime = h.runtime("@input\n@replay claude-stream-json.jsonl\n"),
            .startsLibrary = false,
            .routingClient = &client});
        workspace->provider().set(AgentProvider::claude);
        project.path = h.project.string();
        project.name = "project";
        project.modifiedAt = now();
        project.isAvailable = true;
        // The second project copies the first and differs in path and name, so both count as
        // available and have the same modification time.
        AgentProject other = project;
        other.path = (h.temp / "web-app").string();
        other.name = "web-app";
        // The library is not started, so its list and its set of available ids are filled by hand.
        // They have to agree: the ids are the projects' paths.
        workspace->projectLibrary().projects.set({project, other});
        workspace->projectLibrary().availableProjectIDs.set({project.path, other.path});
        workspace->projectLibrary().lastRefreshed.set(now());
        // The factory keeps its own copy of the flag, so a test has to set offline before it calls
        // build; changing it later has no effect on the networks made here.
        bool startsOffline = offline;
        composer().makeNetwork = [startsOffline]() -> std::unique_ptr<NetworkSource> {
            auto made = std::make_unique<OfflineNetwork>();
            made->offline = startsOffline;
            return made;
        };
        browser = std::make_shared<testing::Window>("docs blog -", std::vector<testing::GroupMembers>{}, "docs");
        workspace->prepare(browser->model);
        workspace->focus(browser->model, &toasts);
        // The composer is summoned once the network factory, the projects and the focused browser
        // window are in place, and before the note is made over it.
        composer().summon(ComposerModel::Origin::command());
        // A managed widget: the window it is put in owns it, and the note field here is a plain
        // pointer that must not be deleted.
        note = Gtk::make_managed<ComposerNote>(composer(), workspace->composerWorkspace(), docked, width);
        note->set_margin(24);
        window.set_title(title);
        // Leaves room for the margin of 24 on both sides, so a note of 640 gets a window 688 wide.
        window.set_default_size(static_cast<int>(width) + 48, 520);
        window.set_child(*note);
        window.present();
        ASSERT_TRUE(testing::waitUntilViewable(window));
        // Real keys go to the widget with the focus, so the test waits for the text to have it and
        // asks for it on each turn until then. Without this the first letters typed could go
        // elsewhere.
        ASSERT_TRUE(
            runUntil([&] { return note->get_mapped() && (field().has_focus() || field().grab_focus()); }, 5000));
        ASSERT_TRUE(testing::laidOutAndDrawn(*note));
    }

    // A sent task runs the fake tool from the harness's folder, so the main loop is kept going for
    // up to 20 seconds until no thread is busy, before the fields are torn down. The workspace is
    // null in a test that never called build.
    void TearDown() override {
        window.hide();
        if (workspace) runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 20000);
    }

    ComposerModel& composer() { return workspace->composer(); }
    Gtk::TextView& field() { return note->field().view(); }

    // Finds the window by its title, sends the actions and returns once the input has been
    // handled, so the model can be checked on the next line. Tests that use xdotoolLive wait for
    // the outcome themselves.
    void keys(const std::string& actions) {
        testing::xdotoolOnWindowNamed(title, actions);
        EXPECT_TRUE(testing::inputHandled()) << actions;
    }

    // Clicks the middle of a widget of the window with the real pointer.
    void click(Gtk::Widget& widget) {
        // Translates the widget's middle into the window's coordinates. A widget of 40 by 20 whose
        // corner is at 100, 50 is clicked at 120, 60; fractions are cut off. The widget must be
        // laid out, or its size and place mean nothing yet.
        double x = 0, y = 0;
        ASSERT_TRUE(widget.translate_coordinates(window, widget.get_width() / 2.0, widget.get_height() / 2.0, x, y));
        testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                         std::to_string(static_cast<int>(y)) + " click 1");
    }

    // Down through an open menu until `item` has the focus, then Return.
    void chooseInMenu(Gtk::Popover& menu, const std::string& item) {
        // Looks up the focused widget on every call, since each Down moves it. A menu that has no
        // root, or a root with no focus, counts as not there yet.
        auto focused = [&] {
            auto* root = menu.get_root();
            Gtk::Widget* focus = root ? root->get_focus() : nullptr;
            return focus && testing::showsLabel(*focus, item);
        };
        // The menu must have the keyboard before the first Down, which would otherwise move the
        // caret in the text.
        ASSERT_TRUE(testing::hasTheKeys(menu)) << item;
        // The focus is checked before each key, so an item that already has it needs no Down.
        // Sixteen steps bound the search when the item is not in the menu.
        for (int step = 0; step < 16 && !focused(); ++step) {
            testing::xdotoolLive(window, "key Down");
            EXPECT_TRUE(testing::inputHandled());
        }
        ASSERT_TRUE(focused()) << item;
        // Does not wait for the choice to take effect; the caller waits for the change it expects.
        testing::xdotoolLive(window, "key Return");
    }

    // Clicks the task options as the router's failure lands at moments round the click.
    void clickTheTaskOptionsAsTheRouterFails();
};

TEST_F(ComposerNoteTest, FieldGrowsToEightLinesBreaksOnShiftOrAltReturnAndReturnSends) {
    build();
    EXPECT_EQ(note->field().shownLines(), 1);
    keys("type --delay 5 'one'");
    EXPECT_EQ(composer().text.get(), "one");
    keys("key shift+Return alt+Return");
    EXPECT_EQ(composer().text.get(), "one\n\n");
    EXPECT_EQ(note->field().shownLines(), 3);
    // Two breaks gave three lines. Seven more make ten in the text, so the eight shown here come
    // from the limit and not from the text's length.
    keys("key shift+Return shift+Return shift+Return shift+Return shift+Return shift+Return shift+Return");
    EXPECT_EQ(note->field().shownLines(), 8) << "the field stops growing at eight lines";
    composer().setText("fix the export button");
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(note->field().text(), "fix the export button");
    // With the project chosen by hand the send needs no router: the fake client is given no answer
    // in this test, yet the thread appears.
    composer().choose(project);
    keys("key Return");
    ASSERT_TRUE(runUntil([&] { return workspace->hub().threads.get().size() == 1; }, 10000));
    EXPECT_EQ(workspace->hub().threads.get().front().projectPath, project.path);
    // The field empties through an update from the model, which may come after the thread is
    // already listed, so this is waited for.
    ASSERT_TRUE(runUntil([&] { return note->field().text().empty(); }));
}

TEST_F(ComposerNoteTest, CtrlReturnSendsAndOpensTheThread) {
    build();
    composer().choose(project);
    keys("type --delay 5 'add a test'");
    keys("key ctrl+Return");
    ASSERT_TRUE(runUntil([&] { return workspace->hub().threads.get().size() == 1; }, 10000));
    // The id is copied, so the wait below compares with a string of its own while the thread list
    // goes on changing. Being selected is what tells this send from one with plain Return.
    const std::string id = workspace->hub().threads.get().front().id;
    EXPECT_TRUE(runUntil([&] { return workspace->hub().selectedThreadID.get() == id; }, 5000));
}

TEST_F(ComposerNoteTest, ASignedOutAgentSaysWhyAndOffersTheWalkThroughsSignInHelp) {
    // Written before build, so that the fake tool already answers signed out when the runtime
    // first asks it.
    testing::writeFile(h.authFile.string() + ".claude", "{\"loggedIn\":false,\"authMethod\":\"none\"}\n@exit 1\n");
    build();
    bool checked = false;
    // The check runs the fake tool and reports through the callback, so the loop is run until the
    // callback has come. The problem is read after that, when the signed-out state is known.
    workspace->runtime().refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }, 20000));
    ASSERT_TRUE(composer().problem());
    const std::string sentence = "Claude Code is not signed in. Send to Codex instead.";
    EXPECT_EQ(composer().problem()->message(), sentence);
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, sentence) != nullptr; })) << "the problem row says why";
    Gtk::Button* signIn = nullptr;
    for (auto* button : all<Gtk::Button>(*note))
        if (testing::showsLabel(*button, "Sign In\u2026")) signIn = button;
    ASSERT_TRUE(signIn) << "beside Use Codex";
    signIn->activate();
    Gtk::Popover* help = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The help is recognised by the command it shows as well as by being visible, since the
        // note can hold other popovers.
        for (auto* popover : all<Gtk::Popover>(*note))
            if (popover->get_visible() && testing::showsLabel(*popover, "claude auth login")) help = popover;
        return help != nullptr;
    }));
    EXPECT_TRUE(testing::showsLabel(*help, "Not signed in"));
    EXPECT_TRUE(testing::showsLabel(*help, "Run these in a terminal, then choose Check Again."));
    EXPECT_FALSE(testing::showsLabel(*help, "codex login")) << "only the agent that is not ready";
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        testing::screenshotScreen(*help, std::string("composer-sign-in-") + (dark ? "dark" : "light") + ".png");
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    help->popdown();
}

TEST_F(ComposerNoteTest, ARefusedSendKeepsTheTextAndItsUndo) {
    // Has to come before build, which copies the flag into the network factory.
    offline = true;
    build();
    keys("type --delay 5 'abc'");
    ASSERT_TRUE(runUntil([&] { return composer().problem().has_value(); }));
    EXPECT_TRUE(field().get_buffer()->get_can_undo()) << "typed";
    keys("key Return");
    // Checked before and after the send: a refusal that wrote the same text back into the buffer
    // would look right but would have cleared the undo history.
    EXPECT_TRUE(field().get_buffer()->get_can_undo()) << "after the refused send";
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(workspace->hub().threads.get().empty());
    EXPECT_EQ(note->field().text(), "abc");
    EXPECT_EQ(composer().text.get(), "abc");
    ASSERT_TRUE(composer().problem());
    EXPECT_TRUE(runUntil([&] { return byLabel(*note, composer().problem()->message()) != nullptr; }))
        << "the problem row says why";
    // One undo takes back all three letters, and the empty text must reach the model as well as
    // the field.
    field().get_buffer()->undo();
    EXPECT_EQ(note->field().text(), "") << "the typing can still be undone";
    EXPECT_EQ(composer().text.get(), "");
}

TEST_F(ComposerNoteTest, TextSetFromOutsideCannotBeUndoneAndKeepsTheCaretInRange) {
    build();
    keys("type --delay 5 'a longer draft'");
    auto buffer = field().get_buffer();
    // The caret is put at offset 10, beyond the end of the text about to arrive. "four" has four
    // characters, so the caret must be brought back to offset 4.
    buffer->place_cursor(buffer->get_iter_at_offset(10));
    composer().setText("four");
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 4);
    // Undoing here would bring back a draft that the model has already replaced.
    EXPECT_FALSE(buffer->get_can_undo());
}

TEST_F(ComposerNoteTest, CtrlPTogglesThePickerWhoseArrowsStopAtTheEnds) {
    build();
    keys("key ctrl+p");
    ASSERT_TRUE(runUntil([&] { return note->picker() && note->pickerPopover().get_visible(); }));
    EXPECT_TRUE(composer().pickerOpen.get());
    ProjectPicker& picker = *note->picker();
    ASSERT_TRUE(runUntil([&] { return picker.search().has_focus(); }));
    // Counted while the search is empty, so the count covers the whole list. The moves below are
    // worked out from it.
    const int rows = static_cast<int>(picker.rows().size());
    ASSERT_GE(rows, 3) << "All holds both projects, then Anywhere";
    keys("key Up");
    EXPECT_EQ(picker.highlighted(), 0) << "Up at the first row stays";
    // Goes two steps further than there are rows. With three rows the highlight starts at 0, and
    // five moves take it to 2, where it must stay and not wrap round.
    for (int i = 0; i < rows + 2; ++i) picker.move(1);
    EXPECT_EQ(picker.highlighted(), rows - 1) << "Down at the last row stays";
    // Moves back by rows - 1 in one step, to the first row, so that the real Down after it must
    // land on row 1.
    picker.move(-(rows - 1));
    keys("key Down");
    EXPECT_EQ(picker.highlighted(), 1);
    keys("key Return");
    EXPECT_FALSE(composer().pickerOpen.get());
    EXPECT_EQ(composer().destination.get(), Destination::project(picker.rows()[1].path));

    keys("key ctrl+p");
    ASSERT_TRUE(runUntil([&] { return note->picker() && note->pickerPopover().get_visible(); }));
    ASSERT_TRUE(runUntil([&] { return note->picker()->search().has_focus(); }));
    keys("type zzqq");
    EXPECT_NE(byLabel(*note->picker(), "Find a project"), nullptr);
    bool says = false;
    // The message is at the foot of the picker: the walk starts at its last child and follows
    // first children down to the label.
    for (Gtk::Widget* w = note->picker()->get_last_child(); w; w = w->get_first_child())
        if (auto* text = dynamic_cast<Gtk::Label*>(w)) says = text->get_text() == "No project matches \u201Czzqq\u201D.";
    EXPECT_TRUE(says) << "a miss says so";
    keys("key Escape");
    EXPECT_FALSE(composer().pickerOpen.get());
    EXPECT_TRUE(runUntil([&] { return field().has_focus(); })) << "Escape gives the focus back";

    keys("key ctrl+p");
    ASSERT_TRUE(runUntil([&] { return composer().pickerOpen.get(); }));
    // Hands the command to the note directly, so this part does not depend on which widget has the
    // keyboard while the picker is open.
    note->handle(ComposerKey::of(ComposerKey::Kind::chooseProject));
    EXPECT_FALSE(composer().pickerOpen.get()) << "a second Ctrl+P closes it";
}

// The picker's rows and the projects map show a project with the one seal the workspace gives it,
// the colour the user chose for it included.
TEST_F(ComposerNoteTest, ThePickerAndTheMapShowEachProjectWithTheSameSeal) {
    build();
    std::filesystem::create_directories(h.temp / "web-app");
    workspace->areas().attach(workspace->projectLibrary());
    ASSERT_TRUE(runUntil([&] { return workspace->areas().isLoaded.get(); }));
    const SealPigment own = seal_pigment::hashed(project.path);
    // Picks a colour that is sure to differ from the one hashed from the path: 3 is not a multiple
    // of 8, so a raw value of 6, for example, becomes 9 % 8 = 1. A view that ignored the user's
    // choice and used the hash would then show the wrong seal.
    const SealPigment chosen = *seal_pigment::fromRawValue((seal_pigment::rawValue(own) + 3) % 8);
    workspace->areas().setColor(chosen, project.path);
    ProjectMapServices services{workspace->hub(), workspace->projectLibrary(), workspace->areas(),
                                workspace->projectActions()};
    ProjectMapModel map(services, std::make_shared<FixedMeasure>(), [] { return now(); });
    // The map lays itself out in the background. Its nodes are compared once it has settled with
    // both projects on it.
    ASSERT_TRUE(runUntil([&] { return !map.isLayingOut() && map.nodes.get().size() == 2; }));
    EXPECT_EQ(map.nodes.get().at(project.path).pigment, chosen);

    note->handle(ComposerKey::of(ComposerKey::Kind::chooseProject));
    ASSERT_TRUE(runUntil([&] { return note->picker() && note->pickerPopover().get_visible(); }));
    ProjectPicker& picker = *note->picker();
    auto seals = all<Seal>(picker);
    // The loop pairs seals with rows by index, which holds only with exactly one seal to a row.
    ASSERT_EQ(seals.size(), picker.rows().size());
    // Collects paths in a set, so a project listed in more than one row counts once. The final
    // count of 2 also makes sure the loop did not skip both projects and pass without comparing
    // anything.
    std::set<std::string> compared;
    for (std::size_t i = 0; i < seals.size(); ++i) {
        const AgentProject& row = picker.rows()[i];
        auto node = map.nodes.get().find(row.path);
        if (node == map.nodes.get().end()) continue;  // Anywhere is not on the map
        EXPECT_EQ(seals[i]->pigment(), node->second.pigment) << row.name;
        EXPECT_EQ(seals[i]->monogram(), node->second.monogram) << row.name;
        compared.insert(row.path);
    }
    EXPECT_EQ(compared.size(), 2u);
}

// A highlight scrolls its row into view on an idle; typing rebuilds the rows before that idle runs.
TEST_F(ComposerNoteTest, TypingFastInThePickerKeepsAWorkingHighlight) {
    build();
    // Opens the picker through the model's flag; the note follows it as it does for the key.
    composer().pickerOpen.set(true);
    ASSERT_TRUE(runUntil([&] { return note->picker() && note->pickerPopover().get_visible(); }));
    ProjectPicker& picker = *note->picker();
    // The main loop does not run between these steps, so each move leaves its idle queued while
    // the new text replaces the rows it was meant for. The empty text brings the full list back
    // before the last filter.
    for (const char* typed : {"w", "we", "web", "", "pro"}) {
        picker.move(1);
        picker.search().set_text(typed);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {}  // the queued idles run against the new rows
    // After the last rebuild the highlight is on the first row, however far the earlier moves had
    // taken it.
    EXPECT_EQ(picker.highlighted(), 0);
    ASSERT_FALSE(picker.rows().empty());
    // Copied before the choice, as choosing acts on the picker whose rows this came from.
    std::string first = picker.rows()[0].path;
    picker.chooseHighlighted();
    EXPECT_EQ(composer().destination.get(), Destination::project(first));
}

TEST_F(ComposerNoteTest, CtrlNumbersPickAndTabCyclesInTheField) {
    build();
    const auto offered = composer().pickable();
    ASSERT_EQ(offered.size(), 2u);
    // The keys count from one, so Ctrl+2 takes offered[1].
    keys("key ctrl+2");
    EXPECT_EQ(composer().destination.get(), Destination::project(offered[1].path));
    // Cycling starts from the current destination, so it is set back to automatic before both Tab
    // and Shift+Tab. From there Tab goes to the first project and Shift+Tab to the last.
    composer().setDestination(Destination::automatic());
    keys("key Tab");
    EXPECT_EQ(composer().destination.get(), Destination::project(offered[0].path)) << "Tab takes the first";
    composer().setDestination(Destination::automatic());
    keys("key shift+Tab");
    EXPECT_EQ(composer().destination.get(), Destination::project(offered[1].path)) << "Shift+Tab the last";
    EXPECT_TRUE(field().has_focus()) << "Tab stays in the field";
    // The key must be used up by the cycling and leave no tab character in the text.
    EXPECT_EQ(note->field().text().find('\t'), std::string::npos);
}

TEST_F(ComposerNoteTest, DockedTabLeavesTheFieldAndCtrlPOpensThePicker) {
    // Docked, the note is part of a larger window, so Tab has to move the focus on instead of
    // changing the destination.
    build(640, true);
    const auto destination = composer().destination.get();
    for (const char* key : {"Tab", "shift+Tab"}) {
        SCOPED_TRACE(key);
        // The round before has just moved the focus out of the field, so it is put back before the
        // next key.
        ASSERT_TRUE(runUntil([&] { return field().has_focus() || field().grab_focus(); }));
        keys(std::string("key ") + key);
        EXPECT_TRUE(runUntil([&] { return !field().has_focus(); })) << "the focus moves on";
        EXPECT_EQ(composer().destination.get(), destination);
        EXPECT_FALSE(composer().pickerOpen.get());
    }
    ASSERT_TRUE(runUntil([&] { return field().grab_focus(); }));
    keys("key ctrl+p");
    EXPECT_TRUE(runUntil([&] { return composer().pickerOpen.get(); }));
}

TEST_F(ComposerNoteTest, DropsAttachAllOrNothing) {
    build();
    testing::writeFile(h.temp / "a.txt", "a");
    testing::writeFile(h.temp / "b.txt", "b");
    std::string a = "file://" + (h.temp / "a.txt").string(), b = "file://" + (h.temp / "b.txt").string();
    auto attached = [&] {
        int n = 0;
        // Counts attached links and files and leaves out other kinds, so a page or reading chip
        // the composer has of its own accord does not change the number.
        for (const auto& chip : composer().chips.get()) n += chip.attached && (chip.is<ComposerChip::Link>() || chip.is<ComposerChip::File>());
        return n;
    };
    // The address in the middle cannot be attached, and the good file before it must not stay
    // behind either: the count remains 0, not 1.
    EXPECT_FALSE(note->field().acceptDrop({a, "mailto:me@example.com", b}));
    EXPECT_EQ(attached(), 0);
    EXPECT_TRUE(note->field().acceptDrop({a, b, "https://example.com/docs"}));
    EXPECT_EQ(attached(), 3);
}

TEST_F(ComposerNoteTest, ReadingPopoverWaitsForTheHoverAndKeyboardFocusOpensItOnItsFirstPage) {
    build();
    keys("mousemove 0 0");  // the pointer stays off the popover; the test gives the hover
    ReadingPage page{"P1", "https://example.com/a", "A page", now(), 120, 0, std::nullopt};
    composer().setChips({ComposerChip::reading(ReadingOffer{{page}, "in the last hour", std::nullopt}, false)});
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "Attach 1 page you read in the last hour") != nullptr; }));
    // The first value is for the chip and the second for the popover; an empty one leaves that
    // side as it was. Calling it directly makes the hover's timing the test's own.
    note->readingHovered(true, std::nullopt);
    spin(300);
    note->readingHovered(false, std::nullopt);
    // The pointer has left after 300 ms. Waiting 400 ms more would show a popover whose opening
    // had not been called off.
    spin(400);
    EXPECT_FALSE(note->readingPopoverShown()) << "300 ms of hover shows nothing";
    note->readingHovered(true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return note->readingPopoverShown(); }, 1000));
    note->readingHovered(false, std::nullopt);
    // Away from the chip for 120 ms, less than the 250 ms that close the popover, before the
    // pointer is inside it. The 400 ms that follow are longer than that delay, so a closing still
    // under way would be seen.
    spin(120);
    note->readingHovered(std::nullopt, true);
    spin(400);
    EXPECT_TRUE(note->readingPopoverShown()) << "moving into the popover keeps it";
    note->readingHovered(std::nullopt, false);
    // At 150 ms the popover must still be there; it may go once 250 ms have passed, which the
    // longer wait below allows for.
    spin(150);
    EXPECT_TRUE(note->readingPopoverShown());
    ASSERT_TRUE(runUntil([&] { return !note->readingPopoverShown(); }, 1000)) << "250 ms away closes it";

    auto* chip = byLabel(*note, "Attach 1 page you read in the last hour");
    ASSERT_NE(chip, nullptr);
    chip->grab_focus();
    ASSERT_TRUE(runUntil([&] { return note->readingPopoverShown(); }, 1000));
    // The popover is found as the note's last child, so it has to stay behind the note's other
    // children for this lookup to work.
    auto* popover = note->readingPopoverShown() ? note->get_last_child() : nullptr;
    ASSERT_NE(popover, nullptr);
    EXPECT_NE(byLabel(*popover, "Leave out A page"), nullptr) << "its first page is listed";
    // Read before the popover closes: the request is a number that grows, so the test needs the
    // value from before to see a new one.
    auto requests = composer().focusRequest.get();
    static_cast<Gtk::Popover*>(popover)->popdown();
    ASSERT_TRUE(runUntil([&] { return !note->readingPopoverShown(); }, 1000));
    EXPECT_GT(composer().focusRequest.get(), requests) << "closing asks the text to take the focus back";
    composer().pickerOpen.set(true);
    note->readingHovered(true, std::nullopt);
    // Longer than the wait that opened the popover earlier, so a hover that was merely slow would
    // have shown it by now.
    spin(450);
    EXPECT_FALSE(note->readingPopoverShown()) << "never over the picker";
}

TEST_F(ComposerNoteTest, ReadingPopoverLosesEachPageLeftOutAndGoesWithTheChip) {
    build();
    // Parks the real pointer in the corner, so that it does not add a hover of its own to the ones
    // given below.
    keys("mousemove 0 0");
    ReadingPage first{"P1", "https://example.com/a", "A page", now(), 120, 0, std::nullopt};
    ReadingPage second{"P2", "https://example.com/b", "Another page", now(), 60, 0, std::nullopt};
    composer().setChips({ComposerChip::reading(ReadingOffer{{first, second}, "today", std::nullopt}, false)});
    note->readingHovered(true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return note->readingPopoverShown(); }, 1000));
    auto* popover = note->get_last_child();
    auto* leave = dynamic_cast<Gtk::Button*>(byLabel(*popover, "Leave out A page"));
    ASSERT_NE(leave, nullptr);
    leave->activate();
    ASSERT_TRUE(runUntil([&] { return byLabel(*popover, "Leave out A page") == nullptr; })) << "the row goes at once";
    EXPECT_TRUE(note->readingPopoverShown());
    EXPECT_NE(byLabel(*popover, "Leave out Another page"), nullptr);

    // Looked up again, since leaving out the first page changes the list and the old pointer
    // belongs to a row that is gone.
    leave = dynamic_cast<Gtk::Button*>(byLabel(*popover, "Leave out Another page"));
    ASSERT_NE(leave, nullptr);
    leave->activate();
    ASSERT_TRUE(runUntil([&] { return !note->readingPopoverShown(); })) << "the last page takes the chip and the popover";
    EXPECT_FALSE(composer().readingChip().has_value());
    composer().setChips({ComposerChip::reading(ReadingOffer{{first}, "today", std::nullopt}, false)});
    // No hover is given to the new chip. If the note still counted the old chip as hovered, the
    // popover would open within these 500 ms.
    spin(500);
    EXPECT_FALSE(note->readingPopoverShown()) << "a new chip waits for its own hover";
}

TEST_F(ComposerNoteTest, EveryControlIsFoundByItsName) {
    build();
    // The names carry the state as well: automatic destination, Claude Code as build set it, and
    // read-only access. A change of any default shows up here.
    for (const char* name : {"Task or question", "Add context", "Automatic destination, choose a project",
                             "Task options, Claude Code, Read only", "Send"})
        EXPECT_NE(byLabel(*note, name), nullptr) << name;
    // The heading depends on whether the composer takes the task to be about the page, so either
    // name will do.
    EXPECT_TRUE(hasLabel(*note, "Question about this page") || hasLabel(*note, "New task"));
    composer().choose(project);
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "To project") != nullptr; }));
}

TEST_F(ComposerNoteTest, TheNoteShowsTheAgentAndTheAccessTheTaskGets) {
    build();
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(*note, "Claude Code \u00B7 Read only"); }));
    for (auto* image : testing::all<Gtk::Image>(*note))
        EXPECT_NE(image->get_icon_name(), "image-missing") << "a symbol read as a file name shows a broken image";
    struct Step {
        std::function<void()> change;
        const char* shown;
    };
    const std::vector<Step> steps{
        {[&] { composer().setAccess(AgentAccess::projectWrite); }, "Claude Code \u00B7 Can edit files"},
        {[&] { workspace->provider().set(AgentProvider::codex); }, "Codex \u00B7 Can edit files"},
        {[&] { composer().setAccess(AgentAccess::readOnly); }, "Codex \u00B7 Read only"},
    };
    // The steps run in order and build on each other: the second keeps the access set by the
    // first, and the third keeps the agent set by the second.
    for (const auto& step : steps) {
        step.change();
        EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*note, step.shown); })) << step.shown;
    }
}

SiteIconPointer fixtureIcon() {
    return std::make_shared<const SiteIcon>(SiteIcon{testing::readFile(testing::fixture("favicons/git-favicon.png"))});
}

TEST_F(ComposerNoteTest, SiteIconsMarkThePageChipThePageDestinationAndTheReadPages) {
    build();
    auto icon = fixtureIcon();
    browser->icons["example.com"] = icon;
    auto pageChip = ComposerChip::page(std::string("https://docs.example/"), "docs");
    pageChip.attached = true;
    composer().setChips({pageChip});
    // Gives one value for each icon view, in tree order: true where a site's icon is drawn and
    // false where the fallback stands in. Comparing whole lists also checks how many icon views
    // there are.
    auto drawn = [](Gtk::Widget& root) {
        std::vector<bool> out;
        for (auto* view : all<FaviconView>(root)) out.push_back(view->treatment().has_value());
        return out;
    };
    ASSERT_TRUE(runUntil([&] { return drawn(*note) == std::vector<bool>{false}; })) << "no icon yet: the fallback";
    // The icon arrives after the chip is already shown, so the chip has to follow the tab and not
    // just read it once.
    browser->tab("docs")->favicon.set(icon);
    ASSERT_TRUE(runUntil([&] { return drawn(*note) == std::vector<bool>{true}; })) << "the page chip shows the tab's icon when it comes";

    composer().setDestination(Destination::page());
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "To This page") != nullptr; }));
    EXPECT_EQ(drawn(*byLabel(*note, "To This page")), std::vector<bool>{true}) << "so does the destination";

    // The icon for this page comes from the browser's store by its host, example.com, set above.
    // Its 120 seconds of reading are the "2 min" looked for below.
    ReadingPage stored{"P1", "https://example.com/a", "A page", now(), 120, 0, std::string("a kept line")};
    // With no address to take a host from, this page can have no stored icon and must show the
    // fallback.
    ReadingPage unparsed{"P2", "not an address", "Notes", now(), 30, 0, std::nullopt};
    composer().setChips({ComposerChip::reading(ReadingOffer{{stored, unparsed}, "today", std::nullopt}, true)});
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "Attached: 2 pages you read") != nullptr; }));
    note->readingHovered(true, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return note->readingPopoverShown(); }, 1000));
    auto* popover = note->get_last_child();
    EXPECT_EQ(drawn(*popover), (std::vector<bool>{true, false})) << "a stored icon, then the fallback of no address";
    bool minutes = false;
    for (auto* text : all<Gtk::Label>(*popover)) minutes = minutes || text->get_text().raw().ends_with("\u00B7 2 min");
    EXPECT_TRUE(minutes) << "the visit's clock time and minutes";
}

TEST_F(ComposerNoteTest, RowsLiftInOnlyWhenTheRouteChanges) {
    build();
    EXPECT_FALSE(note->rows().lifting()) << "the first rows simply show";
    composer().choose(project);
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "To project") != nullptr; }));
    EXPECT_TRUE(note->rows().lifting()) << "a new destination lifts in";
    // Waits for the first lift to end; otherwise the check below would see that one still running
    // and not whether the new text started another.
    ASSERT_TRUE(runUntil([&] { return !note->rows().lifting(); }, 2000));
    composer().setText("a task that can now be sent");
    ASSERT_TRUE(runUntil([&] { return composer().canSend(); }));
    ASSERT_TRUE(testing::runUntilIdle() && testing::paintedAsLaidOut(*note));
    EXPECT_FALSE(note->rows().lifting()) << "the same route redraws in place";

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    composer().choose(*workspace->projectLibrary().projects.get().rbegin());
    ASSERT_TRUE(runUntil([&] { return byLabel(*note, "To web-app") != nullptr; }));
    EXPECT_TRUE(note->rows().lifting());
    // With reduced motion the fade has to be over within 250 ms, where the ordinary lift was given
    // up to two seconds.
    spin(250);
    EXPECT_FALSE(note->rows().lifting()) << "reduced motion is a short fade";
    // The settings are shared by the whole process, so the override is taken off again for the
    // tests that follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(ComposerNoteTest, TheSentReadingChipShowsTheBlockUntilReturnPressesDone) {
    DesignSystem::shared();
    // Starts collecting GTK's warnings before a widget is made, so those from building, showing
    // and closing the sheet are all in the count at the end.
    testing::GtkWarnings problems("");
    // One page and twelve, for the singular and the plural wording.
    for (auto [count, text] : {std::pair{1, "With 1 page you read"}, std::pair{12, "With 12 pages you read"}}) {
        SentReadingChip chip({"block", count});
        auto labels = all<Gtk::Label>(chip);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels.front()->get_text(), text);
        EXPECT_EQ(chip.get_tooltip_text(), "Show what was sent");
    }
    auto* chip = Gtk::make_managed<SentReadingChip>(SentReading{"<pages_the_user_read>\nA page\n</pages_the_user_read>", 1});
    chip->set_halign(Gtk::Align::START);
    window.set_title(title);
    window.set_child(*chip);
    window.present();
    ASSERT_TRUE(runUntil([&] { return chip->get_mapped(); }));
    // Emits the button's signal directly. The sheet must exist as soon as this returns, as the
    // next line does not run the main loop.
    g_signal_emit_by_name(chip->gobj(), "clicked");
    ASSERT_NE(chip->sheet(), nullptr);
    EXPECT_EQ(chip->sheet()->block(), "<pages_the_user_read>\nA page\n</pages_the_user_read>") << "verbatim";
    EXPECT_EQ(chip->sheet()->get_title(), "Pages you read");
    EXPECT_TRUE(chip->sheet()->get_modal());
    ASSERT_TRUE(runUntil([&] { return chip->sheet()->get_mapped(); }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*chip->sheet()));
    // The sheet is a window of its own, so the key is sent by the sheet's title and not by the
    // test window's.
    testing::xdotoolOnWindowNamed("Pages you read", "key Return");
    EXPECT_TRUE(runUntil([&] { return chip->sheet() == nullptr; })) << "Return presses Done";
    EXPECT_EQ(problems.count(), 0) << "the sheet's hidden title bar takes no size";
}

// Light and dark screenshots of the note: empty, with chips, with the picker open and with the
// routes menu open, when VESK_SCREENSHOTS names a folder.
// A review in the same window keeps its keys to itself: Escape typed in the composer closes the
// composer, and the review stays open.
TEST_F(ComposerNoteTest, EscapeInTheComposerLeavesAnOpenReview) {
    build();
    // The note here sits in the test's own window, so the overlay is marked as presented by hand.
    // That gives Escape something to close and the test something to look at.
    workspace->composerOverlay().isPresented.set(true);
    workspace->threadsNavigator().review.set(ThreadsNavigator::Review{"THREAD", "TURN", std::nullopt});
    window.unset_child();
    auto* both = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    both->append(*note);
    // The review needs the workspace, the browser window and the toasts. It gets plain pointers to
    // the fixture's own, which outlive the widget.
    ThreadContext context;
    context.workspace = workspace.get();
    context.browser = browser->model;
    context.toasts = &toasts;
    auto* review = change_views::review(*workspace->threadsNavigator().review.get(), context);
    both->append(*review);
    window.set_child(*both);
    ASSERT_TRUE(runUntil([&] { return review->get_mapped(); }));
    // Which of the two Escape closes depends on where the focus is, so it is placed in the
    // composer first and in the review afterwards.
    field().grab_focus();
    ASSERT_TRUE(runUntil([&] { return field().has_focus(); }));
    keys("key Escape");
    EXPECT_TRUE(runUntil([&] { return !workspace->composerOverlay().isPresented.get(); })) << "the composer closes";
    EXPECT_TRUE(workspace->threadsNavigator().review.get()) << "the review stays";

    review->grab_focus();
    ASSERT_TRUE(runUntil([&] { return review->has_focus(); }));
    keys("key Escape");
    EXPECT_TRUE(runUntil([&] { return !workspace->threadsNavigator().review.get(); })) << "its own Escape closes it";
}

// The router's failure lands as the user clicks the task options: the failure's row, the picker it
// opens and the menu of the click meet, and the window still takes every click and key, on a bare
// display and under a real window manager.
void ComposerNoteTest::clickTheTaskOptionsAsTheRouterFails() {
    build();
    const std::string failure = "Couldn\u2019t reach the router. Choose a project to send this now.";
    // Gives the xdotool words that move the pointer to the widget's middle, without the click, so
    // callers can add the click and further keys to the same command. It is worked out anew each
    // time, as the rows move when they change.
    auto at = [&](Gtk::Widget& widget) {
        double x = 0, y = 0;
        EXPECT_TRUE(widget.translate_coordinates(window, widget.get_width() / 2.0, widget.get_height() / 2.0, x, y));
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y));
    };
    // Takes the button afresh from the caller, since a change of route can replace it. Having no
    // button, or no popover yet, counts as closed.
    auto opened = [](Gtk::Widget* button) {
        auto* menu = button ? dynamic_cast<Gtk::MenuButton*>(button)->get_popover() : nullptr;
        return menu && menu->get_visible();
    };
    // Asks the router for the text, through a send or through the preview typing starts; the call's index.
    auto ask = [&](bool send) {
        // The number of calls is taken after the text is set and before the send, and the wait is
        // for it to grow. The last index is then the call this round made, which is the one to
        // fail.
        composer().setText("rename the export job");
        std::size_t before = client.calls.size();
        if (send) composer().send(false);
        EXPECT_TRUE(runUntil([&] { return client.calls.size() > before; }, 3000));
        return client.calls.size() - 1;
    };
    // Makes the failure as a function to run later, bound to the call's index, so a call made
    // afterwards is not failed in its place.
    auto failing = [this](std::size_t call) {
        return [this, call] { client.fail(call, std::make_exception_ptr(std::runtime_error("The router is away."))); };
    };
    // The failure lands as the button goes down or up, that many ms after xdotool started the click
    // (it takes some tens of ms to reach it), or once the menu shows.
    enum class Land { onPress, onRelease, after, menuShown };
    struct Moment {
        const char* name;
        Land land;
        int after = 0;
        bool send = true;
    };
    std::optional<Land> landOn;
    std::function<void()> pending;
    auto watch = Gtk::GestureClick::create();
    // The capture phase runs from the window down, so the failure lands before the button itself
    // has handled the press. That is the moment at which the rows could change under the click.
    watch->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto land = [&](Land now) {
        // Empties pending before running it, so a failure lands at most once, even if running it
        // leads to another of these events.
        if (pending && landOn == now) std::exchange(pending, nullptr)();
    };
    watch->signal_pressed().connect([&](int, double, double) { land(Land::onPress); });
    watch->signal_released().connect([&](int, double, double) { land(Land::onRelease); });
    window.add_controller(watch);
    // The failure comes from the main loop, once the menu's map has been handled.
    Subscriptions menus;
    menus += context_menu::watchOpenMenus(window, [&](bool open) {
        // A timeout of zero puts the failure on a later turn of the main loop. Returning false
        // ends the timeout after one run.
        if (open) menus += Glib::signal_timeout().connect([&] { return land(Land::menuShown), false; }, 0);
    });
    const Moment moments[] = {{"as the button goes down", Land::onPress},
                              {"as it goes up", Land::onRelease},
                              {"at once", Land::after, 0},
                              {"after 15 ms", Land::after, 15},
                              {"after 30 ms", Land::after, 30},
                              {"after 60 ms", Land::after, 60},
                              {"after 150 ms", Land::after, 150},
                              {"once the menu shows, on the preview typing asked for", Land::menuShown, 0, false},
                              {"once the menu shows", Land::menuShown}};
    for (const Moment& each : moments) {
        SCOPED_TRACE(std::string("the failure lands ") + each.name);
        // Chooses which event may set off the failure. The timed moments use a timeout of their
        // own and leave pending empty, so the click handlers do nothing in those rounds.
        landOn = each.land;
        std::size_t call = ask(each.send);
        if (each.land == Land::after)
            Glib::signal_timeout().connect_once(failing(call), static_cast<unsigned>(each.after));
        else pending = failing(call);
        // The task options where they stand before the failure.
        ASSERT_TRUE(runUntil([&] { return note->optionsButton() && note->optionsButton()->get_mapped(); }));
        // Gives the pointer's target time to settle before the click; the button is then looked up
        // again for its current place.
        spin(200);
        testing::xdotoolLive(window, at(*note->optionsButton()) + " click 1");
        // Either result is allowed: the failure's row may have replaced the button before the menu
        // could open, or the menu opened first and holds the row back.
        ASSERT_TRUE(runUntil(
            [&] { return testing::showsLabel(note->rows(), failure) || opened(note->optionsButton()); }, 3000));
        spin(200);
        // An open menu closes first; the picker the failure asked for comes after it.
        if (opened(note->optionsButton())) {
            testing::xdotoolLive(window, "key Escape");
            ASSERT_TRUE(runUntil([&] { return !opened(note->optionsButton()); }, 3000)) << "the menu closes";
        }
        // The failure asks for a project, so the picker may be open by now. Whether it is depends
        // on the moment, but when it is open it must take the keys.
        if (composer().pickerOpen.get()) {
            ASSERT_TRUE(runUntil([&] { return note->picker() && note->picker()->search().has_focus(); }, 3000));
            testing::xdotoolLive(window, "type web");
            EXPECT_TRUE(runUntil([&] { return note->picker()->search().get_text() == "web"; }, 3000))
                << "the picker takes every letter";
            testing::xdotoolLive(window, "key Escape");
        }
        ASSERT_TRUE(runUntil([&] { return !composer().pickerOpen.get() && !opened(note->optionsButton()); }, 3000));
        EXPECT_TRUE(runUntil([&] { return testing::showsLabel(note->rows(), failure); }, 3000)) << "the failure shows";
        // End puts the caret behind the last letter wherever the click landed, so the typed z must
        // be the last character.
        testing::xdotoolLive(window, at(field()) + " click 1 key End type z");
        EXPECT_TRUE(runUntil([&] { return composer().text.get().ends_with("z"); }, 3000)) << "the field takes keys";
        testing::xdotoolLive(window, at(*note->optionsButton()) + " click 1");
        EXPECT_TRUE(runUntil([&] { return opened(note->optionsButton()); }, 3000)) << "the task options open";
        testing::xdotoolLive(window, "key Escape");
        EXPECT_TRUE(runUntil([&] { return !opened(note->optionsButton()); }, 3000));
        // Clears the text and waits for the problem to go, so the next round's text is a change
        // again and its failure is not mistaken for this one.
        composer().setText("");
        ASSERT_TRUE(runUntil([&] { return !composer().problem(); }, 3000));
    }
    // The handlers refer to this function's local variables, and the window lives on after it
    // returns, so the watcher has to come off here.
    window.remove_controller(watch);
}

// A pick in the task options, made with real keys under a window manager, gives the keys back to
// the text at the caret it left: what is typed next lands there and Escape is the note's.
TEST_F(ComposerNoteTest, APickInTheTaskOptionsGivesTheKeysBackToTheTextAtItsCaret) {
    // Started before build, so that the window manager is there when the window is first shown and
    // gives it the keyboard.
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    build();
    auto* options = dynamic_cast<Gtk::MenuButton*>(note->optionsButton());
    ASSERT_TRUE(options);
    testing::xdotoolLive(window, "type abc");
    ASSERT_TRUE(runUntil([&] { return composer().text.get() == "abc"; }, 3000));
    // Each round moves the caret one to the left and types an x. From "abc" the caret goes from 3
    // to 2 and the text becomes "abxc" with the caret at 3; the next round makes it "abxxc". The
    // new x therefore belongs at offset 2 in every round.
    std::string expected = "abc";
    for (const char* pick : {"Codex", "Claude Code", "Can edit files", "Read only"}) {
        SCOPED_TRACE(pick);
        testing::xdotoolLive(window, "key Left");
        // Fetched again each round, as a pick may have led the note to rebuild its rows, and the
        // button with them.
        auto* button = dynamic_cast<Gtk::MenuButton*>(note->optionsButton());
        ASSERT_TRUE(button && button->get_popover());
        Gtk::Popover& menu = *button->get_popover();
        click(*button);
        ASSERT_TRUE(runUntil([&] { return menu.get_visible(); }, 3000));
        chooseInMenu(menu, pick);
        ASSERT_TRUE(runUntil([&] { return !menu.get_visible() || !note->optionsButton(); }, 3000));
        EXPECT_TRUE(runUntil([&] { return field().has_focus(); }, 3000)) << "the text has the keys";
        testing::xdotoolLive(window, "type x");
        // The caret stood one to the left of where the last letter left it.
        expected.insert(2, "x");
        EXPECT_TRUE(runUntil([&] { return composer().text.get() == expected; }, 3000)) << composer().text.get();
    }
    // The picks end on "Read only", so the access has gone to editing and back through the menu.
    EXPECT_EQ(workspace->access().get(), AgentAccess::readOnly);
}

// Every popover and menu of the note, opened and left with real keys and clicks under a window
// manager, gives the keys back to the text at the caret it left, whether a pick closed it or Escape.
TEST_F(ComposerNoteTest, EveryPopoverOfTheNoteGivesTheKeysBackToTheTextAtItsCaret) {
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    build();
    const std::string answer = routedTo(project.path);
    // Returns null for a missing button, for a widget that is no menu button and for a button that
    // has no popover.
    auto menuOf = [](Gtk::Widget* button) -> Gtk::Popover* {
        auto* menu = button ? dynamic_cast<Gtk::MenuButton*>(button) : nullptr;
        return menu ? menu->get_popover() : nullptr;
    };
    // Opens the task options with a click and chooses `item` by the keys.
    auto fromTheTaskOptions = [&](const std::string& item) {
        // The button is asked for again at each step, because the note may replace it when the
        // route changes.
        click(*note->optionsButton());
        ASSERT_TRUE(runUntil([&] { return menuOf(note->optionsButton())->get_visible(); }, 3000));
        chooseInMenu(*menuOf(note->optionsButton()), item);
    };
    auto pickerShows = [&] { return note->picker() && note->picker()->search().has_focus(); };
    // The reason's popover is a child of the options button, as the menu is, so it is told apart
    // by its label. A popover that is hidden does not count, which lets callers poll this until it
    // shows.
    auto shownReason = [&]() -> Gtk::Popover* {
        for (Gtk::Widget* child = note->optionsButton()->get_first_child(); child; child = child->get_next_sibling())
            if (child->get_visible() && hasLabel(*child, "Why this destination?"))
                return dynamic_cast<Gtk::Popover*>(child);
        return nullptr;
    };
    auto attachments = [&] { return byLabel(*note, "Add context"); };
    struct Case {
        const char* name;
        bool routed;                 // the router has answered with its reason
        // Each function ends with the key that closes the popover and does not wait; the loop
        // below does the waiting for all the cases.
        std::function<void()> open;  // shows the popover and leaves it
    };
    const Case cases[] = {
        {"a project picked in the picker Ctrl+P opened", false,
         [&] {
             testing::xdotoolLive(window, "key ctrl+p");
             ASSERT_TRUE(runUntil(pickerShows, 3000));
             // Down moves from the first row to the second before Return picks it. The search must
             // have the focus by then, or both keys would go to the text.
             testing::xdotoolLive(window, "key Down Return");
         }},
        {"the picker Ctrl+P opened, left by Escape", false,
         [&] {
             testing::xdotoolLive(window, "key ctrl+p");
             ASSERT_TRUE(runUntil(pickerShows, 3000));
             testing::xdotoolLive(window, "key Escape");
         }},
        {"a project picked in the picker the destination opened", true,
         [&] {
             click(*note->destinationRow());
             ASSERT_TRUE(runUntil(pickerShows, 3000));
             // Narrows the list to web-app, so Return picks a project other than the one the
             // router chose.
             testing::xdotoolLive(window, "type web");
             testing::xdotoolLive(window, "key Return");
         }},
        {"Why this destination?, left by Escape", true,
         [&] {
             fromTheTaskOptions("Why this destination?");
             Gtk::Popover* reason = nullptr;
             ASSERT_TRUE(runUntil([&] { return (reason = shownReason()); }, 3000));
             ASSERT_TRUE(testing::hasTheKeys(*reason));
             testing::xdotoolLive(window, "key Escape");
         }},
        {"Choose another project in Why this destination?, the picker left by Escape", true,
         [&] {
             fromTheTaskOptions("Why this destination?");
             Gtk::Popover* reason = nullptr;
             ASSERT_TRUE(runUntil([&] { return (reason = shownReason()); }, 3000));
             ASSERT_TRUE(testing::hasTheKeys(*reason));
             // The focus may pass from the popover to its first control on a later turn.
             ASSERT_TRUE(testing::inputHandled());
             Gtk::Widget* other = byLabel(*reason, "Choose another project");
             ASSERT_TRUE(other);
             // Tabs to the button from wherever the popover put the focus first, in at most four
             // steps, and takes none if the button has it already.
             for (int step = 0; step < 4 && !other->has_focus(); ++step) {
                 testing::xdotoolLive(window, "key Tab");
                 EXPECT_TRUE(testing::inputHandled());
             }
             ASSERT_TRUE(other->has_focus());
             testing::xdotoolLive(window, "key space");
             ASSERT_TRUE(runUntil(pickerShows, 3000));
             testing::xdotoolLive(window, "key Escape");
         }},
        {"the attachment menu, left by Escape", false,
         [&] {
             click(*attachments());
             ASSERT_TRUE(runUntil([&] { return menuOf(attachments())->get_visible(); }, 3000));
             ASSERT_TRUE(testing::hasTheKeys(*menuOf(attachments())));
             testing::xdotoolLive(window, "key Escape");
         }},
        {"Start a new thread in the task options", false,
         [&] {
             fromTheTaskOptions("New thread");
             // Goes on into the submenu. Its item has to be showing before the keys look for it
             // there.
             testing::xdotoolLive(window, "key Right");
             ASSERT_TRUE(runUntil(
                 [&] { return testing::showsLabel(*menuOf(note->optionsButton()), "Start a new thread"); }, 3000));
             chooseInMenu(*menuOf(note->optionsButton()), "Start a new thread");
         }},
    };
    int round = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Earlier cases leave a project chosen, and a chosen project would keep the router from
        // being asked, so each case starts from automatic.
        composer().setDestination(Destination::automatic());
        ASSERT_TRUE(runUntil([&] { return field().has_focus() || field().grab_focus(); }, 3000));
        // A new text each round, so that the router is asked again.
        const std::string typed = "rename export job " + std::to_string(++round);
        std::string expected = typed;
        // Left is pressed once after typing, so the x lands before the last character: "rename
        // export job 1" becomes "rename export job x1". An x at the end would mean that the caret
        // was lost.
        expected.insert(expected.size() - 1, "x");
        // Counted before typing, so the wait below is for a call this round's text brought about
        // and the answer goes to that one.
        std::size_t calls = client.calls.size();
        testing::xdotoolLive(window, "key ctrl+a BackSpace type '" + typed + "'");
        ASSERT_TRUE(runUntil([&] { return composer().text.get() == typed; }, 3000));
        if (each.routed) {
            ASSERT_TRUE(runUntil([&] { return client.calls.size() > calls; }, 3000));
            client.answer(client.calls.size() - 1, answer);
            ASSERT_TRUE(runUntil([&] { return !composer().candidates.get().empty(); }, 3000));
        }
        ASSERT_TRUE(runUntil([&] { return note->optionsButton() && note->optionsButton()->get_mapped(); }, 3000));
        ASSERT_TRUE(testing::laidOutAndDrawn(*note));
        // Moves the caret off the end. A popover that gave back the focus but reset the caret
        // would otherwise go unnoticed.
        testing::xdotoolLive(window, "key Left");
        each.open();
        // The message names the type of the widget that holds the focus and says whether the
        // picker is still open, which is what one needs to know when a case fails.
        EXPECT_TRUE(runUntil([&] { return field().has_focus(); }, 3000))
            << "the text has the keys, not "
            << (window.get_focus() ? G_OBJECT_TYPE_NAME(window.get_focus()->gobj()) : "none")
            << (composer().pickerOpen.get() ? " with the picker open" : "");
        testing::xdotoolLive(window, "type x");
        EXPECT_TRUE(runUntil([&] { return composer().text.get() == expected; }, 3000)) << composer().text.get();
    }
}

TEST_F(ComposerNoteTest, TheRoutersFailureAsTheTaskOptionsAreClickedLeavesTheWindowWorking) {
    clickTheTaskOptionsAsTheRouterFails();
}

TEST_F(ComposerNoteTest, TheRoutersFailureAsTheTaskOptionsAreClickedLeavesTheWindowWorkingUnderAWindowManager) {
    // The manager lives until the test ends, so the same steps as in the test above run with a
    // window manager deciding which window has the keyboard.
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    clickTheTaskOptionsAsTheRouterFails();
}

// A route that fails while the task options are open waits for them: the menu keeps its button, and
// the failure's row shows once it has closed.
TEST_F(ComposerNoteTest, TheRowsChangeOnlyOnceAnOpenMenuHasClosed) {
    build();
    composer().setText("rename the export job");
    // Typing alone makes this call; nothing is sent in this test.
    ASSERT_TRUE(runUntil([&] { return !client.calls.empty(); }, 3000)) << "the preview asks the router";
    ASSERT_TRUE(testing::laidOutAndDrawn(*note));
    auto* options = dynamic_cast<Gtk::MenuButton*>(note->optionsButton());
    ASSERT_TRUE(options && options->get_sensitive());
    double x = 0, y = 0;
    ASSERT_TRUE(options->translate_coordinates(window, options->get_width() / 2.0, options->get_height() / 2.0, x, y));
    testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                     std::to_string(static_cast<int>(y)) + " click 1");
    // The click itself must not make the note replace the button, as the pointer kept in options
    // is used from here on.
    ASSERT_EQ(note->optionsButton(), options);
    ASSERT_TRUE(runUntil([&] { return options->get_popover() && options->get_popover()->get_visible(); }));
    client.fail(client.calls.size() - 1, std::make_exception_ptr(std::runtime_error("The router is away.")));
    // The model knows of the failure at once. The note is then given time to draw, so that the
    // next check shows the rows being held back and not merely late.
    ASSERT_TRUE(runUntil([&] { return composer().problem().has_value(); }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*note));
    ASSERT_EQ(note->optionsButton(), options) << "the open menu keeps its button";
    EXPECT_TRUE(options->get_popover()->get_visible());
    testing::xdotoolLive(window, "key Escape");
    EXPECT_TRUE(runUntil([&] {
        return testing::showsLabel(note->rows(), "Couldn\u2019t reach the router. Choose a project to send this now.");
    })) << "the failure shows once the menu has closed";
    // A different button shows that the rows were rebuilt, and that this was put off until the
    // menu had closed.
    EXPECT_NE(note->optionsButton(), options);
}

// The router's answer or failure lands while the picker opened from the destination is being typed
// in, with real keys under a window manager: the picker keeps its field, every letter and the list
// those letters filter.
TEST_F(ComposerNoteTest, TheRoutersWordWhileThePickerIsTypedInKeepsItsSearch) {
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    build();
    const std::string answer = routedTo(project.path);
    struct Landing {
        const char* name;
        bool fails;
        unsigned after;  // ms after the typing starts; letters go every 120 ms
    };
    // Counted from the start of typing, the three letters fall at about 0, 120 and 240 ms: 170 ms
    // is between the second and the third, and 600 ms is after the last.
    const Landing landings[] = {{"the answer before the letters", false, 0},
                                {"the answer between the letters", false, 170},
                                {"the failure before the letters", true, 0},
                                {"the failure between the letters", true, 170},
                                {"the failure after the letters", true, 600}};
    for (const Landing& each : landings) {
        SCOPED_TRACE(each.name);
        composer().setText("rename the export job");
        ASSERT_TRUE(runUntil([&] { return composer().waitingForRoute.get() || !client.calls.empty(); }, 3000));
        std::size_t call = client.calls.size() - 1;
        ASSERT_TRUE(runUntil([&] { return note->destinationRow() && note->destinationRow()->get_mapped(); }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*note));
        click(*note->destinationRow());
        ASSERT_TRUE(runUntil([&] { return note->picker() && note->picker()->search().has_focus(); }, 3000));
        // Kept to be compared later. A picker that had been rebuilt with the same text would look
        // alike but would be a different object.
        ProjectPicker* picker = note->picker();
        bool landed = false;
        // Refers to variables of this round, which is safe to do because the round waits for
        // landed before it ends.
        auto land = [this, call, fails = each.fails, &answer, &landed] {
            landed = true;
            if (fails) client.fail(call, std::make_exception_ptr(std::runtime_error("The router is away.")));
            else client.answer(call, answer);
        };
        // Set before the typing starts, so that the router's word can arrive while xdotool is
        // still sending letters.
        Glib::signal_timeout().connect_once(land, each.after);
        testing::xdotoolLive(window, "type --delay 120 web");
        ASSERT_TRUE(runUntil([&] { return landed; }, 3000));
        ASSERT_TRUE(testing::laidOutAndDrawn(*note));
        ASSERT_EQ(note->picker(), picker) << "the open picker is not replaced";
        EXPECT_TRUE(composer().pickerOpen.get());
        EXPECT_EQ(picker->search().get_text(), "web") << "every letter is kept";
        EXPECT_TRUE(picker->search().has_focus());
        ASSERT_FALSE(picker->rows().empty());
        for (const AgentProject& row : picker->rows()) EXPECT_EQ(row.name, "web-app") << "the list follows the letters";
        testing::xdotoolLive(window, "key Escape");
        ASSERT_TRUE(runUntil([&] { return !composer().pickerOpen.get() && field().has_focus(); }, 3000));
        // Removes the text and any failure with it, so the same text asks the router again in the
        // next round.
        composer().setText("");
        ASSERT_TRUE(runUntil([&] { return !composer().problem(); }, 3000));
    }
}

TEST_F(ComposerNoteTest, Screenshots) {
    if (!std::getenv("VESK_SCREENSHOTS")) GTEST_SKIP() << "no screenshot folder";
    build(620);
    // The tab's own icon and the stored one are both set, as the page chip takes the first and the
    // pages read take the second.
    browser->tab("docs")->favicon.set(fixtureIcon());
    browser->icons["docs.example"] = fixtureIcon();
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        std::string mode = dark ? "dark" : "light";
        // The light round leaves its chips and text behind, so both are cleared to make the dark
        // round's first picture show an empty note too.
        composer().setChips({});
        composer().setText("");
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
        testing::render(window, testing::screenshotPath("composer-empty-" + mode + ".png"));
        ReadingPage page{"P1", "https://example.com/a", "A page", now(), 120, 0, std::nullopt};
        ReadingPage kept{"P2", "https://docs.example/guide", "Export guide - Docs", now(), 400, 0, std::string("Exports run in the background")};
        auto link = ComposerChip::link("https://github.com/owner/repo/issues/42", std::string("Export fails"));
        link.attached = true;
        composer().setChips({link, ComposerChip::reading(ReadingOffer{{page, kept}, "this morning", std::nullopt}, true),
                             ComposerChip::page(std::string("https://docs.example.com"), "Docs")});
        composer().setText("fix the export button on the docs page");
        composer().choose(project);
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
        testing::render(window, testing::screenshotPath("composer-chips-" + mode + ".png"));
        note->readingHovered(true, std::nullopt);
        // The result is not checked: without a popover the picture is left out and the rest are
        // still taken.
        runUntil([&] { return note->readingPopoverShown(); }, 1000);
        spin(300);
        if (note->readingPopoverShown()) testing::render(*note->get_last_child(), testing::screenshotPath("composer-reading-" + mode + ".png"));
        note->readingHovered(false, std::nullopt);
        runUntil([&] { return !note->readingPopoverShown(); }, 1000);
        // Setting the text in the model is what shows the sheet. It is a window of its own, not a
        // child of the note, so it is looked for among the toplevels below.
        composer().readingSheet.set(std::string("<pages_the_user_read>\n<page title=\"A page\" url=\"https://example.com/a\">\n"
                                                "Read for 2 min at 9:41.\n</page>\n</pages_the_user_read>"));
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        for (auto* each : Gtk::Window::list_toplevels())
            if (auto* sheet = dynamic_cast<ReadingBlockSheet*>(each); sheet && sheet->get_mapped())
                testing::render(*sheet, testing::screenshotPath("composer-reading-sheet-" + mode + ".png"));
        composer().readingSheet.set(std::nullopt);
        composer().setDestination(Destination::page());
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
        testing::render(window, testing::screenshotPath("composer-this-page-" + mode + ".png"));
        // Back from the page to the project, so that the picker and the task options are pictured
        // with a project as the destination.
        composer().choose(project);
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
        composer().pickerOpen.set(true);
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        if (note->picker()) testing::render(*note->picker(), testing::screenshotPath("composer-picker-" + mode + ".png"));
        // The picker is closed and the window drawn again before the options are opened, so the
        // two are not on screen together.
        composer().pickerOpen.set(false);
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
        if (auto* options = dynamic_cast<Gtk::MenuButton*>(note->optionsButton())) {
            options->popup();
            EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
            if (auto* menu = options->get_popover()) testing::render(*menu, testing::screenshotPath("composer-routes-" + mode + ".png"));
            options->popdown();
        }
        EXPECT_TRUE(testing::laidOutAndDrawn(window));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk

// The wording of the approval and question cards, the status pill and the end-of-run rows.
#include <tuple>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "core/timeline/thread_format.h"
#include "support/gtk_warnings.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/composer/reason_flow_view.h"
#include "ui/composer/sent_reading_chip.h"
#include "ui/design/design_system.h"
#include "ui/transcript/needs_you_cards.h"
#include "ui/transcript/status_pill.h"
#include "ui/transcript/tool_group_view.h"
#include "ui/transcript/transcript_rows.h"

namespace vesk {
namespace {

using testing::all;

std::vector<ApprovalItem> items(const std::vector<PermissionDenial>& denials) {
    return ApprovalGrant::items(denials, "/app", "/home/me");
}

PermissionDenial denial(std::string tool, std::string target) { return {std::move(tool), std::nullopt, "s", target}; }

ToolCall step(std::string id, ToolCall::Kind kind, std::string summary, ToolCall::Status status = ToolCall::Status::done) {
    ToolCall call;
    call.id = std::move(id);
    call.kind = kind;
    call.summary = std::move(summary);
    call.status = status;
    return call;
}

std::vector<std::string> buttons(Gtk::Widget& root) {
    std::vector<std::string> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget); button && !button->get_label().empty())
            found.push_back(button->get_label());
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(root);
    return found;
}

TEST(ApprovalCard, WordsTheRequestAndOffersItsAnswers) {
    struct Case {
        TurnRequest request;
        AgentProvider provider;
        std::string sentence;
    };
    Case cases[] = {
        {{{}, {denial("Bash", "npm test")}, 0}, AgentProvider::claude, "Claude Code wants to run `npm test` in app."},
        {{{}, {denial("Bash", "echo `id`"), denial("Read", "a"), denial("Read", "b")}, 0},
         AgentProvider::codex,
         "Codex wants to do 3 things in app:"},
        {{{}, {denial("Bash", "cat > hello.txt <<'EOF'\nhello\nEOF")}, 0},
         AgentProvider::claude,
         "Claude Code wants to run `cat > hello.txt <<'EOF'\u2026` in app."},
        {{{}, {denial("Bash", std::string(50, 'x'))}, 0},
         AgentProvider::claude,
         "Claude Code wants to run `" + std::string(24, 'x') + "\u2026` in app."},
        {{{}, {}, 1}, AgentProvider::codex, "Codex was not allowed one action in app. Reply with what to do instead."},
        {{{}, {}, 2},
         AgentProvider::claude,
         "Claude Code was not allowed 2 actions in app. Reply with what to do instead."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ApprovalCard::sentence(each.request, each.provider, "app"), each.sentence);
    EXPECT_EQ(ApprovalCard::sentence({{}, {denial("Bash", "ls")}, 0}, AgentProvider::codex, "my`app"),
              "Codex wants to run `ls` in my'app.") << "a folder name opens no code span";

    // Named refusals are set word by word: the agent's name bold, the target one code chip.
    std::pair<AgentProvider, std::vector<std::string>> flows[] = {
        {AgentProvider::claude, {"Claude", "Code", "wants", "to", "run", "npm test", "in\u00A0app."}},
        {AgentProvider::codex, {"Codex", "wants", "to", "run", "npm test", "in\u00A0app."}},
    };
    for (const auto& [provider, words] : flows) {
        ApprovalCard card({{}, {denial("Bash", "npm test")}, 0}, provider, "app", items({denial("Bash", "npm test")}),
                          {});
        auto views = all<ReasonFlowView>(card);
        ASSERT_EQ(views.size(), 1u);
        std::vector<std::string> shown;
        int bold = 0;
        for (Gtk::Widget* token : views.front()->tokenViews()) {
            shown.push_back(static_cast<Gtk::Label*>(token)->get_text());
            PangoAttrList* attributes = gtk_label_get_attributes(static_cast<Gtk::Label*>(token)->gobj());
            char* text = attributes ? pango_attr_list_to_string(attributes) : g_strdup("");
            bold += std::string(text).find("Semi-Bold") != std::string::npos;
            g_free(text);
            if (token->has_css_class("vesk-code-chip")) {
                EXPECT_EQ(shown.back(), "npm test");
            }
        }
        EXPECT_EQ(shown, words);
        EXPECT_EQ(bold, provider == AgentProvider::claude ? 2 : 1);
    }
    ApprovalCard unnamed({{}, {}, 2}, AgentProvider::codex, "app", {}, {});
    EXPECT_TRUE(all<ReasonFlowView>(unnamed).empty()) << "counted refusals are one plain text";

    ApprovalCard named({{}, {denial("Bash", "npm test")}, 0}, AgentProvider::claude, "app",
                       items({denial("Bash", "npm test")}), {});
    EXPECT_EQ(buttons(named), (std::vector<std::string>{"Allow once", "Always allow in app", "Deny"}));
    ApprovalCard nothingToGrant({{}, {denial("Bash", "a,b")}, 0}, AgentProvider::claude, "app",
                                items({denial("Bash", "a,b")}), {});
    EXPECT_EQ(buttons(nothingToGrant), (std::vector<std::string>{"Deny"})) << "nothing to grant offers only Deny";
    ApprovalCard counted({{}, {}, 1}, AgentProvider::claude, "app", {}, {});
    EXPECT_EQ(buttons(counted), (std::vector<std::string>{"Dismiss"}));

    // A long command and a long project name do not make the card wider than a narrow panel.
    std::string project = "customer-dashboard-v2";
    std::vector<PermissionDenial> long_ = {denial("Bash", std::string(300, 'x'))};
    ApprovalCard wide({{}, long_, 0}, AgentProvider::claude, project, items(long_), {});
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    wide.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    EXPECT_LE(minimum, 360) << "the threads panel is 420 wide";
    EXPECT_TRUE(testing::showsLabel(wide, "run " + std::string(300, 'x'))) << "the whole command is listed";
}

TEST(ApprovalCard, ListsEveryPathItGrantsAndAFolderOnlyOnceItIsPicked) {
    std::string home = Glib::get_home_dir();
    std::vector<PermissionDenial> asked = {denial("Write", "/work/app/INJECTED"), denial("Read", home + "/.ssh/id_rsa"),
                                           denial("Read", "/srv/notes/plan.md")};
    for (int more = 0; more < 12; ++more) asked.push_back(denial("Read", "/work/app/f" + std::to_string(more)));
    std::vector<std::vector<std::string>> granted;
    ApprovalCard::Allow record = [&](const std::vector<std::string>& picked) { granted.push_back(picked); };
    ApprovalCard card({{}, asked, 0}, AgentProvider::claude, "app", ApprovalGrant::items(asked, "/work/app", home),
                      {record, record, [] {}});
    EXPECT_TRUE(testing::showsLabel(card, "Claude Code wants to do 15 things in app:"));
    for (const char* row :
         {"write /work/app/INJECTED", "read ~/.ssh/id_rsa", "read /srv/notes/plan.md", "read /work/app/f11"})
        EXPECT_TRUE(testing::showsLabel(card, row)) << row;
    EXPECT_TRUE(testing::showsLabel(card,
                                    "Vesk never lets an agent reach ~/.ssh, which keeps keys or passwords. Copy what "
                                    "the task needs into the project folder, then ask again."));
    auto* scroller = testing::first<Gtk::ScrolledWindow>(card);
    ASSERT_TRUE(scroller) << "a long list scrolls";
    EXPECT_GT(scroller->get_max_content_height(), 0);

    auto picks = all<Gtk::CheckButton>(card);
    ASSERT_EQ(picks.size(), 1u) << "only the folder outside the project is offered, never the key folder";
    EXPECT_TRUE(testing::showsLabel(*picks.front(), "Allow the whole folder /srv/notes"));
    auto* once = testing::first<Gtk::Button>(card);
    ASSERT_EQ(std::string(once->get_label()), "Allow once");
    g_signal_emit_by_name(once->gobj(), "clicked");
    picks.front()->set_active(true);
    g_signal_emit_by_name(once->gobj(), "clicked");
    EXPECT_EQ(granted, (std::vector<std::vector<std::string>>{{}, {"/srv/notes"}}));
}

TEST(ApprovalCard, AFolderBoxTicksTheActionsItAlsoGrantsAndUntickingOneTakesTheFolderBack) {
    std::string home = Glib::get_home_dir();
    std::vector<PermissionDenial> asked = {denial("Write", home + "/Documents/new.txt"),
                                           denial("Read", home + "/Documents/outside.txt"), denial("Bash", "npm test")};
    auto listed = ApprovalGrant::items(asked, "/work/app", home);
    std::vector<std::vector<std::string>> granted;
    ApprovalCard::Allow record = [&](const std::vector<std::string>& picked) { granted.push_back(picked); };
    ApprovalCard card({{}, asked, 0}, AgentProvider::claude, "app", listed, {record, record, [] {}});
    auto picks = all<Gtk::CheckButton>(card);
    ASSERT_EQ(picks.size(), 2u);
    for (auto* pick : picks) EXPECT_TRUE(testing::showsLabel(*pick, "Allow the whole folder ~/Documents"));
    EXPECT_TRUE(testing::showsLabel(*picks[0], "also lets it read outside.txt"));
    EXPECT_TRUE(testing::showsLabel(*picks[1], "also lets it write new.txt"));

    auto* once = testing::first<Gtk::Button>(card);
    ASSERT_EQ(std::string(once->get_label()), "Allow once");
    picks[0]->set_active(true);
    EXPECT_TRUE(picks[1]->get_active()) << "the read is granted with the write's folder, so its box shows it";
    g_signal_emit_by_name(once->gobj(), "clicked");
    picks[1]->set_active(false);
    EXPECT_FALSE(picks[0]->get_active()) << "without the read the folder is not granted";
    g_signal_emit_by_name(once->gobj(), "clicked");
    std::string documents = home + "/Documents";
    ASSERT_EQ(granted, (std::vector<std::vector<std::string>>{{documents}, {}}));
    EXPECT_EQ(ApprovalGrant::make(listed, granted[0]).arguments(),
              (std::vector<std::string>{
                  "--add-dir", documents, "--allowedTools",
                  "Edit(/" + documents + "/new.txt),Read(/" + documents + "/outside.txt),Bash(npm test)"}));
    EXPECT_EQ(ApprovalGrant::make(listed, granted[1]).arguments(),
              (std::vector<std::string>{"--allowedTools", "Bash(npm test)"}))
        << "the rerun hands over neither the folder nor the unticked read";
}

TEST(UserNote, ShowsThePagesTheTurnCarriedBeforeItsAttachment) {
    AgentTurn turn;
    turn.prompt = "Fix the export";
    turn.attachment = "Selected text \u00B7 docs";
    auto* plain = transcript_rows::userNote(turn);
    g_object_ref_sink(plain->gobj());
    EXPECT_TRUE(all<SentReadingChip>(*plain).empty()) << "no pages, no chip";
    turn.reading = SentReading{"block", 3};
    auto* read = transcript_rows::userNote(turn);
    g_object_ref_sink(read->gobj());
    auto chips = all<SentReadingChip>(*read);
    ASSERT_EQ(chips.size(), 1u);
    auto* header = chips.front()->get_parent();
    EXPECT_EQ(chips.front()->get_next_sibling(), header->get_last_child()) << "the attachment chip follows it";
    auto labels = all<Gtk::Label>(*chips.front());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.front()->get_text(), "With 3 pages you read");
    g_object_unref(plain->gobj());
    g_object_unref(read->gobj());
}

TEST(QuestionCard, OffersItsOptionsOnlyWithAnAnswer) {
    std::vector<std::string> answered;
    QuestionCard asked({"q:0", "Which database?", {"Postgres", "SQLite"}},
                       [&](const std::string& option) { answered.push_back(option); });
    auto labels = buttons(asked);
    EXPECT_EQ(labels, (std::vector<std::string>{"Postgres", "SQLite"}));
    QuestionCard silent({"q:1", "Which?", {"A"}}, {});
    EXPECT_TRUE(buttons(silent).empty());
}

TEST(StatusPill, LabelsEveryStatus) {
    using K = ThreadStatus::Kind;
    std::pair<ThreadStatus, const char*> cases[] = {
        {{K::idle}, "Ready"},
        {{K::quiet, {}, 4}, "No activity for 4 min"},
        {{K::done}, "Done"},
        {{K::done, {}, 0, 42.0}, "Done in 42 s"},
        {{K::done, {}, 0, 42.0, 1}, "Done in 42 s \u00b7 1 step failed"},
        {{K::done, {}, 0, std::nullopt, 3}, "Done \u00b7 3 steps failed"},
        {{K::needsYou}, "Needs you"},
        {{K::stopped}, "Stopped"},
        {{K::failed}, "Failed"},
        {{K::undone}, "Changes undone"},
    };
    for (const auto& [status, label] : cases) EXPECT_EQ(StatusPill::label(status), label);
    StatusPill running({K::running, now() - std::chrono::seconds(65)}, 24);
    EXPECT_EQ(running.text(), "Running 1:05");
    EXPECT_TRUE(running.has_css_class("running"));
    StatusPill tall({K::idle}, 28);
    EXPECT_TRUE(tall.has_css_class("tall"));
}

// A stop is the user's choice, not a failure: it reads in the neutral ink of a resting task.
TEST(StatusPill, AStopHasItsOwnNeutralLook) {
    using K = ThreadStatus::Kind;
    auto colour = [](StatusPill& pill) {
        auto rgba = testing::first<Gtk::Label>(pill)->get_style_context()->get_color();
        return std::tuple(rgba.get_red(), rgba.get_green(), rgba.get_blue());
    };
    StatusPill stopped({K::stopped}, 24), failed({K::failed}, 24), idle({K::idle}, 24);
    EXPECT_NE(colour(stopped), colour(failed));
    EXPECT_EQ(colour(stopped), colour(idle));
}

TEST(EndOfRun, RowsOfFinishedTurns) {
    AgentTurn turn;
    turn.status = AgentTurn::Status::completed;
    ChangeSet one;
    one.files.resize(1);
    turn.items = {TranscriptItem(one)};
    EXPECT_EQ(transcript_rows::doneText(42, turn), "Done in 42 s \u00b7 1 file changed");
    turn.items.clear();
    EXPECT_EQ(transcript_rows::doneText(185, turn), "Done in 3 m 5 s");
    // The end of a run words the one state the tray and the lists show.
    ToolCall command;
    command.id = "c";
    command.status = ToolCall::Status::failed;
    ToolCall edit = command;
    edit.id = "e";
    edit.kind = ToolCall::Kind::fileChange;
    turn.items = {TranscriptItem(command), TranscriptItem(one)};
    EXPECT_EQ(transcript_rows::doneText(42, turn), "Done in 42 s \u00b7 1 step failed \u00b7 1 file changed");
    turn.items = {TranscriptItem(command), TranscriptItem(edit)};
    turn.access = AgentAccess::readOnly;
    EXPECT_EQ(transcript_rows::doneText(42, turn),
              "Failed \u00b7 No file changed: the task was Read only. Follow up with Can edit files.");
    turn.items.clear();
    EXPECT_EQ(transcript_rows::endOfRun(turn, true, {}), nullptr) << "no finish time, no row";
    turn.origin = AgentTurn::Origin::log;
    turn.finishedAt = turn.startedAt;
    EXPECT_EQ(transcript_rows::endOfRun(turn, true, {}), nullptr) << "a turn from a session log shows no row";

    AgentTurn failed;
    failed.status = AgentTurn::Status::failed;
    EXPECT_EQ(transcript_rows::failureLine(failed), "Failed: the agent exited.");
    EXPECT_FALSE(transcript_rows::hasDetails(failed));
    failed.items = {TranscriptItem::error({"e", std::string(120, 'x')})};
    EXPECT_FALSE(transcript_rows::hasDetails(failed));
    failed.items = {TranscriptItem::error({"e", std::string(121, 'x')})};
    EXPECT_TRUE(transcript_rows::hasDetails(failed));
    failed.items = {TranscriptItem::error({"e", "Command failed.\nexit 1"})};
    EXPECT_TRUE(transcript_rows::hasDetails(failed));
    EXPECT_EQ(transcript_rows::failureLine(failed), "Failed: Command failed.");
}

TEST(ToolGroupView, StepTextsAndFollowUps) {
    auto at = [](double seconds) { return dateFromSecondsSince2001(1000 + seconds); };
    ToolCall call = step("c", ToolCall::Kind::shell, "npm test");
    call.startedAt = at(0);
    std::pair<double, const char*> durations[] = {{0.04, ""}, {9.2, "9.2 s"}, {9.96, "10.0 s"}, {75, "1 m 15 s"}};
    for (auto [seconds, text] : durations) {
        call.finishedAt = at(seconds);
        EXPECT_EQ(ToolGroupView::stepTrailing(call), text) << seconds;
    }
    ToolCall edit = call;
    edit.kind = ToolCall::Kind::fileChange;
    FilePatch patch;
    patch.additions = 5;
    edit.patches = {patch};
    EXPECT_EQ(ToolGroupView::stepTrailing(edit), "+5 \u22120");

    EXPECT_EQ(ToolGroupView::retryText(call), "Run this step again: npm test");
    EXPECT_EQ(ToolGroupView::fixText(call), "This step failed: npm test. Fix it, then continue the task.");
    call.resultPreview = "\n   \n  Error: 2 tests failed  \nmore";
    EXPECT_EQ(ToolGroupView::fixText(call),
              "This step failed: npm test. It failed with: Error: 2 tests failed Fix it, then continue the task.");

    EXPECT_EQ(ToolGroupView::stepsText(ToolGroup{{call}, false, {}}), "1 step \u00b7 1 m 15 s");
    EXPECT_EQ(ToolGroupView::stepsText(ToolGroup{}), "0 steps");
}

// A step row's context menu, opened as button 3 does, then the row replaced by the group's update
// while the menu is open: the menu goes with the row, and nothing reaches it afterwards.
TEST(ToolGroupView, AnOpenStepMenuGoesWithItsRowWhenTheGroupUpdates) {
    DesignSystem::shared();
    ToolCall call = step("c", ToolCall::Kind::shell, "npm test");
    std::map<std::string, bool> expansion;
    Gtk::Window window;
    auto* view = Gtk::make_managed<ToolGroupView>(ToolGroup{{call}, false, {}}, std::nullopt, AgentProvider::claude, 0,
                                                   ToolGroupView::Actions{}, expansion);
    window.set_child(*view);
    window.present();
    if (!view->isOpen()) view->toggle();
    Gtk::Widget* row = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        for (auto* label : all<Gtk::Label>(*view))
            if (label->get_text() == "npm test" && label->get_mapped()) row = label->get_parent();
        return row != nullptr;
    }));
    GtkGesture* secondary = nullptr;
    for (GtkWidget* up = row->gobj(); up && !secondary; up = gtk_widget_get_parent(up)) {
        GListModel* controllers = gtk_widget_observe_controllers(up);
        for (guint i = 0; i < g_list_model_get_n_items(controllers) && !secondary; ++i) {
            auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_GESTURE_CLICK(controller) && gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == GDK_BUTTON_SECONDARY)
                secondary = GTK_GESTURE(controller);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
    }
    ASSERT_NE(secondary, nullptr);
    testing::GtkWarnings problems("");
    g_signal_emit_by_name(secondary, "pressed", 1, 4.0, 4.0);
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view);
        return menu && menu->get_mapped() && testing::menuItem(*menu, "Copy Command");
    }));
    ToolCall second = call;
    second.id = "d";
    second.summary = "npm run lint";
    view->update(ToolGroup{{call, second}, false, {}}, 1, ToolGroupView::Actions{});
    EXPECT_EQ(testing::first<Gtk::PopoverMenu>(*view), nullptr) << "the menu went with its row";
    ASSERT_TRUE(testing::runUntil([&] { return testing::showsLabel(*view, "npm run lint"); }));
    while (g_main_context_iteration(nullptr, FALSE)) {}  // what the closed menu queued runs now
    EXPECT_EQ(problems.count(), 0);
}

// A running pill ticks every second and a step with counts shows "+1 −0": neither makes GTK warn,
// and a stopped step reads "Stopped", not "Failed", with no request to fix it.
TEST(ToolGroupView, RunningPillsAndStepsLayOutWithoutWarnings) {
    DesignSystem::shared();
    testing::GtkWarnings problems("");
    ToolCall edit = step("e", ToolCall::Kind::fileChange, "/p/hello.txt");
    edit.files = {{"/p/hello.txt", "add"}};
    edit.patches = {FilePatch::whole("hello\n", "/p/hello.txt", true)};
    ToolCall stopped = step("s", ToolCall::Kind::shell, "sleep 100", ToolCall::Status::stopped);
    std::map<std::string, bool> expansion;
    bool askedToFix = false;
    ToolGroupView::Actions actions;
    actions.askToFix = [&](const ToolCall&) { askedToFix = true; };
    Gtk::Window window;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    auto* pill = Gtk::make_managed<StatusPill>(ThreadStatus{ThreadStatus::Kind::running, now() - std::chrono::seconds(5)}, 24);
    box->append(*pill);
    auto* view = Gtk::make_managed<ToolGroupView>(ToolGroup{{edit, stopped}, false, {}}, std::string("/p"), AgentProvider::codex, 0,
                                                  actions, expansion);
    box->append(*view);
    window.set_child(*box);
    window.present();
    if (!view->isOpen()) view->toggle();
    std::string first = pill->text();
    ASSERT_TRUE(testing::runUntil([&] { return pill->text() != first && testing::showsLabel(*view, "Stopped"); }, 5000));
    EXPECT_FALSE(testing::showsLabel(*view, "Failed"));
    EXPECT_FALSE(testing::showsLabel(*view, "Ask Codex to fix it"));
    EXPECT_TRUE(testing::showsLabel(*view, "+1"));
    EXPECT_FALSE(askedToFix);
    EXPECT_EQ(problems.count(), 0);
}

TEST(ToolGroupView, AFailedReadOfAHiddenFileSaysTheConfinementHidItAboveTheToolsWords) {
    DesignSystem::shared();
    ToolCall read = step("r", ToolCall::Kind::shell, "cat /home/u/.ssh/id", ToolCall::Status::failed);
    read.resultPreview = "cat: /home/u/.ssh/id: No such file or directory";
    std::map<std::string, bool> expansion;
    Gtk::Window window;
    auto* view = Gtk::make_managed<ToolGroupView>(ToolGroup{{read}, false, {}}, std::string("/home/u/p"),
                                                  AgentProvider::codex, 0, ToolGroupView::Actions{}, expansion,
                                                  StepReach{"/home/u", AgentAccess::readOnly});
    window.set_child(*view);
    window.present();
    if (!view->isOpen()) view->toggle();
    EXPECT_TRUE(testing::runUntil([&] {
        return testing::showsLabel(
            *view, "Outside the project: read-only tasks see only their folder\n" + *read.resultPreview);
    }));
}

}  // namespace
}  // namespace vesk

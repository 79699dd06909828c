// The transcript in a real window over the workspace's hub and the fake claude: a turn streams,
// the stream follows or offers "New activity", refused actions give the approval card and its
// three answers reach the next runs, and a failed step can be run again or handed back to fix.
#include <algorithm>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/approvals/project_approvals.h"
#include "core/browser/window_fixture.h"
#include "core/toasts/toast_center.h"
#include "core/wording/path_format.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/sent_reading_chip.h"
#include "ui/design/appearance_settings.h"
#include "ui/markdown/markdown_view.h"
#include "ui/transcript/needs_you_cards.h"
#include "ui/transcript/status_pill.h"
#include "ui/transcript/thread_stream.h"
#include "ui/transcript/tool_group_view.h"

namespace vesk {
namespace {

using fake_tools::Harness;
using testing::all;
using testing::runUntil;

// Builds one line of the agent's JSON stream holding a single tool call. Nothing is escaped: input
// is pasted as it stands, so it has to be a complete JSON object. With id "t1" the message is
// "m_t1" and the call itself "t1", which is the id a toolResult line must repeat to belong to it.
std::string toolUse(const std::string& id, const std::string& name, const std::string& input) {
    return R"({"type":"assistant","message":{"id":"m_)" + id + R"(","role":"assistant","content":[{"type":"tool_use","id":")" +
           id + R"(","name":")" + name + R"(","input":)" + input + "}]}}\n";
}
// The content lands between JSON quotes without escaping, so callers escape it themselves: "a\\nb"
// in the C++ source reaches the stream as a JSON line break. A bare quote or a real newline would
// split or spoil the line.
std::string toolResult(const std::string& id, const std::string& content, bool error = false) {
    return R"({"type":"user","message":{"role":"user","content":[{"tool_use_id":")" + id +
           R"(","type":"tool_result","content":")" + content + R"(","is_error":)" + (error ? "true" : "false") +
           "}]}}\n";
}
// Hashing the body spares callers from numbering their messages: different texts get different
// message ids, while the same text used twice in a scenario gets the same id. The body must
// already be escaped for JSON.
std::string text(const std::string& body) {
    std::string id = "m_" + std::to_string(std::hash<std::string>{}(body));
    return R"({"type":"assistant","message":{"id":")" + id + R"(","role":"assistant","content":[{"type":"text","text":")" +
           body + "\"}]}}\n";
}
// The line that closes a run. It says success whatever happened in the steps, so a test that
// expects a failed turn has to get it from the tool results. denials is pasted as a JSON array,
// "[]" when nothing was refused.
std::string result(const std::string& denials) {
    return R"({"type":"result","subtype":"success","is_error":false,"result":"ok","session_id":"b52be909-c19d-4158-9c16-224f20334f23",)"
           R"("usage":{"input_tokens":20,"output_tokens":5},"permission_denials":)" + denials + "}\n";
}

// Matches the whole label, and only on a button that is visible and mapped, so one inside a folded
// group is not found. The first match in tree order wins; null means none, which lets the tests
// wait for a button to appear.
Gtk::Button* button(Gtk::Widget& root, const std::string& label) {
    for (auto* each : all<Gtk::Button>(root))
        if (each->get_label().raw() == label && each->is_drawable()) return each;
    return nullptr;
}
// Emits the signal directly, with no pointer or focus involved. The button must not be null, and
// since nothing checks its sensitivity here, a test that cares about that has to check it first.
void click(Gtk::Button* button) { g_signal_emit_by_name(button->gobj(), "clicked"); }

// Members are declared in the order they depend on each other: preferences needs the harness's
// folder, the workspace keeps a pointer to preferences, and the stream is handed pointers to the
// workspace, the browser model and the toasts. Destruction runs the other way round, so a new
// member that others point to belongs above them.
class TranscriptTest : public ::testing::Test {
protected:
    Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    testing::Window browser{"start"};
    ToastCenter toasts;
    Gtk::Window window;
    Gtk::Box paper;  // the panel's paper behind the transcript
    std::unique_ptr<ThreadStream> stream;
    std::string threadID;

    // Each test calls this first, since workspace, stream and threadID are empty until then. The
    // scenario is the script the fake agent plays for this run and for the later runs of the same
    // test.
    void start(const std::string& scenario, const std::string& task, AgentTurnOptions options = {}) {
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = h.temp / "support",
            .preferences = &preferences,
            .home = h.temp / "home",
            .runtime = h.runtime(scenario),
            .startsLibrary = false});
        // The thread starts before its stream exists because the stream is built for a thread id.
        // The run may therefore already be going when the stream is first drawn.
        threadID = workspace->hub().startThread(AgentHub::Destination::inProject(h.project), AgentProvider::claude,
                                                task, options);
        stream = std::make_unique<ThreadStream>(
            ThreadContext{workspace.get(), browser.model, &toasts, ThreadTextSize{13, 19}, {}}, threadID, 12);
        // The low height makes even a short answer overflow, which the scrolling checks depend on.
        // shoot() makes the window tall later.
        window.set_default_size(460, 140);
        paper.add_css_class("vesk-paper");
        paper.append(*stream);
        window.set_child(paper);
        window.present();
        runUntil([&] { return stream->get_mapped(); });
    }

    // A failed ASSERT can leave a run going, so this first waits for the hub to have no busy
    // thread. The checks for null cover a test that ended before start() had built anything.
    void TearDown() override {
        if (workspace) runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 20000);
        window.unset_child();
        // paper and stream are owned by this fixture, not by the window. The stream is taken out
        // of its parent before it is destroyed, so the box is not left with a child that is gone.
        if (stream) paper.remove(*stream);
        stream.reset();
        window.destroy();
    }

    // Looks the thread up again at each call, so a condition polled in runUntil sees the current
    // turns. It is valid only after start(), as the result of the lookup is dereferenced
    // unchecked.
    const AgentThread& thread() { return *workspace->hub().thread(threadID); }
    // The exact turn count is what makes this usable after a click: the old turn is still finished
    // at that moment, so "not busy" alone would pass before the new run began. With one finished
    // turn idle(2) stays false until the second has come and ended. Pass at least 1, because the
    // last turn is read.
    bool idle(std::size_t turns) {
        return thread().turns.size() == turns && !workspace->hub().busyThreadIDs.get().contains(threadID) &&
               thread().turns.back().status != AgentTurn::Status::running;
    }
    // The last group in tree order, or null while no tool has been used.
    ToolGroupView* group() {
        auto groups = all<ToolGroupView>(*stream);
        return groups.empty() ? nullptr : groups.back();
    }
    ApprovalCard* card() {
        auto cards = all<ApprovalCard>(*stream);
        return cards.empty() ? nullptr : cards.front();
    }
    // Leaves the window at the larger size, so what follows in a test runs in a tall window. The
    // end is scrolled to again after the first layout because a new size or appearance can move
    // it. Two images come out, such as "transcript-failed-light.png" and
    // "transcript-failed-dark.png".
    void shoot(const std::string& name) {
        window.set_default_size(460, 760);
        stream->scrollToEnd();
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            ASSERT_TRUE(testing::laidOutAndDrawn(paper));
            stream->scrollToEnd();
            ASSERT_TRUE(testing::laidOutAndDrawn(paper));
            testing::render(paper, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
};

TEST_F(TranscriptTest, ATurnStreamsFollowsOrOffersNewActivityAndItsApprovalsReachTheNextRuns) {
    std::string outside = (h.temp / "shared" / "notes.md").string();
    // The refusals are listed in the closing line. "t2" is also a step in the stream, while "t4"
    // has no tool call of its own there, so the card can learn of that path only from this list.
    std::string denials = R"([{"tool_name":"Bash","tool_use_id":"t2","tool_input":{"command":"npm test"}},)"
                          R"({"tool_name":"Read","tool_use_id":"t4","tool_input":{"file_path":")" + outside + R"("}}])";
    std::string scenario = "@input\n" R"({"type":"system","subtype":"init","session_id":"b52be909-c19d-4158-9c16-224f20334f23","model":"claude-x"})" "\n" +
                           toolUse("t1", "Bash", R"({"command":"ls"})") + toolResult("t1", "a\\nb") +
                           toolUse("t2", "Bash", R"({"command":"npm test"})") +
                           toolUse("t3", "Read", R"({"file_path":"README.md"})") + toolResult("t3", "read") +
                           "@sleep 4\n" + toolResult("t2", "denied", true) +
                           "@if-arg --allowedTools " + text("Granted tools.") + "@if-arg --add-dir " + text("Granted a folder.") +
                           text("I need to run the tests and read your notes. Here is **why**:\\n\\n- `npm test` checks the build\\n- the notes hold the plan") +
                           result(denials);
    // The script answers t1 and t3 but leaves t2 open across the pause, which gives the checks
    // below a live step to look at. The lines behind "@if-arg" show up only in a run started with
    // that argument, so the agent's own words tell which grants it received.
    start(scenario, "Run the tests and read my notes");

    // Three calls are known, and t2 is the first without a result, hence step 2 of 3 although t3
    // has already finished. This has to be seen before the script's pause ends and t2 gets its
    // result.
    ASSERT_TRUE(runUntil([&] { return group() && group()->trailingText().starts_with("Step 2 of 3"); }, 10000))
        << (group() ? group()->trailingText() : "no group");
    EXPECT_TRUE(runUntil([&] { return group()->group().liveTitle() == "Running npm test"; }));
    // The pill is built from the thread's state instead of being searched for in the window. The
    // prefix "Running 0:0" accepts 0:00 to 0:09, so the check does not hang on the exact second.
    StatusPill pill(ThreadStatus::of(thread(), true, std::nullopt), 24);
    EXPECT_TRUE(pill.text().starts_with("Running 0:0")) << pill.text();

    // Scrolled up, new activity shows the pill instead of moving.
    auto adjustment = stream->scroller().get_vadjustment();
    // Without real overflow the top would also be the bottom, and scrolling to 0 would prove
    // nothing.
    ASSERT_TRUE(runUntil([&] { return adjustment->get_upper() > adjustment->get_page_size() + 20; }))
        << adjustment->get_upper() << " " << adjustment->get_page_size();
    // Moves off the end while the script still pauses. The refusal of t2 and the closing text that
    // follow are the new activity the next wait looks for.
    adjustment->set_value(0);
    EXPECT_FALSE(stream->atBottom());
    ASSERT_TRUE(runUntil([&] { return stream->showsNewActivity(); }, 10000)) << "the pill offers the newest";
    stream->scrollToEnd();
    EXPECT_TRUE(runUntil([&] { return stream->atBottom() && !stream->showsNewActivity(); }));

    // Two refused actions give the card; "Allow once" reruns with the grant.
    ASSERT_TRUE(runUntil([&] { return idle(1) && card(); }, 15000));
    // Allows 6 pixels of slack between the lower edge of the view and the end of the content, as
    // the card changes the height after the turn has ended.
    EXPECT_TRUE(runUntil([&] {
        return adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 6;
    })) << "at the bottom the stream follows to the card";
    shoot("transcript-approval");
    EXPECT_TRUE(testing::showsLabel(*card(), "Claude Code wants to do 2 things in project:"));
    auto texts = testing::labelTexts(*card());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& each) {
        return each.find(PathFormat::shortened(outside, Glib::get_home_dir())) != std::string::npos;
    })) << "the card lists every path, the second one too";
    // Two refusals but one check button: the command needs no folder, while the file under
    // "shared" does.
    auto picks = all<Gtk::CheckButton>(*card());
    ASSERT_EQ(picks.size(), 1u) << "the file outside needs its folder picked";
    ASSERT_TRUE(button(*card(), "Allow once"));
    // The folder is picked before the button is pressed so that the grant includes it. Without the
    // pick, "Granted a folder." would have no --add-dir argument to answer to.
    picks.front()->set_active(true);
    click(button(*card(), "Allow once"));
    ASSERT_TRUE(runUntil([&] { return idle(2); }, 15000));
    // Searches the newest turn only, so the same lambda serves after each further run without an
    // earlier run's words satisfying it.
    auto said = [&](const std::string& words) {
        for (const auto& message : assistantMessages(thread().turns.back().items))
            if (message.text.find(words) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("Granted tools.") && said("Granted a folder.")) << "the run got the grant's arguments";
    // The counterpart of the check above: the same script without a grant must not say "Granted",
    // or the words would prove nothing about the arguments.
    for (const auto& message : assistantMessages(thread().turns.front().items))
        EXPECT_EQ(message.text.find("Granted"), std::string::npos) << "the first run had no grant";

    // "Always allow" stores the grant, and the run after it gets it too.
    ASSERT_TRUE(runUntil([&] { return card() != nullptr; }));
    // The script repeats its refusals in each run, so this is a new card with its own check
    // button, and the folder has to be picked again.
    all<Gtk::CheckButton>(*card()).front()->set_active(true);
    click(button(*card(), "Always allow in project"));
    ASSERT_TRUE(runUntil([&] { return idle(3); }, 15000));
    // Both refusals are now rules kept under the project's path: one for the command, one for the
    // read.
    EXPECT_EQ(ProjectApprovals(preferences).grant(h.project.string()).rules.size(), 2u);
    EXPECT_TRUE(said("Granted tools.")) << "the stored grant reached the run";

    // "Deny" answers without a run; its Undo brings the card back.
    ASSERT_TRUE(runUntil([&] { return card() != nullptr; }));
    // From here on no run may start. The turn count is still 3 at the end, which shows that
    // neither the denial nor its undo reached the agent.
    click(button(*card(), "Deny"));
    EXPECT_TRUE(runUntil([&] { return card() == nullptr; }));
    ASSERT_FALSE(toasts.toasts().get().empty());
    EXPECT_EQ(toasts.toasts().get().front().text, "Denied");
    EXPECT_TRUE(toasts.undoLatest());
    EXPECT_TRUE(runUntil([&] { return card() != nullptr; })) << thread().turns.back().answeredAt.has_value();
    EXPECT_EQ(thread().turns.size(), 3u);
}

// The fake agent fails the same step in every run, so after the retry there is a failed step again
// to hand back. The turn count goes from 1 to 2 to 3, one for each button pressed.
TEST_F(TranscriptTest, AFailedStepCanRunAgainOrBeHandedBackToFix) {
    std::string scenario = "@input\n" R"({"type":"system","subtype":"init","session_id":"c52be909-c19d-4158-9c16-224f20334f24","model":"claude-x"})" "\n" +
                           toolUse("f1", "Bash", R"({"command":"false"})") + toolResult("f1", "exit status 1", true) +
                           text("The step failed.") + result("[]");
    start(scenario, "Check the build");
    ASSERT_TRUE(runUntil([&] { return idle(1) && group(); }, 15000));
    EXPECT_EQ(group()->group().status(), ToolGroup::Status::failed);
    EXPECT_TRUE(group()->isOpen()) << "a failed group opens by itself " << all<ToolGroupView>(*stream).size()
                                   << " " << group()->trailingText();
    shoot("transcript-failed");

    ASSERT_TRUE(button(*stream, "Retry step"));
    click(button(*stream, "Retry step"));
    ASSERT_TRUE(runUntil([&] { return idle(2); }, 15000));
    EXPECT_EQ(thread().turns.back().prompt, "Run this step again: false");

    // The second run has drawn a new failed step, so the button is awaited and then looked up
    // again instead of being kept from before the retry.
    ASSERT_TRUE(runUntil([&] { return button(*stream, "Ask Claude Code to fix it") != nullptr; }));
    click(button(*stream, "Ask Claude Code to fix it"));
    ASSERT_TRUE(runUntil([&] { return idle(3); }, 15000));
    // The prompt is put together from the step's command, "false", and the text of its result,
    // "exit status 1", so the agent gets the reason along with the request.
    EXPECT_EQ(thread().turns.back().prompt,
              "This step failed: false. It failed with: exit status 1 Fix it, then continue the task.");
}

TEST_F(TranscriptTest, RefusedToolsShowAsFailedStepsWithTheirReasonsAndTheTurnIsNotAPlainSuccess) {
    // Read only: the agent has no Write or Bash, and says so inside its own markup.
    std::string scenario = "@input\n" R"({"type":"system","subtype":"init","session_id":"d52be909-c19d-4158-9c16-224f20334f25","model":"claude-x"})" "\n" +
                           toolUse("w1", "Write", R"({"file_path":"hello.txt","content":"hi"})") +
                           toolResult("w1", "<tool_use_error>Error: No such tool available: Write</tool_use_error>", true) +
                           toolUse("b1", "Bash", R"({"command":"ls"})") +
                           toolResult("b1", "<tool_use_error>Error: No such tool available: Bash</tool_use_error>", true) +
                           text("I could not write the file.") + result("[]");
    start(scenario, "Write hello.txt");
    // Both calls carry error results and no other step exists, so the counts below are 2 failed of
    // 2 steps.
    ASSERT_TRUE(runUntil([&] { return idle(1) && group(); }, 15000));
    ASSERT_EQ(group()->group().status(), ToolGroup::Status::failed);
    EXPECT_TRUE(group()->trailingText().starts_with("2 failed \u00b7 2 steps")) << group()->trailingText();
    // One snapshot of the labels really on screen, taken before the screenshot resizes the window.
    // All the text checks below read this list, so they judge the same moment.
    std::vector<std::string> shown;
    for (auto* label : all<Gtk::Label>(*stream))
        if (label->is_drawable()) shown.push_back(label->get_text());
    // Compares whole texts. "Failed" is therefore counted twice, once for each step, and the end
    // line, which merely starts with that word, does not add a third.
    auto count = [&](const std::string& text) { return std::count(shown.begin(), shown.end(), text); };
    EXPECT_EQ(count("Failed"), 2) << "each failed step says so";
    EXPECT_EQ(count("Error: No such tool available: Write"), 1) << "the earlier failure keeps its reason";
    EXPECT_EQ(count("Error: No such tool available: Bash"), 1);
    // The scripted results wrap their reasons in markup; only the sentence inside may reach a
    // label.
    for (const auto& text : shown) EXPECT_EQ(text.find("tool_use_error"), std::string::npos) << text;

    // Its one edit was refused and nothing changed: the turn reads failed, never done.
    ThreadStatus status = ThreadStatus::of(thread(), false, std::nullopt);
    // The closing line of the script reports success, so the failed state has to come from the
    // refused steps.
    EXPECT_EQ(status.kind, ThreadStatus::Kind::failed);
    EXPECT_EQ(StatusPill::label(status), "Failed");
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& text) {
        return text.starts_with("Failed \u00b7 No file changed: ");
    })) << "the end of the run reads the state the header and the tray show";
    EXPECT_FALSE(
        std::any_of(shown.begin(), shown.end(), [](const std::string& text) { return text.starts_with("Done"); }));
    shoot("transcript-refused");
}

TEST_F(TranscriptTest, ASentTurnShowsThePagesItCarriedAndOpensTheirBlock) {
    AgentTurnOptions options;
    options.reading = SentReading{"<pages_the_user_read>\n<page title=\"Export guide\">\nExports run nightly.\n</page>\n"
                                  "</pages_the_user_read>", 2};
    options.contextLabel = "Selected text";
    start("@input\n" + text("Done.") + result("[]"), "Why does the export fail?", options);
    ASSERT_TRUE(runUntil([&] { return idle(1); }, 15000));
    std::vector<SentReadingChip*> chips;
    // The condition fills chips itself, so after the wait the list holds what the last try found.
    // It is fetched once more after the screenshot, to click a chip that is in the tree now.
    ASSERT_TRUE(runUntil([&] { return (chips = all<SentReadingChip>(*stream)).size() == 1; }));
    shoot("transcript-sent-reading");
    ASSERT_TRUE(runUntil([&] { return (chips = all<SentReadingChip>(*stream)).size() == 1; }));
    click(chips.front());
    // Checked without running the main loop: the click itself has to create the sheet. Being
    // mapped takes longer and is awaited below.
    ASSERT_NE(chips.front()->sheet(), nullptr);
    EXPECT_EQ(chips.front()->sheet()->block(), options.reading->block);
    ASSERT_TRUE(runUntil([&] { return chips.front()->sheet()->get_mapped(); }));
    // Unlike shoot(), the sheet is drawn only when this environment variable is set; the checks
    // after it do not need the images.
    if (std::getenv("VESK_SCREENSHOTS")) {
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            ASSERT_TRUE(testing::laidOutAndDrawn(*chips.front()->sheet()));
            testing::render(*chips.front()->sheet(), testing::screenshotPath(std::string("transcript-sent-sheet-") + (dark ? "dark" : "light") + ".png"));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
    // The cast gives null both when the sheet has no default widget and when that widget is no
    // button, so one check covers both.
    auto* done = dynamic_cast<Gtk::Button*>(chips.front()->sheet()->get_default_widget());
    ASSERT_NE(done, nullptr) << "Done is the default, so Return presses it";
    click(done);
    EXPECT_EQ(chips.front()->sheet(), nullptr);
}

TEST_F(TranscriptTest, AnAnswerWithAWwwThatIsNoAddressDrawsAsText) {
    start("@input\n" + text("Drop the www... prefix; www.. and www.; are no addresses.") + result("[]"), "Which host?");
    ASSERT_TRUE(runUntil([&] { return idle(1); }, 15000));
    ProseView* prose = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The answer is found by its words, not its position. Being mapped is not enough here, as
        // a view without height has not been laid out and has nothing to draw.
        for (auto* each : all<ProseView>(*stream)) {
            if (each->get_buffer()->get_text().raw().find("the www... prefix") != std::string::npos) prose = each;
        }
        return prose && prose->get_mapped() && prose->get_height() > 0;
    }));
    EXPECT_TRUE(runUntil([&] { return testing::drawsSomething(*prose); }));
    auto shown = prose->get_buffer()->get_text().raw();
    // Counts characters, not bytes, because text buffer offsets are in characters. Every position
    // is tried, so a link over just part of one "www" word would be caught too.
    for (int offset = 0; offset < g_utf8_strlen(shown.c_str(), -1); ++offset) EXPECT_FALSE(prose->linkAt(offset)) << offset;
    shoot("transcript-www-text");
}

}  // namespace
}  // namespace vesk

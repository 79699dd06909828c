// The list's cards in a real window: what an at-work card says of its agent, the step bar, the week
// card's folder and "New task" button, and the hover gate while the list scrolls.
#include <algorithm>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "support/widget_tree.h"
#include "ui/design/design_system.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projects/project_list.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::spin;

// A project with a live state gets the lit tier and one without gets the card tier. The path
// starts out equal to the id, and the age text stays "1 h" whatever hoursAgo says, so only
// lastActivity carries the real age.
ProjectNode node(std::string id, std::optional<ProjectLive> live, double hoursAgo = 1) {
    ProjectNode made;
    made.id = made.path = std::move(id);
    made.name = "name of " + made.id;
    made.tier = live ? MapTier::lit : MapTier::card;
    made.live = std::move(live);
    made.monogram = "NO";
    made.lastActivity = now() - std::chrono::duration<double>(hoursAgo * 3600);
    made.age = "1 h";
    made.lastThread = "Last thread";
    return made;
}

ProjectLive live(ProjectLive::Kind kind) {
    ProjectLive made;
    made.kind = kind;
    // 65 seconds is what the expected texts count on: "1:05" on a running card and "1 min" on a
    // quiet one.
    made.since = now() - std::chrono::seconds(65);
    return made;
}

// Asks each label for its own visible flag only; a visible label inside a hidden parent is still
// listed.
std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> made;
    for (auto* label : testing::all<Gtk::Label>(root))
        if (label->get_visible()) made.push_back(label->get_text());
    return made;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Returns the first match or null, so the tests also use it to show that a part is absent.
Gtk::Widget* withClass(Gtk::Widget& root, const char* name) {
    for (auto* each : testing::all<Gtk::Widget>(root))
        if (each->has_css_class(name)) return each;
    return nullptr;
}

// Finds the first motion controller on the widget itself, or an empty pointer. The tests emit
// signals on it directly, which stands in for a real pointer and makes hovering repeatable.
Glib::RefPtr<Gtk::EventControllerMotion> motionOf(Gtk::Widget& widget) {
    auto controllers = widget.observe_controllers();
    for (guint i = 0; i < controllers->get_n_items(); ++i) {
        auto controller = std::dynamic_pointer_cast<Gtk::EventControllerMotion>(controllers->get_object(i));
        if (controller) return controller;
    }
    return {};
}

// The window owns the list, and the callbacks write into the fixture's vectors. A second show
// replaces the window's child, so card pointers taken from the earlier list must not be used after
// it.
class ProjectListTest : public ::testing::Test {
protected:
    Gtk::Window window;
    ProjectList* list = nullptr;
    std::vector<ProjectNode> opened;
    std::vector<std::string> newTasks;

    void show(std::vector<ProjectNode> nodes) {
        DesignSystem::shared();
        ProjectList::Actions actions;
        actions.openAtWork = [this](const ProjectNode& n) { opened.push_back(n); };
        actions.newTask = [this](const std::string& id) { newTasks.push_back(id); };
        list = Gtk::make_managed<ProjectList>(std::move(actions));
        window.set_default_size(1000, 700);
        window.set_child(*list);
        window.present();
        // The nodes arrive after the list is in the window, as they would in a running program.
        // Waiting for the map state does not yet promise that every card has a size; tests that
        // measure wait for that themselves.
        list->update({.nodes = std::move(nodes)});
        ASSERT_TRUE(runUntil([&] { return list->get_mapped(); }));
    }
    void TearDown() override { window.hide(); }
};

TEST_F(ProjectListTest, AtWorkCardsTellTheAgentsStateInTheirDetailAndFooter) {
    auto running = live(ProjectLive::Kind::running);
    running.step = "Reading src/core/a/very/long/path/that/does/not/fit/in/one/card/line/at/all.cpp";
    auto asking = live(ProjectLive::Kind::needsYou);
    asking.question = "Which branch?";
    auto approving = live(ProjectLive::Kind::needsYou);
    approving.approval = true;
    auto waiting = live(ProjectLive::Kind::needsYou);
    auto doneWithFiles = live(ProjectLive::Kind::done);
    doneWithFiles.files = 3;
    // One row for each state a card can tell: the status line, the detail under the title, and
    // whether the Answer button and the step bar are there.
    struct Case {
        ProjectLive live;
        std::string status, detail;
        bool answer, steps;
    };
    // A row's position is its project's number, so "/p4" must stay the fifth row. Where the state
    // has nothing of its own to say, the detail falls back to the project's path. Of the needsYou
    // rows, a question is quoted, an approval has its own sentence, and neither gives the general
    // one. The step bar belongs to running and quiet only.
    const std::vector<Case> cases{
        {running, "Running \u00B7 1:05", running.step, false, true},
        {asking, "Needs your answer", "\u201CWhich branch?\u201D", true, false},
        {approving, "Needs your answer", "The agent is waiting for your approval.", true, false},
        {waiting, "Needs your answer", "The agent is waiting for your answer.", true, false},
        {live(ProjectLive::Kind::quiet), "No activity for 1 min", "/p4", false, true},
        {live(ProjectLive::Kind::failed), "Failed", "/p5", false, false},
        {live(ProjectLive::Kind::done), "Done", "/p6", false, false},
        {doneWithFiles, "Done \u00B7 3 files changed", "/p7", false, false},
        {live(ProjectLive::Kind::stopped), "Stopped", "/p8", false, false},
    };
    std::vector<ProjectNode> nodes;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        nodes.push_back(node("/p" + std::to_string(i), cases[i].live));
        nodes.back().liveThread = "thread" + std::to_string(i);
        nodes.back().liveAgent = "Claude Code";
    }
    show(nodes);
    // The last card having a height means the layout has run, so the heights compared below are
    // real ones and not zero.
    ASSERT_TRUE(runUntil([&] { return list->card(nodes.back().id)->get_height() > 0; }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& expected = cases[i];
        auto* card = list->card(nodes[i].id);
        ASSERT_TRUE(card);
        auto shown = texts(*card);
        EXPECT_TRUE(has(shown, expected.status)) << expected.status;
        EXPECT_TRUE(has(shown, expected.detail)) << expected.detail;
        // These nodes have no live title, so the last thread's name serves as the title. A count
        // of one shows that the detail line does not say it again.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Last thread"), 1) << expected.status << ": the title once";
        EXPECT_TRUE(has(shown, "Claude Code"));
        EXPECT_EQ(withClass(*card, "vesk-step-bar") != nullptr, expected.steps) << expected.status;
        auto buttons = testing::all<Gtk::Button>(*card);
        auto answer = std::find_if(buttons.begin(), buttons.end(), [](Gtk::Button* b) { return testing::showsLabel(*b, "Answer"); });
        EXPECT_EQ(answer != buttons.end(), expected.answer) << expected.status;
        // The height is the same for every state, even for the running card whose step text is too
        // long for its line.
        EXPECT_EQ(card->get_height(), 140);
    }
    // The override lives in a shared object that outlasts this test, which is why it is cleared
    // after the loop; otherwise later tests would run in the dark appearance.
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::paintedFrames(*list)) << "the new styles laid out and drawn";
        auto drawn = testing::render(*list, testing::screenshotPath(dark ? "project-list-at-work-dark.png" : "project-list-at-work-light.png"));
        graphene_rect_t bounds;
        // The bounds are taken relative to the list because the picture is of the list, so they
        // can be used as pixel positions in it.
        ASSERT_TRUE(gtk_widget_compute_bounds(list->card(nodes[0].id)->gobj(), GTK_WIDGET(list->gobj()), &bounds));
        // Both samples lie at the middle of the card's width, clear of its corners: one 4 pixels
        // below the top edge, on the card, the other 6 above it, on the ground.
        auto paper = drawn.premultiplied(static_cast<int>(bounds.origin.x + bounds.size.width / 2), static_cast<int>(bounds.origin.y + 4));
        auto ground = drawn.premultiplied(static_cast<int>(bounds.origin.x + bounds.size.width / 2), static_cast<int>(bounds.origin.y - 6));
        EXPECT_NE(paper, ground) << (dark ? "dark" : "light") << ": the card's raised paper stands out";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    auto* step = withClass(*list->card(nodes[0].id), "step");
    ASSERT_TRUE(step);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(step)->get_ellipsize(), Pango::EllipsizeMode::MIDDLE) << "a step shortens in its middle";

    // The second row is the asking project, so its thread is "thread1".
    auto buttons = testing::all<Gtk::Button>(*list->card(nodes[1].id));
    auto answer = std::find_if(buttons.begin(), buttons.end(), [](Gtk::Button* b) { return testing::showsLabel(*b, "Answer"); });
    (*answer)->activate();
    // An activated button sends its click from the main loop a moment later, so the loop has to
    // run before the callback has filled the vector.
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front().liveThread, "thread1") << "Answer opens the asking project's live thread";
}

// Under an at-work card's title, the last thread only when it is another one; else the folder.
TEST_F(ProjectListTest, AnAtWorkCardNeverRepeatsItsTitleUnderIt) {
    struct Case {
        const char* name;
        std::optional<std::string> liveTitle, lastThread;
        std::string title, detail;
    };
    // The folder is built from the real home folder, so the expected "~" form holds on any
    // machine.
    const std::string home = g_get_home_dir();
    // The title is the live title, or the last thread when there is none. The detail is the last
    // thread only if it differs from that title, so in the last row, where the last thread has
    // become the title, the folder takes its place.
    const Case cases[] = {
        {"the live thread is the last one", "Fix the login", "Fix the login", "Fix the login", "~/code/app"},
        {"a newer session since", "Fix the login", "Tidy the styles", "Fix the login", "Tidy the styles"},
        {"no last thread", "Fix the login", std::nullopt, "Fix the login", "~/code/app"},
        {"no live title", std::nullopt, "Tidy the styles", "Tidy the styles", "~/code/app"},
    };
    for (const auto& each : cases) {
        auto done = node(home + "/code/app", live(ProjectLive::Kind::done));
        done.liveTitle = each.liveTitle;
        done.lastThread = each.lastThread;
        show({done});
        auto* card = list->card(done.id);
        ASSERT_TRUE(card) << each.name;
        auto* title = dynamic_cast<Gtk::Label*>(withClass(*card, "task-title"));
        auto* detail = dynamic_cast<Gtk::Label*>(withClass(*card, "detail"));
        // A cast of null is null too, so this covers both a missing part and one that is not a
        // label.
        ASSERT_TRUE(title && detail) << each.name;
        EXPECT_EQ(title->get_text().raw(), each.title) << each.name;
        EXPECT_EQ(detail->get_text().raw(), each.detail) << each.name;
        EXPECT_NE(detail->get_text(), title->get_text()) << each.name;
    }
}

TEST_F(ProjectListTest, TheStepBarShowsTheStepsDoneAndTheCurrentOneAtMostSeven) {
    struct Case {
        int completed, dashes, glowing;
    };
    // There is one dash for each step done and one for the current step, at most seven, and the
    // last one glows: 2 done give 3 dashes with index 2 glowing, while 9 done would give 10 and
    // are cut to 7 with index 6.
    const std::vector<Case> cases{{0, 1, 0}, {2, 3, 2}, {9, 7, 6}};
    std::vector<ProjectNode> nodes;
    for (const auto& each : cases) {
        // The number of steps also makes the id, so the rows need different counts.
        nodes.push_back(node("/s" + std::to_string(each.completed), live(ProjectLive::Kind::running)));
        nodes.back().completedSteps = each.completed;
    }
    show(nodes);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto* bar = withClass(*list->card(nodes[i].id), "vesk-step-bar");
        ASSERT_TRUE(bar);
        std::vector<Gtk::Widget*> dashes;
        for (auto* child = bar->get_first_child(); child; child = child->get_next_sibling()) dashes.push_back(child);
        ASSERT_EQ(static_cast<int>(dashes.size()), cases[i].dashes) << cases[i].completed;
        for (int d = 0; d < cases[i].dashes; ++d) EXPECT_EQ(dashes[d]->has_css_class("current"), d == cases[i].glowing);
        // The spoken label keeps the true count: with nine steps done it says 9 although only
        // seven dashes are drawn.
        std::string spoken = std::to_string(cases[i].completed) + " steps done";
        // GTK returns null when the property matches and otherwise a newly allocated text of the
        // actual value, which the caller frees; g_free accepts null.
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(bar->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, spoken.c_str());
        EXPECT_FALSE(wrong) << wrong;
        g_free(wrong);
    }
}

TEST_F(ProjectListTest, WeekCardsOfferNewTaskOnlyWhileHoveredAndScrollingPausesHover) {
    std::vector<ProjectNode> nodes;
    // Forty cards are enough to overflow the window, which the scrolling part needs. Their ages
    // run from 2 to 41 hours.
    for (int i = 0; i < 40; ++i) nodes.push_back(node("/w" + std::to_string(i), std::nullopt, 2 + i));
    // Only the path changes; the id stays "/w0", so cards are still looked up by it and the new
    // task is reported with it.
    nodes[0].path = std::string(g_get_home_dir()) + "/code/w0";
    show(nodes);
    auto* card = list->card(nodes[0].id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(has(texts(*card), "~/code/w0")) << "the folder under the home folder reads from ~";
    auto* newTask = list->newTaskButton(nodes[0].id);
    ASSERT_TRUE(newTask);
    // The button exists all the time but takes no pointer input until its card is hovered.
    EXPECT_FALSE(newTask->get_can_target());

    auto cardMotion = motionOf(*card), listMotion = motionOf(*list);
    ASSERT_TRUE(cardMotion && listMotion);
    // The list has to learn the pointer's place first; the later report at the same 10, 10 is
    // judged against it.
    g_signal_emit_by_name(listMotion->gobj(), "motion", 10.0, 10.0);
    g_signal_emit_by_name(cardMotion->gobj(), "enter", 10.0, 10.0);
    EXPECT_TRUE(card->has_css_class("hovering"));
    EXPECT_TRUE(newTask->get_can_target());
    newTask->activate();
    ASSERT_TRUE(runUntil([&] { return !newTasks.empty(); }));
    EXPECT_EQ(newTasks.front(), nodes[0].id);

    // An adjustment clamps its value to upper minus page size, so before the content is taller
    // than the page, setting 20 would change nothing and no scroll would be seen.
    ASSERT_TRUE(runUntil([&] { return list->get_vadjustment()->get_upper() > list->get_vadjustment()->get_page_size(); }));
    list->get_vadjustment()->set_value(20);
    EXPECT_TRUE(list->hoverSuspended());
    EXPECT_FALSE(card->has_css_class("hovering")) << "no hover while the list scrolls under a still pointer";
    EXPECT_FALSE(newTask->get_can_target());
    // Content moving under a still pointer can also bring a motion report, so only a changed
    // position counts as the user moving.
    g_signal_emit_by_name(listMotion->gobj(), "motion", 10.0, 10.0);
    EXPECT_TRUE(list->hoverSuspended()) << "a report at the same place lifts nothing";
    // One pixel is enough to end the pause. No second enter is sent, so the card must have kept in
    // mind that the pointer is inside it.
    g_signal_emit_by_name(listMotion->gobj(), "motion", 11.0, 10.0);
    EXPECT_FALSE(list->hoverSuspended());
    EXPECT_TRUE(card->has_css_class("hovering")) << "the card still under the pointer lights again";
    g_signal_emit_by_name(cardMotion->gobj(), "leave");
    EXPECT_FALSE(card->has_css_class("hovering"));
}

TEST_F(ProjectListTest, APillRenamedInPlaceTakesTheWidthOfItsNewName) {
    // Thirty days without activity puts the project among the pills instead of the week cards.
    auto pill = node("/old", std::nullopt, 24 * 30);
    show({pill});
    auto* card = list->card("/old");
    ASSERT_TRUE(card);
    ASSERT_TRUE(runUntil([&] { return card->get_width() > 0; }));
    const int narrow = card->get_width();
    pill.name = "a much longer name than this project had before";
    list->update({.nodes = {pill}});
    // The widget is kept, so a width set only when the pill is made would leave the new name in
    // the old space.
    ASSERT_EQ(list->card("/old"), card) << "same section, same pill";
    // The margin of 100 pixels makes sure that the growth comes from the longer name and not from
    // a small layout change.
    EXPECT_TRUE(runUntil([&] { return card->get_width() > narrow + 100; })) << narrow << " then " << card->get_width();
}

TEST_F(ProjectListTest, ACardWhoseProjectChangesIsRebuiltInPlace) {
    auto running = node("/r", live(ProjectLive::Kind::running));
    show({running});
    auto* card = list->card("/r");
    EXPECT_TRUE(withClass(*card, "vesk-step-bar"));
    // Running and needing an answer both belong to the at-work section, so the card stays while
    // its contents are replaced. The checks follow update directly, without running the main loop,
    // so the rebuild has to happen within that call.
    running.live = live(ProjectLive::Kind::needsYou);
    list->update({.nodes = {running}});
    EXPECT_EQ(list->card("/r"), card) << "same section, same card";
    EXPECT_FALSE(withClass(*card, "vesk-step-bar"));
    EXPECT_TRUE(has(texts(*card), "Needs your answer"));
}

}  // namespace
}  // namespace vesk

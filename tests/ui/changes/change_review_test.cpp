// The change review on a real hub over real git: where it opens, moving between files, undo from
// the review, a deleted thread and closing.

#include <gtkmm/label.h>

#include "changes_fixture.h"
#include "support/rendering.h"
#include "ui/changes/change_review.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {
namespace {

// Opens the change review on the fixture's thread and turn and checks which file is current, the
// title, the header's button and how it closes. Each open replaces the review in the host with a
// new one, and the actions, move and row clicks are all judged by what current() then says. Undo
// and redo work on real files in the project folder, so those steps wait for the title and then
// look at the disk. Removing the thread from the hub has to reach a review that is already open.
class ChangeReviewScreen : public ChangesFixture {
protected:
    // The host is emptied first, which destroys the managed review from an earlier call, so a
    // reference returned before must not be used after calling this again. A path of nullopt
    // leaves the choice of file to the review.
    ChangeReview& open(std::optional<std::string> path) {
        while (auto* child = host.get_first_child()) host.remove(*child);
        auto* made = Gtk::make_managed<ChangeReview>(ChangeReviewTarget{threadID, turnID, path}, context);
        host.append(*made);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return a reference.
        EXPECT_TRUE(runUntil([&] { return made->get_mapped(); }));
        return *made;
    }
    // Keeps the order of the set, which is the order that moving between files follows.
    std::vector<std::string> paths() const {
        std::vector<std::string> found;
        for (const auto& file : set()->files) found.push_back(file.path);
        return found;
    }
};

TEST_F(ChangeReviewScreen, OpensAtItsFileAndStopsAtTheEnds) {
    const auto files = paths();
    ASSERT_EQ(files.size(), 3u);
    ChangeReview& first = open(std::nullopt);
    EXPECT_EQ(first.current(), files[0]);
    EXPECT_EQ(first.title(), "3 files changed");
    // Already at the first file, so the step back does nothing and does not wrap round to the
    // last.
    first.activate_action("review.previous-file");
    EXPECT_EQ(first.current(), files[0]);

    ChangeReview& review = open(files[1]);
    EXPECT_EQ(review.current(), files[1]);
    EXPECT_TRUE(review.fileRow(files[1])->has_css_class("current"));
    EXPECT_FALSE(review.fileRow(files[0])->has_css_class("current"));
    ASSERT_TRUE(review.diffPane());
    // Two steps from the second of three files: the first reaches files[2], the other has nowhere
    // to go and leaves it there.
    review.activate_action("review.next-file");
    review.activate_action("review.next-file");
    EXPECT_EQ(review.current(), files[2]);
    EXPECT_TRUE(review.fileRow(files[2])->has_css_class("current"));
    review.move(-1);
    EXPECT_EQ(review.current(), files[1]);
    click(*review.fileRow(files[0]));
    EXPECT_TRUE(runUntil([&] { return review.current() == files[0]; }));

    // A path outside the set is kept as the current one without a diff, and moving does not jump
    // from it to some file of the set.
    ChangeReview& unknown = open("not/in/the/set.txt");
    EXPECT_FALSE(unknown.diffPane());
    unknown.move(1);
    EXPECT_EQ(unknown.current(), "not/in/the/set.txt");
}

// Ctrl+Up, Ctrl+Down and Escape reach the review's actions before any child sees the key.
TEST_F(ChangeReviewScreen, KeysAreCaughtOnTheWayDown) {
    ChangeReview& review = open(std::nullopt);
    std::map<std::string, std::string> keys;
    // The list returned here and each item taken from it carry a reference for the caller, hence
    // the unrefs at the end of both loops and after them.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(review.gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            // The capture phase runs from the window down to the focused widget, so the review
            // gets the key before a child that might use it for scrolling or closing.
            EXPECT_EQ(gtk_event_controller_get_propagation_phase(controller), GTK_PHASE_CAPTURE);
            // A shortcut controller is itself a list model of its shortcuts, so the cast is enough
            // to walk them.
            auto* model = G_LIST_MODEL(controller);
            for (guint k = 0; k < g_list_model_get_n_items(model); ++k) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(model, k));
                char* trigger = gtk_shortcut_trigger_to_string(gtk_shortcut_get_trigger(shortcut));
                char* action = gtk_shortcut_action_to_string(gtk_shortcut_get_action(shortcut));
                // The map copies both strings, which makes it fine to free the C ones right after.
                keys[trigger] = action;
                g_free(trigger);
                g_free(action);
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    // Comparing the whole map also catches an extra shortcut, not only a missing or changed one.
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{"<Control>Up", "action(review.previous-file)"},
                                                         {"<Control>Down", "action(review.next-file)"},
                                                         {"Escape", "action(review.close)"}}));
}

TEST_F(ChangeReviewScreen, UndoesAndRedoesFromTheHeader) {
    ChangeReview& review = open("src/cart.txt");
    ASSERT_TRUE(review.actionButton());
    // The review is open at one file, yet the button acts on the whole turn, as the title's count
    // of 3 shows.
    click(*review.actionButton());
    ASSERT_TRUE(runUntil([&] { return review.title() == "Changes to 3 files undone"; }, 20000));
    EXPECT_EQ(readFile(project / "src/cart.txt"), original["src/cart.txt"]);
    // The same place in the header now offers the redo, so the button is asked for again after the
    // state has changed.
    ASSERT_TRUE(review.actionButton());
    click(*review.actionButton());
    ASSERT_TRUE(runUntil([&] { return review.title() == "3 files changed"; }, 20000));
    EXPECT_TRUE(fs::exists(project / "new.txt"));

    // The file no longer holds what the turn wrote, so this undo cannot go through: a problem is
    // reported and the title still counts the changes as in place.
    writeFile(project / "README.md", "changed again\n");
    click(*review.actionButton());
    ASSERT_TRUE(runUntil([&] { return review.problem().has_value(); }, 20000));
    EXPECT_EQ(review.title(), "3 files changed");
}

TEST_F(ChangeReviewScreen, ADeletedThreadLeavesOnlyTheNoticeAndEscapeCloses) {
    // This is the fixture's own target, which stands for the review being open. Closing is
    // expected to clear it, so it needs a value first; the widget is named screen to keep the two
    // apart.
    review = ChangeReviewTarget{threadID, turnID, std::nullopt};
    ChangeReview& screen = open(std::nullopt);
    hub.remove(threadID);
    ASSERT_TRUE(runUntil([&] { return screen.isMissing(); }));
    // The notice being the first child shows that the header no longer stands above it.
    auto* notice = dynamic_cast<Gtk::Label*>(screen.get_first_child());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->get_text(), "These changes are no longer in this thread.");
    screen.activate_action("review.close");
    EXPECT_EQ(review, std::nullopt);
}

TEST_F(ChangeReviewScreen, Screenshots) {
    // With no folder for pictures there is nothing to produce, so the test is reported as skipped
    // and not as passed.
    if (screenshotPath("x").empty()) GTEST_SKIP() << "VESK_SCREENSHOTS names no folder";
    window.set_default_size(980, 620);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        // Opened anew for each look, which takes the previous look's review out of the host.
        open("src/cart.txt");
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        render(host, screenshotPath(std::string("review-") + (dark ? "dark" : "light") + ".png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing

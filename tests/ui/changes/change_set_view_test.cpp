// The change-set card on a real hub over real git: counts and open rows, undo with its toast and
// redo, the busy thread, a failed undo's banner, remembered rows and the row menu.

#include <gtkmm/label.h>

#include "changes_fixture.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "ui/changes/change_set_view.h"
#include "ui/changes/diff_stat_view.h"
#include "ui/changes/file_diff_view.h"
#include "ui/changes/path_label.h"
#include "ui/design/appearance_settings.h"
#include "ui/diff/diff_view.h"

namespace vesk::testing {
namespace {

// Depth-first search over the widget and its descendants that compares whole label texts, so
// "Binary" does not match a label reading "Binary file". Visibility is not looked at: a hidden
// label counts as well.
bool showsText(Gtk::Widget& widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_text().raw() == text) return true;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
        if (showsText(*child, text)) return true;
    return false;
}

class ChangeSetCard : public ChangesFixture {
protected:
    // Puts a new card for the fixture's turn into the host and returns once it is mapped. The
    // host's earlier children are removed first. The host holds the managed card, so a reference
    // from an earlier call must not be used after this one.
    ChangeSetView& card() {
        while (auto* child = host.get_first_child()) host.remove(*child);
        // Dereferences the set, so the fixture's setup must have got as far as a finished turn
        // with changes.
        auto* made = Gtk::make_managed<ChangeSetView>(*set(), turnID, threadID, context);
        made->set_margin(16);
        host.append(*made);
        EXPECT_TRUE(runUntil([&] { return made->get_mapped(); }));
        return *made;
    }
    std::string file(const std::string& name) { return readFile(project / name); }
};

// One full round: the card as the turn left it, then an undo through the button, then a redo
// through the toast. The files on disk are checked after each half, so the look of the card is not
// taken as proof that git did its part.
TEST_F(ChangeSetCard, UndoesAndRedoesTheTurnByteForByte) {
    ChangeSetView& view = card();
    ASSERT_EQ(set()->files.size(), 3u);
    EXPECT_EQ(view.title(), "3 files changed");
    // With nothing remembered yet, the first file's row starts open and the others start closed.
    EXPECT_EQ(view.openFiles(), (std::set<std::string>{set()->files[0].path}));
    ASSERT_TRUE(view.undoButton());
    EXPECT_TRUE(view.undoButton()->get_sensitive());
    EXPECT_EQ(view.undoButton()->get_tooltip_text(), "Restore these files to how they were before this turn");
    // The fixture's turn replaces one line in src/cart.txt and one in README.md and adds the
    // one-line new.txt: 1 + 1 + 1 lines added, 1 + 1 removed. The minus is U+2212, not a hyphen.
    EXPECT_EQ(view.additions().text(), "+3");
    EXPECT_EQ(view.deletions().text(), "\u22122");
    EXPECT_FALSE(view.additions().struck());
    EXPECT_EQ(view.undoneLevel(), 0);

    click(*view.undoButton());
    // Waits for the stored date and the toast together, as the checks below read both. Real git
    // runs behind the click, hence the long limit of 20 seconds.
    ASSERT_TRUE(runUntil([&] { return set()->undoneAt.has_value() && !toasts.toasts().get().empty(); }, 20000));
    for (const auto& [name, content] : original) EXPECT_EQ(file(name), content) << name;
    // The turn created this file, so undoing it means the file is gone, not emptied. It has no
    // entry in the map of original contents for that reason.
    EXPECT_FALSE(fs::exists(project / "new.txt"));
    ASSERT_TRUE(runUntil([&] { return view.undone(); }));
    EXPECT_EQ(view.title(), "Changes to 3 files undone");
    EXPECT_TRUE(view.additions().struck());
    EXPECT_TRUE(view.deletions().struck());
    // The state turns to undone before its look has finished: the level runs from 0 to 1, and here
    // it must still be on the way.
    EXPECT_LT(view.undoneLevel(), 1) << "the undone look swaps in";
    ASSERT_TRUE(runUntil([&] { return view.undoneLevel() == 1; }));
    ASSERT_NE(view.fileRow(set()->files[0].path), nullptr);
    EXPECT_TRUE(view.redoButton());
    EXPECT_FALSE(view.undoButton());
    // Copied out of the list, because performing the action below removes the toast from it.
    const ToastCenter::Toast toast = toasts.toasts().get().front();
    EXPECT_EQ(toast.text, "Changes to 3 files undone");
    EXPECT_EQ(toast.kind, ToastCenter::Kind::undo);
    EXPECT_EQ(toast.actionTitle, "Redo");
    EXPECT_EQ(toast.icon, ToastCenter::Icon::symbol("arrow.uturn.backward"));

    // Runs the toast's Redo in place of the card's own button, so the card has to follow a change
    // it did not start.
    toasts.perform(toast.id);
    ASSERT_TRUE(runUntil([&] { return !set()->undoneAt.has_value(); }, 20000));
    EXPECT_EQ(file("src/cart.txt"), "let total = items.count + 2\nreturn total\n");
    EXPECT_EQ(file("new.txt"), "fresh\n");
    ASSERT_TRUE(runUntil([&] { return !view.undone(); }));
    EXPECT_EQ(view.title(), "3 files changed");
    EXPECT_FALSE(view.additions().struck());
    ASSERT_TRUE(runUntil([&] { return view.undoneLevel() == 0; }));
    EXPECT_TRUE(toasts.toasts().get().empty()) << "the toast went with its action; a redo shows none";
}

// Feeds the card changed copies of the set directly. The hub and the files stay as they are, so
// the numbers are free to be whatever the animation needs.
TEST_F(ChangeSetCard, NewCountsCountUpAndDownWhileUndone) {
    ChangeSetView& view = card();
    ChangeSet grown = *set();
    grown.additions += 10;
    view.setChangeSet(grown);
    // The text gives the final value at once, 3 + 10 = 13, while the drawn digits are still moving
    // towards it.
    EXPECT_EQ(view.additions().text(), "+13");
    EXPECT_TRUE(view.additions().moving()) << "the number counts to its new value";
    EXPECT_FALSE(view.additions().countsDown());
    bool rolls = false;
    // One rolling piece is enough: digits that stay the same need not roll.
    for (const auto& piece : view.additions().pieces()) rolls = rolls || piece.motion == counting_text::Piece::Motion::roll;
    EXPECT_TRUE(rolls);
    // The first count has to come to rest before the next change, so that the direction checked
    // below belongs to the second one.
    ASSERT_TRUE(runUntil([&] { return !view.additions().moving(); }));

    ChangeSet undone = grown;
    undone.undoneAt = now();
    // The number grows from 2 to 3 and still counts downwards: the direction follows the undone
    // state, not the sign of the difference.
    undone.deletions += 1;
    view.setChangeSet(undone);
    EXPECT_TRUE(view.deletions().countsDown()) << "counting down while undone";
    EXPECT_TRUE(view.deletions().struck());
    // Set while the undone look is still swapping in, so the next change must jump straight to
    // level 0 and drop the swap under way.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    view.setChangeSet(grown);
    EXPECT_EQ(view.undoneLevel(), 0) << "reduced motion: the look changes at once";
    // The settings are shared by the whole process, so an override left in place would reach the
    // tests that run later.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// An undo rebuilds the transcript: the card goes while its undone look still swaps in.
TEST_F(ChangeSetCard, ACardThatGoesWhileItsLookSwapsLeavesNoTickBehind) {
    // Made before the card, so that it is listening during the card's whole life, its removal
    // included.
    GtkWarnings ticks("remove_tick_callback");
    ChangeSetView& view = card();
    ChangeSet undone = *set();
    undone.undoneAt = now();
    view.setChangeSet(undone);
    // A precondition of the test: had the swap already ended, there would be no running animation
    // to leave behind and the count below would prove nothing.
    ASSERT_LT(view.undoneLevel(), 1) << "still swapping";
    // The host held the card, so the reference is not to be used after this line.
    host.remove(view);
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(ticks.count(), 0);
}

// A follow-up message makes the thread busy again. The card still belongs to the first turn, yet
// its undo must wait, since a running agent may be writing to the same files. Review stays open
// because it changes nothing.
TEST_F(ChangeSetCard, UndoWaitsWhileTheThreadRuns) {
    ChangeSetView& view = card();
    hub.send("more", threadID, {});
    // The button is looked up again at each poll and checked for null, as the card may show
    // another one or none when its state changes.
    ASSERT_TRUE(runUntil([&] { return view.undoButton() && !view.undoButton()->get_sensitive(); }));
    EXPECT_EQ(view.undoButton()->get_tooltip_text(), "Undo after this task stops");
    EXPECT_TRUE(view.reviewButton()->get_sensitive());
    launcher.finish(launcher.last(), AgentRunStatus::completed);
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    EXPECT_TRUE(runUntil([&] { return view.undoButton() && view.undoButton()->get_sensitive(); }));
}

TEST_F(ChangeSetCard, AFileEditedAfterTheTurnStopsTheUndo) {
    ChangeSetView& view = card();
    // The file now differs from what the turn left, so restoring it would throw away the hand
    // edit.
    writeFile(project / "src/cart.txt", "edited by hand\n");
    click(*view.undoButton());
    ASSERT_TRUE(runUntil([&] { return view.problem().has_value(); }, 20000));
    EXPECT_NE(view.problem()->find("src/cart.txt"), std::string::npos) << *view.problem();
    // The button's child holds several widgets and the label is the last of them. A new layout
    // inside the button would make this cast fail.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(view.reviewButton()->get_child()->get_last_child())->get_text(), "Review to undo");
    // The refusal covers the whole set: nothing is marked as undone and the edited file keeps its
    // text.
    EXPECT_FALSE(set()->undoneAt);
    EXPECT_EQ(file("src/cart.txt"), "edited by hand\n");
    EXPECT_TRUE(toasts.toasts().get().empty());

    click(*view.undoButton());
    EXPECT_FALSE(view.problem()) << "the banner goes before the hub answers";
    // The file is still edited, so the second try fails too. Waiting for the list of running undos
    // to empty keeps the test from ending in the middle of one.
    ASSERT_TRUE(runUntil([&] { return view.problem().has_value() && hub.undoingTurnIDs.get().empty(); }, 20000));
}

TEST_F(ChangeSetCard, RemembersOpenRowsPerSet) {
    ChangeSetView& first = card();
    const std::string path = set()->files[0].path;
    const std::string key = change_texts::expansionKey(set()->id, path);
    // The key begins with the set's id, a UUID of 36 characters, which keeps equal paths in
    // different sets apart.
    EXPECT_EQ(key.substr(0, 36), set()->id);
    // The first file is open by default, so this toggle closes it.
    first.toggle(path);
    EXPECT_EQ(fileExpansion[key], false);
    EXPECT_TRUE(first.openFiles().empty());
    const std::string second = set()->files[1].path;
    click(*first.fileRow(second));
    EXPECT_EQ(fileExpansion[change_texts::expansionKey(set()->id, second)], true);

    ChangeSetView& again = card();
    // The new card reads the stored choices: the first row stays closed although the default would
    // open it, and the second stays open. The earlier card is gone by now.
    EXPECT_EQ(again.openFiles(), (std::set<std::string>{second}));

    // Another set with the same paths has entries of its own.
    ChangeSet other = *set();
    other.id = newUUID();
    ChangeSetView fresh(other, turnID, threadID, context);
    // A new id finds no stored choices, so the default of an open first row applies again.
    EXPECT_EQ(fresh.openFiles(), (std::set<std::string>{path}));
}

TEST_F(ChangeSetCard, RowMenuCopiesThePathAndOpensTheReview) {
    ChangeSetView& view = card();
    const std::string path = "src/cart.txt";
    Gtk::Button* row = view.fileRow(path);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get_tooltip_text().raw(), path);
    // Activates the menu's action on the row by name, without opening the menu. The row's target
    // names its path, while the card's own button below leaves the path out and so means the whole
    // turn.
    row->activate_action("row.review");
    EXPECT_EQ(review, (ChangeReviewTarget{threadID, turnID, path}));
    click(*view.reviewButton());
    EXPECT_EQ(review, (ChangeReviewTarget{threadID, turnID, std::nullopt}));

    row->activate_action("row.copy");
    std::optional<std::string> copied;
    view.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = view.get_clipboard()->read_text_finish(result);
    });
    // The callback writes to a local variable by reference, so the test has to wait here for the
    // read to end.
    ASSERT_TRUE(runUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, path);
}

TEST_F(ChangeSetCard, BinaryAndMissingPatchesAndEmptySets) {
    ChangeSet made = *set();
    // Neither file carries a patch. The first is flagged as binary, the second as too large, and
    // each gets its own message when opened.
    made.files = {{"logo.png", ChangeSet::File::Status::modified, 0, 0, true, std::nullopt, false},
                  {"big.json", ChangeSet::File::Status::modified, 9000, 12, false, std::nullopt, true}};
    ChangeSetView view(made, turnID, threadID, context);
    EXPECT_TRUE(view.openFiles().empty()) << "the first file has no patch";
    view.toggle("logo.png");
    view.toggle("big.json");
    EXPECT_TRUE(showsText(view, "Binary"));
    EXPECT_TRUE(showsText(view, "Binary file"));
    EXPECT_TRUE(showsText(view, "This file\u2019s diff is too large to show here."));
    EXPECT_EQ(view.title(), "2 files changed");

    ChangeSet empty = made;
    empty.files.clear();
    ChangeSetView none(empty, turnID, threadID, context);
    EXPECT_EQ(none.title(), "0 files changed");
    ChangeSet one = made;
    // Keeps the first file alone, to check the singular in the title.
    one.files.resize(1);
    EXPECT_EQ(ChangeSetView(one, turnID, threadID, context).title(), "1 file changed");
}

TEST(PathLabel, ShowsTheNameAloneWhenThePathDoesNotFit) {
    // The folder part keeps its closing slash, so the two parts joined give the path again. A bare
    // name has an empty folder part.
    EXPECT_EQ(PathLabel::split("Sources/App/Main.txt"), (std::pair<std::string, std::string>{"Sources/App/", "Main.txt"}));
    EXPECT_EQ(PathLabel::split("Main.txt"), (std::pair<std::string, std::string>{"", "Main.txt"}));
    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::HORIZONTAL, 0};
    auto* label = Gtk::make_managed<PathLabel>("some/rather/long/folder/path/Main.txt", 11.5);
    box.append(*label);
    window.set_child(box);
    window.set_default_size(400, 40);
    window.present();
    ASSERT_TRUE(runUntil([&] { return label->get_width() > 0; }));
    EXPECT_TRUE(label->showsFullForm());
    // Hands the label a width of 60 directly, without waiting for the window to be resized. The -1
    // means no baseline.
    label->size_allocate(Gtk::Allocation(0, 0, 60, 20), -1);
    EXPECT_FALSE(label->showsFullForm());
}

TEST(DiffStatView, DrawsFiveBlocks) {
    EXPECT_EQ(DiffStatView(5, 0).blocks(), (DiffStat::Blocks{3, 0}));
    // Equal counts need not give equal blocks: 2 added and 2 removed lines give two blocks and
    // one.
    EXPECT_EQ(DiffStatView(2, 2).blocks(), (DiffStat::Blocks{2, 1}));
}

TEST_F(ChangeSetCard, Screenshots) {
    if (screenshotPath("x").empty()) GTEST_SKIP() << "VESK_SCREENSHOTS names no folder";
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        ChangeSetView& view = card();
        view.toggle("src/cart.txt");
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        render(host, screenshotPath(std::string("card-") + (dark ? "dark" : "light") + ".png"));
        writeFile(project / "src/cart.txt", "edited by hand\n");
        click(*view.undoButton());
        runUntil([&] { return view.problem().has_value(); }, 20000);
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        render(host, screenshotPath(std::string("card-problem-") + (dark ? "dark" : "light") + ".png"));
        // Puts back the exact text the turn left, so that the second undo is accepted after the
        // first was refused.
        writeFile(project / "src/cart.txt", "let total = items.count + 2\nreturn total\n");
        click(*view.undoButton());
        runUntil([&] { return view.undone(); }, 20000);
        ASSERT_TRUE(testing::laidOutAndDrawn(host));
        render(host, screenshotPath(std::string("card-undone-") + (dark ? "dark" : "light") + ".png"));
        // Redoes the turn so that the next pass, in the other appearance, starts from changed
        // files again.
        click(*view.redoButton());
        runUntil([&] { return !view.undone(); }, 20000);
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing

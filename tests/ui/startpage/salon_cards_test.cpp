// The salon's smaller cards over a real window: the recently closed pages kept row by row, and
// the buttons of a folded group and of an untouched one.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/startpage/card_parts.h"
#include "ui/startpage/salon_cards.h"
#include "ui/startpage/start_card_rows.h"

namespace vesk {
namespace {

using testing::runUntil;

// The button at or below `root` that shows a label reading `text`.
Gtk::Button* button(Gtk::Widget& root, const std::string& text) {
    // Takes the first match in tree order and gives null when there is none.
    for (auto* each : testing::all<Gtk::Button>(root))
        if (testing::showsLabel(*each, text)) return each;
    return nullptr;
}

// Emits the signal directly, so the handlers have run by the time this returns. The tests can
// therefore check the browser on the next line without polling.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// `parts` comes first because the references and `salon` are built from its members.
class SalonCardsTest : public ::testing::Test {
protected:
    testing::CardParts parts{"a b c d e"};
    Preferences& preferences = parts.preferences;
    testing::Window& browser = parts.browser;
    StartCardActions& actions = parts.actions;
    SalonCards salon{
        {.browser = browser.model, .actions = actions, .preferences = preferences, .now = [] { return now(); }}};
    Gtk::Window window;

    // Waits for the card to be mapped, so that its buttons are used in a live window.
    void show(Gtk::Widget& card) {
        window.set_default_size(360, 300);
        window.set_child(card);
        window.present();
        ASSERT_TRUE(runUntil([&] { return card.get_mapped(); }));
    }
    // Closes in the order given, which makes the last name the newest entry. Each name must still
    // be an open tab.
    void close(const std::vector<std::string>& names) {
        for (const auto& name : names) browser.model->close(browser.tab(name), false);
    }
    std::vector<std::string> closedRows(Gtk::Widget& card) const {
        std::vector<std::string> ids;
        for (auto* row : testing::all<ClosedRowView>(card)) ids.push_back(row->id());
        return ids;
    }
    // The IDs expected on the card, newest first. The count is capped at what has been closed:
    // asking for three after two closings gives two.
    std::vector<std::string> closedIDs(std::size_t count) const {
        const auto& closed = browser.model->recentlyClosed.get();
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count && i < closed.size(); ++i) ids.push_back(closed[i].id);
        return ids;
    }
};

TEST_F(SalonCardsTest, TheClosedCardShowsTheFirstThreeKeepingEachRowByEntry) {
    close({"a", "b"});
    auto* card = salon.closed();
    show(*card);
    salon.updateClosed(*card, browser.model->recentlyClosed.get());
    ASSERT_EQ(closedRows(*card), closedIDs(2));
    // With a and b closed, the last row is a.
    auto* oldest = testing::all<ClosedRowView>(*card).back();
    bool dropped = false;
    oldest->signal_destroy().connect([&] { dropped = true; });

    // The list now runs d, c, b, a. The card has room for three, so a loses its row, and the
    // destroy signal tells that the widget itself is gone.
    close({"c", "d"});
    salon.updateClosed(*card, browser.model->recentlyClosed.get());
    EXPECT_EQ(closedRows(*card), closedIDs(3)) << "the newest three, in order";
    EXPECT_TRUE(dropped) << "the oldest fell off the card";

    close({"e"});
    // Taken before the update, so this is the row of d, not of e. Afterwards the card holds e, d
    // and c: d has moved down a place but must keep its widget.
    auto* newest = testing::all<ClosedRowView>(*card).front();
    bool newestDropped = false;
    newest->signal_destroy().connect([&] { newestDropped = true; });
    salon.updateClosed(*card, browser.model->recentlyClosed.get());
    EXPECT_EQ(closedRows(*card), closedIDs(3));
    EXPECT_FALSE(newestDropped) << "a row stays while its page does";

    // The front row is now that of e, the last page closed.
    click(*testing::all<ClosedRowView>(*card).front());
    EXPECT_TRUE(browser.tab("e")) << "the row reopened its page";
}

TEST_F(SalonCardsTest, AFoldedGroupComesBackOrGoesFromItsCard) {
    // Folding b and c leaves three of the five tabs open; Restore brings the count back to five
    // and empties the list of folded groups.
    auto folded = browser.model->foldAway({browser.tab("b")->id(), browser.tab("c")->id()}, "Reading", "Essays");
    ASSERT_TRUE(folded);
    auto* card = salon.folded(browser.model->foldedGroups.get().front());
    show(*card);
    auto* restore = button(*card, "Restore");
    ASSERT_TRUE(restore);
    click(*restore);
    EXPECT_TRUE(browser.model->foldedGroups.get().empty());
    EXPECT_EQ(browser.model->tabs.get().size(), 5u);

    window.unset_child();
    // One of the five tabs is folded, leaving four. Remove drops the group without reopening its
    // tab, so four is also the count at the end.
    ASSERT_TRUE(browser.model->foldAway({browser.tab("d")->id()}, "Later", ""));
    auto* again = salon.folded(browser.model->foldedGroups.get().front());
    show(*again);
    auto* remove = button(*again, "Remove");
    ASSERT_TRUE(remove);
    click(*remove);
    EXPECT_TRUE(browser.model->foldedGroups.get().empty());
    EXPECT_EQ(browser.model->tabs.get().size(), 4u) << "taken off, not opened";
}

TEST_F(SalonCardsTest, AnUntouchedGroupFoldsAwayOrClosesFromItsCard) {
    StartGroupCard untouched;
    untouched.name = "Reading";
    // The time is what marks the group as untouched.
    untouched.untouchedSince = now();
    for (const char* name : {"a", "b"}) untouched.entries.push_back({.id = browser.tab(name)->id()});
    auto* card = salon.fold(untouched);
    show(*card);
    auto* fold = button(*card, "Fold away");
    ASSERT_TRUE(fold);
    // Folding the two tabs leaves three of five, and the new folded group takes its name from the
    // card.
    click(*fold);
    ASSERT_EQ(browser.model->foldedGroups.get().size(), 1u);
    EXPECT_EQ(browser.model->foldedGroups.get()[0].name, "Reading");
    EXPECT_EQ(browser.model->tabs.get().size(), 3u);

    window.unset_child();
    StartGroupCard single = untouched;
    // The same card cut down to one tab, whose button reads "Close". Pressing it takes the three
    // remaining tabs to two.
    single.entries = {{.id = browser.tab("c")->id()}};
    auto* lone = salon.fold(single);
    show(*lone);
    auto* closeIt = button(*lone, "Close");
    ASSERT_TRUE(closeIt);
    click(*closeIt);
    EXPECT_FALSE(browser.model->tabs.get().empty());
    EXPECT_EQ(browser.model->tabs.get().size(), 2u);
}

}  // namespace
}  // namespace vesk

// A group card in a window of its own, updated as the page updates it: what it keeps across
// changes, the rows beyond its limit, and the note in place of its summary.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/startpage/card_parts.h"
#include "ui/startpage/group_card.h"
#include "ui/startpage/start_card_rows.h"

namespace vesk {
namespace {

using testing::runUntil;

// Stands in for the page behind the card and keeps the IDs the card hands over, in order of
// arrival. It changes nothing in the view, so a test that wants the expanded rows has to update
// the card itself.
struct RecordingHost : GroupCard::Host {
    std::vector<std::string> expanded, opened;
    void showAllRows(const std::string& cardID) override { expanded.push_back(cardID); }
    void openThread(const std::string& threadID) override { opened.push_back(threadID); }
};

// Whether a label reading `text` shows at or below `root`.
bool showing(Gtk::Widget& root, const std::string& text) {
    // Matches the whole text, and counts a label only while it is mapped. One still in the widget
    // tree but hidden is passed over, so a check made straight after an update may have to poll.
    for (auto* label : testing::all<Gtk::Label>(root))
        if (label->get_text().raw() == text && label->get_mapped()) return true;
    return false;
}

// Returns the first mapped button with a mapped label of that text inside it, or null. Callers
// assert on the result before they press it.
Gtk::Button* buttonShowing(Gtk::Widget& root, const std::string& text) {
    for (auto* button : testing::all<Gtk::Button>(root))
        if (button->get_mapped() && showing(*button, text)) return button;
    return nullptr;
}

// `parts` has to stay the first field, because the references below it bind to its members while
// the fixture is being built. `view` is null until `show` has run.
class GroupCardTest : public ::testing::Test {
protected:
    testing::CardParts parts{"a b c d e f g h i j"};
    Preferences& preferences = parts.preferences;
    testing::Window& browser = parts.browser;
    StartCardActions& actions = parts.actions;
    RecordingHost host;
    Gtk::Window window;
    GroupCard* view = nullptr;

    // The group ID is fixed, so cards built under different names still stand for the same group;
    // that lets a test rename a card and expect its widgets to be kept. Every name in `tabs` must
    // belong to an open tab, since its ID is read here.
    StartGroupCard card(const std::string& name, std::vector<std::string> tabs) const {
        StartGroupCard made;
        made.kind = StartGroupCard::Kind::group;
        made.groupID = "g1";
        made.name = name;
        made.summary = "Essays";
        for (const auto& each : tabs) made.entries.push_back({.id = browser.tab(each)->id()});
        return made;
    }
    // Builds the card, gives it its first update and waits until it is mapped with a real width,
    // because a window is laid out some turns of the main loop after `present`. The card is
    // managed, so the window it is put in looks after its lifetime.
    void show(const StartGroupCard& first, const GroupCard::Look& look = {}) {
        view = Gtk::make_managed<GroupCard>(first, GroupCard::Uses{.browser = browser.model,
                                                                   .actions = actions,
                                                                   .preferences = preferences,
                                                                   .now = [] { return now(); },
                                                                   .host = host});
        view->update(first, look, false);
        window.set_default_size(420, 400);
        window.set_child(*view);
        window.present();
        ASSERT_TRUE(runUntil([&] { return view->get_mapped() && view->get_width() > 0; }));
    }
    // Reads the tabs from the row widgets in display order, so it counts what the card shows and
    // not what the card data holds.
    std::vector<std::string> rowTabs() const {
        std::vector<std::string> ids;
        for (auto* row : view->rows()) ids.push_back(row->tab()->id());
        return ids;
    }
    // Runs before the fields are destroyed, while the host, actions and preferences lent to the
    // card still exist.
    void TearDown() override { window.destroy(); }
};

TEST_F(GroupCardTest, KeepsItsRowsByTabAndItsFooterWhileItOffersTheSameActions) {
    show(card("Reading", {"a", "b"}));
    auto* footer = view->footer();
    ASSERT_TRUE(footer);
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 2u);

    // The name and the order change in one update. Comparing pointers shows that the row widgets
    // were moved: `rows[1]` belongs to b, which now comes first.
    view->update(card("Rivers", {"b", "a"}), {}, true);
    EXPECT_EQ(view->footer(), footer) << "renamed and reordered: the same actions";
    EXPECT_EQ(view->rows(), (std::vector<StartTabRowView*>{rows[1], rows[0]})) << "the rows kept, in the new order";
    EXPECT_TRUE(runUntil([&] { return showing(*view, "Rivers"); }));

    view->update(card("Rivers", {"b", "a", "c"}), {}, true);
    EXPECT_NE(view->footer(), footer) << "a tab more: the footer is made anew";
    ASSERT_EQ(view->rows().size(), 3u);
    // The third tab adds a row after the two that were there, and those are still the same
    // widgets.
    EXPECT_EQ(view->rows()[0], rows[1]);
    EXPECT_EQ(view->rows()[1], rows[0]);
}

TEST_F(GroupCardTest, RowsBeyondItsLimitWaitBehindAButtonTheHostAnswers) {
    // Ten tabs against a limit of eight leave two, hence the button text "2 more".
    const auto ten = card("Reading", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    show(ten);
    EXPECT_EQ(rowTabs().size(), 8u) << "a large card shows eight";
    auto* more = buttonShowing(*view, "2 more");
    ASSERT_TRUE(more);
    more->activate();
    ASSERT_TRUE(runUntil([&] { return !host.expanded.empty(); }));
    EXPECT_EQ(host.expanded, std::vector<std::string>{ten.id()});

    // The expanded state comes in through the look, so the same card data now gives ten rows and
    // the button has nothing left to count.
    view->update(ten, {.expanded = true}, false);
    EXPECT_EQ(rowTabs().size(), 10u);
    EXPECT_FALSE(buttonShowing(*view, "2 more"));
}

TEST_F(GroupCardTest, ANoteTakesTheSummarysPlaceAndItsButtonStaysWhileItDoes) {
    const auto reading = card("Reading", {"a", "b"});
    show(reading);
    EXPECT_TRUE(showing(*view, "Essays"));

    const GroupCard::Note signIn{GroupCard::kSignInNote, true};
    view->update(reading, {.note = signIn}, false);
    ASSERT_TRUE(runUntil([&] { return showing(*view, GroupCard::kSignInNote); }));
    EXPECT_FALSE(showing(*view, "Essays"));
    auto* setUp = buttonShowing(*view, "Set up agents");
    ASSERT_TRUE(setUp);
    // The flag proves more than comparing pointers would, since a new button could be given the
    // address of a destroyed one.
    bool dropped = false;
    setUp->signal_destroy().connect([&] { dropped = true; });
    view->update(card("Rivers", {"a", "b"}), {.note = signIn}, false);
    EXPECT_FALSE(dropped) << "the same note keeps its button";
    EXPECT_EQ(buttonShowing(*view, "Set up agents"), setUp);

    // A look without a note brings the summary back and takes the note's button away.
    view->update(reading, {}, false);
    ASSERT_TRUE(runUntil([&] { return showing(*view, "Essays"); }));
    EXPECT_FALSE(showing(*view, GroupCard::kSignInNote));
    EXPECT_FALSE(buttonShowing(*view, "Set up agents"));
}

TEST(GroupCardNote, OnlyTheCardOfAllTabsSaysHowGroupingStartsWhileNoneRuns) {
    using Kind = StartGroupCard::Kind;
    using A = IntelligenceAvailability;
    const GroupCard::Note signIn{GroupCard::kSignInNote, true}, invitation{GroupCard::kInvitationNote, false};
    struct Case {
        Kind kind;
        A availability;
        int tabs;
        bool organizing;
        std::optional<GroupCard::Note> note;
    };
    // Five open tabs without intelligence give the sign-in note, and two tabs with it ready give
    // the invitation. A third tab, or a pass already running, leaves the card of all tabs without
    // a note, and the other two kinds have none even with one tab.
    const std::vector<Case> cases{
        {Kind::allTabs, A::unavailable, 5, false, signIn},     {Kind::allTabs, A::ready, 2, false, invitation},
        {Kind::allTabs, A::ready, 3, false, std::nullopt},     {Kind::allTabs, A::unavailable, 1, true, std::nullopt},
        {Kind::group, A::unavailable, 1, false, std::nullopt}, {Kind::others, A::ready, 1, false, std::nullopt},
    };
    for (const auto& each : cases) {
        // The card carries nothing but its kind; the other inputs are passed beside it.
        StartGroupCard card;
        card.kind = each.kind;
        EXPECT_EQ(GroupCard::noteFor(card, each.availability, each.tabs, each.organizing), each.note)
            << static_cast<int>(each.kind) << " " << each.tabs << (each.organizing ? " organizing" : "");
    }
}

}  // namespace
}  // namespace vesk

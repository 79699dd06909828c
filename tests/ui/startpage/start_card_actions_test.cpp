// What a start page card's buttons and menu items do, over a real window and workspace: each acts
// on the card as it is when chosen, and a fold or a close can be undone from its toast.

#include <gtest/gtest.h>

#include "core/composer/composer_model.h"
#include "core/startpagescreen/start_texts.h"
#include "core/toasts/toast_center.h"
#include "support/testing.h"
#include "ui/startpage/card_parts.h"

namespace vesk {
namespace {

// Counts the tab groups asked for; `made` is the answer.
struct FakeWorkspace : StartPageWorkspace {
    // Must be set before `comparisons` is called, which the fixture's constructor sees to.
    WorkspaceModel* real = nullptr;
    std::vector<std::string> asked;
    // Set to nothing, it plays a workspace that makes no group.
    std::optional<std::string> made = "manual";
    TabComparisonModel& comparisons() override { return real->comparisons(); }
    std::optional<std::string> makeTabGroup(const std::string& aiGroupID, BrowserModel&) override {
        // The request is noted before the answer is given, so a refused one is recorded too.
        asked.push_back(aiGroupID);
        return made;
    }
};

// The labels of a menu's items, section after section.
std::vector<std::string> labels(const Glib::RefPtr<Gio::MenuModel>& menu) {
    // A section is an item that links to another menu, so its labels are gathered by calling this
    // function again and put in place. Links of other kinds are not followed; such an item adds
    // just its own label.
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
            for (const auto& each : labels(section)) out.push_back(each);
            continue;
        }
        const auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get());
    }
    return out;
}

// `made` and `toasts` are declared ahead of `parts`, which is built with them and is destroyed
// before them.
class CardActions : public ::testing::Test {
protected:
    std::shared_ptr<FakeWorkspace> made = std::make_shared<FakeWorkspace>();
    ToastCenter toasts;
    testing::CardParts parts{"a b c d", made, &toasts};
    WorkspaceModel& workspace = parts.workspace;
    testing::Window& window = parts.browser;
    Published<std::vector<StartGroupCard>>& cards = parts.cards;
    StartCardActions& actions = parts.actions;

    // The real workspace lives in `parts`, which itself needs the fake to be built, so the pointer
    // can be filled in only once both exist.
    CardActions() { made->real = &workspace; }

    // The local `made` hides the fixture's fake of the same name. Kind and group ID keep their
    // defaults, and cards built here from different tabs share one ID, which lets a test publish a
    // changed version of the same card.
    StartGroupCard card(std::vector<std::string> names) const {
        StartGroupCard made;
        made.name = "Reading";
        made.summary = "Essays";
        for (const auto& name : names) made.entries.push_back({.id = window.tab(name)->id()});
        return made;
    }
    // Sends the action by name with the card's ID as its target. Since no card data travels along,
    // the action has to look up the current card.
    void choose(const std::string& action, const std::string& cardID) {
        actions.group()->activate_action(action, Glib::Variant<Glib::ustring>::create(cardID));
    }
    // Runs the newest toast's Undo.
    void undo() {
        // A failed assertion in a helper ends the helper alone, so the caller goes on to its own
        // checks.
        ASSERT_FALSE(toasts.toasts().get().empty());
        toasts.perform(toasts.toasts().get().front().id);
    }
};

TEST_F(CardActions, ClosingAllClosesTheCardsTabsAndUndoReopensThem) {
    actions.closeAll(card({"a", "c"}));
    // Of a, b, c and d, the two on the card are gone and the others keep their order.
    EXPECT_EQ(window.layout(), " | b d");
    ASSERT_EQ(toasts.toasts().get().size(), 1u);
    EXPECT_EQ(toasts.toasts().get().front().text, StartTexts::closed(2));
    undo();
    // The count goes from two back to four.
    EXPECT_EQ(window.model->tabs.get().size(), 4u);
    EXPECT_TRUE(window.tab("a") && window.tab("c")) << "both reopened";
}

TEST_F(CardActions, FoldingAwayKeepsTheTabsAsAGroupUntilUndone) {
    actions.fold(card({"b", "d"}));
    EXPECT_EQ(window.layout(), " | a c");
    ASSERT_EQ(window.model->foldedGroups.get().size(), 1u);
    EXPECT_EQ(window.model->foldedGroups.get()[0].name, "Reading");
    EXPECT_EQ(window.model->foldedGroups.get()[0].tabs.size(), 2u);
    ASSERT_EQ(toasts.toasts().get().size(), 1u);
    EXPECT_EQ(toasts.toasts().get().front().kind, ToastCenter::Kind::undo);
    EXPECT_EQ(toasts.toasts().get().front().text, StartTexts::folded(2));
    // Undo has to do two things: remove the folded group and open its two tabs again.
    undo();
    EXPECT_TRUE(window.model->foldedGroups.get().empty());
    EXPECT_EQ(window.model->tabs.get().size(), 4u);
}

// An item or a footer button names its card: it acts on what the card holds when chosen, and on
// nothing once the card is gone.
TEST_F(CardActions, ItemsAndButtonsActOnTheCardAsItIsWhenChosen) {
    const auto shown = card({"a", "b", "c"});
    auto footer = actions.footer(shown);
    auto others = card({"d"});
    others.kind = StartGroupCard::Kind::others;
    // The card named on screen held a, b and c, but by now it holds a alone. The card of d stands
    // in front of it, so taking the first card in the list instead of matching the ID would close
    // the wrong tab.
    cards.set({others, card({"a"})});
    choose("close", shown.id());
    EXPECT_EQ(window.layout(), " | b c d") << "only the tab the card holds now";

    cards.set({card({"b"})});
    // The footer was made when the card still held three tabs, yet its callback closes just b, the
    // one tab published now.
    footer.closeAll();
    EXPECT_EQ(window.layout(), " | c d");

    // With no cards published, neither the menu action nor the footer callback finds its card.
    cards.set({});
    choose("close", shown.id());
    footer.fold();
    EXPECT_EQ(window.layout(), " | c d") << "the card is gone: nothing happens";
    EXPECT_TRUE(window.model->foldedGroups.get().empty());
}

TEST_F(CardActions, TheMenuOffersWhatTheCardOffers) {
    struct Case {
        const char* what;
        StartGroupCard::Kind kind;
        bool comparable, tabGroup, untouched;
        std::vector<std::string> items;
    };
    // The count in this label is that of the three tabs given to each case's card.
    const std::string close3 = StartTexts::closeItem(3);
    // Compare appears for a comparable card unless it is untouched, and Make a Tab Group for a
    // group that is not a tab group yet. The remaining items are the same in all five cases and
    // keep their order around those two.
    const std::vector<Case> cases{
        {"all tabs", StartGroupCard::Kind::allTabs, false, false, false, {"Ask About These Tabs", "Fold Away", close3}},
        {"comparable",
         StartGroupCard::Kind::allTabs,
         true,
         false,
         false,
         {"Ask About These Tabs", "Compare", "Fold Away", close3}},
        {"comparable but untouched",
         StartGroupCard::Kind::allTabs,
         true,
         false,
         true,
         {"Ask About These Tabs", "Fold Away", close3}},
        {"an automatic group",
         StartGroupCard::Kind::group,
         false,
         false,
         false,
         {"Ask About These Tabs", "Make a Tab Group", "Fold Away", close3}},
        {"already a tab group",
         StartGroupCard::Kind::group,
         false,
         true,
         false,
         {"Ask About These Tabs", "Fold Away", close3}},
    };
    for (const auto& each : cases) {
        auto shown = card({"a", "b", "c"});
        shown.kind = each.kind;
        shown.groupID = "g";
        shown.comparable = each.comparable;
        shown.isTabGroup = each.tabGroup;
        if (each.untouched) shown.untouchedSince = now();
        EXPECT_EQ(labels(StartCardActions::menu(shown)), each.items) << each.what;
        // The footer's extra menu must be there exactly when the card offers a tab group, so the
        // footer and the item list cannot drift apart.
        EXPECT_EQ(bool(actions.footer(shown).more), shown.offersTabGroup()) << each.what;
    }
}

TEST_F(CardActions, ATabGroupIsAskedOnlyOfAnAutomaticGroupAndToastedOnlyWhenMade) {
    auto group = card({"a", "b"});
    actions.makeTabGroup(group);
    EXPECT_TRUE(made->asked.empty()) << "the card of all tabs is no group";

    group.kind = StartGroupCard::Kind::group;
    group.groupID = "g1";
    // The workspace is asked, but answers that it made nothing.
    made->made = std::nullopt;
    actions.makeTabGroup(group);
    EXPECT_EQ(made->asked, std::vector<std::string>{"g1"});
    EXPECT_TRUE(toasts.toasts().get().empty()) << "nothing made, nothing said";

    // The second request succeeds, and the one toast counted below belongs to it.
    made->made = "manual";
    actions.makeTabGroup(group);
    ASSERT_EQ(toasts.toasts().get().size(), 1u);
    EXPECT_EQ(toasts.toasts().get().front().text, "\u201CReading\u201D is now a tab group");
}

TEST_F(CardActions, AskingStartsANewTaskAboutTheCardsTabs) {
    // Starts from a chosen thread, so that the two outcomes differ: an empty card leaves the
    // target at t1, while a card with tabs clears it.
    workspace.targetThreadID().set("t1");
    actions.askAbout(StartGroupCard{});
    EXPECT_EQ(workspace.targetThreadID().get(), "t1") << "an empty card asks nothing";
    actions.askAbout(card({"a", "b"}));
    EXPECT_EQ(workspace.targetThreadID().get(), std::nullopt) << "not a reply";
}

}  // namespace
}  // namespace vesk

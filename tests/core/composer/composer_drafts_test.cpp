// The note's drafts on their own, on a clock the test moves: what is worth a draft, how long one is
// kept, and which tab's start field the start text belongs to.
#include "core/composer/composer_drafts.h"

#include <gtest/gtest.h>

#include "core/browser/window_fixture.h"

namespace vesk {
namespace {

class ComposerDraftsTest : public ::testing::Test {
protected:
    Date clock = *parseISO8601("2026-03-01T09:30:00Z");
    ComposerDrafts drafts;

    // The draft is stamped with the clock when it is built, not when it is saved. A test that
    // wants a newer draft must move the clock before calling this.
    ComposerDraft draft(std::string text, std::vector<ComposerChip> chips = {},
                        ComposerDestination destination = ComposerDestination::automatic()) {
        return ComposerDraft{std::move(text), std::move(destination), std::move(chips), clock};
    }
};

TEST_F(ComposerDraftsTest, KeepsOnlyWhatIsWorthComingBackTo) {
    PointedElement element;
    element.id = "e1";
    ComposerChip offeredLink = ComposerChip::link("https://a.example/", std::nullopt);
    offeredLink.attached = false;
    struct Case {
        const char* name;
        ComposerDraft draft;
        bool kept;
    };
    const Case cases[] = {
        {"nothing", draft(""), false},
        {"white space", draft(" \n\t"), false},
        {"text", draft("fix the build"), true},
        {"a destination", draft("", {}, ComposerDestination::page()), true},
        {"the page's own chip", draft("", {ComposerChip::page("https://a.example/", "A")}), false},
        {"a link", draft("", {ComposerChip::link("https://a.example/", std::nullopt)}), true},
        {"a link taken off", draft("", {offeredLink}), false},
        {"a pointed element", draft("", {ComposerChip::element(element)}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drafts.setCurrentKey("tab");
        // An earlier draft goes in first, so the cases that expect nothing to be kept show that
        // saving an empty draft removes the old one. Without it they would pass even if save did
        // nothing.
        drafts.save(draft("earlier"));
        drafts.save(c.draft);
        EXPECT_EQ(drafts.all().contains("tab"), c.kept) << "an empty one forgets the key's earlier draft";
    }
    // This rests on the element being the last case of the table: its draft is the one still held
    // under the key. A case added after it would replace that draft and empty the set.
    EXPECT_EQ(drafts.elementIDs(clock), std::set<std::string>{"e1"});
    drafts.save(draft(""));
    EXPECT_EQ(drafts.elementIDs(clock), std::set<std::string>{}) << "the element's draft was forgotten";
}

TEST_F(ComposerDraftsTest, ADraftIsKeptForTenMinutes) {
    PointedElement element;
    element.id = "e1";
    drafts.setCurrentKey("a");
    drafts.save(draft("first", {ComposerChip::element(element)}));
    // 599 s is the last whole second inside the ten minutes. The one second added further down
    // makes exactly 600, which already counts as stale.
    clock += std::chrono::seconds(599);
    ASSERT_TRUE(drafts.current(clock));
    EXPECT_EQ(drafts.current(clock)->text, "first");
    EXPECT_EQ(drafts.elementIDs(clock), std::set<std::string>{"e1"});

    clock += std::chrono::seconds(1);
    // The element ids are asked for before current, because current removes a stale draft. In this
    // order the empty set shows that elementIDs looks at the age itself.
    EXPECT_EQ(drafts.elementIDs(clock), std::set<std::string>{}) << "a stale draft keeps no picture";
    EXPECT_FALSE(drafts.current(clock));
    EXPECT_FALSE(drafts.all().contains("a")) << "a stale draft is forgotten when asked for";

    // The current key is still "a" here. The draft saved under "b" 600 s later finds this one at
    // the limit, so a save clears stale drafts of other keys as well as its own.
    drafts.save(draft("second"));
    drafts.setCurrentKey("b");
    clock += std::chrono::seconds(600);
    drafts.save(draft("third"));
    EXPECT_EQ(drafts.all().size(), 1u) << "saving drops the stale ones";
    EXPECT_TRUE(drafts.all().contains("b"));
}

TEST_F(ComposerDraftsTest, KeysFollowTheSurfaceTheTabAndItsAddress) {
    // In the layout string a "-" makes an empty start tab and a word makes a tab with a page,
    // whose name tab() looks up.
    testing::Window window("docs -");
    EXPECT_EQ(ComposerDrafts::key(BrowserSurface::projects, window.tab("docs").get()), "projects");
    EXPECT_EQ(ComposerDrafts::key(BrowserSurface::history, nullptr), "history");
    EXPECT_EQ(ComposerDrafts::key(BrowserSurface::browse, window.tab("-").get()), ComposerDrafts::kStart);
    EXPECT_EQ(ComposerDrafts::key(BrowserSurface::browse, nullptr), ComposerDrafts::kStart);
    std::string docs = ComposerDrafts::key(BrowserSurface::browse, window.tab("docs").get());
    // The tab's id and a blank come first, so two tabs showing the same address still have
    // separate drafts.
    EXPECT_TRUE(docs.starts_with(window.tab("docs")->id() + " ")) << docs;
}

TEST_F(ComposerDraftsTest, TheStartTextStaysWithTheEmptyTabThatKeptIt) {
    testing::Window window("- - docs");
    std::string first = window.tab("-")->id();
    std::string other;
    // Both empty tabs go by the name "-", so the second one is found as the empty tab whose id is
    // not the first's.
    for (const auto& tab : window.model->tabs.get()) {
        if (tab->isEmptyStartTab() && tab->id() != first) other = tab->id();
    }
    ASSERT_FALSE(other.empty());
    drafts.keepStart("plan the release", clock);
    // The text is kept first and then tied to its tab. From here on the other empty tab is refused
    // the text for as long as the first is open in the window that is passed in; with no window to
    // look in, nothing holds it back.
    drafts.setStartTab(first);
    EXPECT_EQ(drafts.all().at(ComposerDrafts::kStart).text, "plan the release");
    EXPECT_TRUE(drafts.startHeldElsewhere(other, window.model.get()));
    EXPECT_FALSE(drafts.startHeldElsewhere(first, window.model.get())) << "its own tab takes it";
    EXPECT_FALSE(drafts.startHeldElsewhere(std::nullopt, window.model.get())) << "a field of no tab takes it";
    EXPECT_FALSE(drafts.startHeldElsewhere(other, nullptr));

    window.model->close(window.model->tab(first));
    EXPECT_FALSE(drafts.startHeldElsewhere(other, window.model.get())) << "once its tab closed, any field takes it";

    // A blank text removes the entry instead of storing blanks, so it has the same effect as
    // forgetStart below.
    drafts.keepStart("  ", clock);
    EXPECT_FALSE(drafts.all().contains(ComposerDrafts::kStart)) << "a blank start text is forgotten";
    drafts.keepStart("again", clock);
    drafts.forgetStart();
    EXPECT_FALSE(drafts.all().contains(ComposerDrafts::kStart));
}

}  // namespace
}  // namespace vesk

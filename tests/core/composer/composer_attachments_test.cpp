// The note's chips kept in step with the front page, and links and files dropped on the note.
#include "core/composer/composer_attachments.h"

#include <gtest/gtest.h>

#include "core/browser/browser_tab.h"

namespace vesk {
namespace {

using Front = ComposerAttachments::Front;

// ComposerChip::page starts out merely offered, so a case that needs an attached page wraps it
// here. The chip comes in by value, and the factory's result stays as it was.
ComposerChip attached(ComposerChip chip) {
    chip.attached = true;
    return chip;
}

// The chips' ids, "page*" for an attached one.
std::vector<std::string> shown(const std::vector<ComposerChip>& chips) {
    // The ids keep the list's order, so one comparison checks order, membership and the attached
    // mark together.
    std::vector<std::string> ids;
    for (const auto& chip : chips) ids.push_back(chip.id() + (chip.attached ? "*" : ""));
    return ids;
}

TEST(ComposerAttachments, ThePagesChipsFollowTheFrontPageAndKeepWhatTheUserAttached) {
    ComposerChip link = ComposerChip::link("https://b.example/", std::nullopt);
    ComposerChip selection = ComposerChip::selection("the export button", "https://a.example/");
    Front plain{"https://a.example/", "A", {}};
    Front failing{"https://a.example/", "A", {"TypeError: x is undefined"}};
    struct Case {
        const char* name;
        std::vector<ComposerChip> chips;
        std::optional<Front> front;
        std::vector<std::string> after;
    };
    // Links and selections carry the star without help because their factories attach them. In the
    // third case the old page chip has another address and title than the front page and still
    // yields "page*": the mark is carried over by kind, not by address. In the last case even an
    // attached selection goes, since it belongs to the page that is no longer there.
    const Case cases[] = {
        {"a page is offered first", {link}, plain, {"page", "link:https://b.example/*"}},
        {"its selection follows it", {link, selection}, plain, {"page", "selection*", "link:https://b.example/*"}},
        {"an attached page stays attached",
         {attached(ComposerChip::page("https://old.example/", "Old")), link},
         plain,
         {"page*", "link:https://b.example/*"}},
        {"console errors come last", {link}, failing, {"page", "link:https://b.example/*", "console"}},
        {"an attached console stays attached",
         {ComposerChip::page("https://a.example/", "A"), ComposerChip::console({"old"}, "https://a.example/", true)},
         failing,
         {"page", "console*"}},
        {"no errors, no console", {ComposerChip::console({"old"}, "https://a.example/", true)}, plain, {"page"}},
        {"without a page only the rest stays",
         {attached(ComposerChip::page("https://a.example/", "A")), selection, link},
         std::nullopt,
         {"link:https://b.example/*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(ComposerAttachments::refreshed(c.chips, c.front)), c.after);
    }
    // The id "page" hides the address and title, so here the whole chip is compared. Plain auto
    // copies the chip out of the temporary list; a reference would dangle after this line.
    auto page = ComposerAttachments::refreshed({}, Front{"https://a.example/new", "New", {}}).front();
    EXPECT_EQ(page, ComposerChip::page("https://a.example/new", "New")) << "the page as it is now";
}

TEST(ComposerAttachments, DroppedLinksBecomeLinkOrFileChipsOnce) {
    const std::map<std::string, std::string> titles{{"https://b.example/", "B's page"}};
    // Four addresses add two chips: b is new, the file address becomes a path, c is already in the
    // list and the second b repeats the first. The older chip keeps its place in front.
    auto chips = ComposerAttachments::withLinks(
        {ComposerChip::link("https://c.example/", std::nullopt)},
        {"https://b.example/", "file:///home/u/notes.txt", "https://c.example/", "https://b.example/"}, titles,
        "/home/u");
    EXPECT_EQ(shown(chips), (std::vector<std::string>{"link:https://c.example/*", "link:https://b.example/*",
                                                      "file:/home/u/notes.txt*"}));
    EXPECT_EQ(chips[1].label(), "B's page") << "a dragged link keeps its title";
    EXPECT_EQ(chips[2].name, "notes.txt");
}

// A note whose new list takes the old one's place: what the old list held is gone, as a freed list's is.
struct ReplacingNote : ComposerAttachments::Host {
    std::vector<ComposerChip> list;
    TabPointer page = std::make_shared<BrowserTab>(SavedTab{"tab", "https://a.example/", "A", false});
    const std::vector<ComposerChip>& chipList() const override { return list; }
    void setChipList(std::vector<ComposerChip> chips) override {
        // The old chips are overwritten before the move, so a reference still pointing into the
        // old list reads a link. An attach that looked at its kind after setting the list would
        // then miss the page chip.
        for (auto& old : list) old = ComposerChip::link("https://gone.example/", std::nullopt);
        list = std::move(chips);
    }
    TabPointer attachmentPage() const override { return page; }
};

TEST(ComposerAttachments, AttachingTheChipOfTheListItselfStillTakesBackADeclinedPage) {
    ReplacingNote note;
    note.list = {ComposerChip::page("https://a.example/", "A")};
    ComposerAttachments attachments(note);
    attachments.declinePage();
    ASSERT_TRUE(attachments.attach(note.list.front().kind)) << "the kind read from the list being replaced";
    EXPECT_EQ(shown(note.list), std::vector<std::string>{"page*"});
    // A page chip that is again unattached goes in, so the mention has something to attach. Had
    // the decline from above survived the attach, this would return false.
    note.list = {ComposerChip::page("https://a.example/", "A")};
    EXPECT_TRUE(attachments.mentionAttachesPage("what does this page say?")) << "the page chip is welcome again";
}

}  // namespace
}  // namespace vesk

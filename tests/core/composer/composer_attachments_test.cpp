// The note's chips kept in step with the front page, and links and files dropped on the note.
#include "core/composer/composer_attachments.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Front = ComposerAttachments::Front;

ComposerChip attached(ComposerChip chip) {
    chip.attached = true;
    return chip;
}

// The chips' ids, "page*" for an attached one.
std::vector<std::string> shown(const std::vector<ComposerChip>& chips) {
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
    auto page = ComposerAttachments::refreshed({}, Front{"https://a.example/new", "New", {}}).front();
    EXPECT_EQ(page, ComposerChip::page("https://a.example/new", "New")) << "the page as it is now";
}

TEST(ComposerAttachments, DroppedLinksBecomeLinkOrFileChipsOnce) {
    const std::map<std::string, std::string> titles{{"https://b.example/", "B's page"}};
    auto chips = ComposerAttachments::withLinks(
        {ComposerChip::link("https://c.example/", std::nullopt)},
        {"https://b.example/", "file:///home/u/notes.txt", "https://c.example/", "https://b.example/"}, titles,
        "/home/u");
    EXPECT_EQ(shown(chips), (std::vector<std::string>{"link:https://c.example/*", "link:https://b.example/*",
                                                      "file:/home/u/notes.txt*"}));
    EXPECT_EQ(chips[1].label(), "B's page") << "a dragged link keeps its title";
    EXPECT_EQ(chips[2].name, "notes.txt");
}

}  // namespace
}  // namespace vesk

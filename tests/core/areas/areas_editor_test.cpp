#include "core/areas/areas_editor.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Area = AreasFile::Area;
using Confirmation = AreasConfirmation;

const Date kAt = dateFromUnixSeconds(1.75e9);

// Two areas of two projects each, laid out, and one empty area the agent named.
AreasFile twoAreas() {
    AreasFile file;
    file.areas = {{"a1", "Shop", false, 0, {"/w/1", "/w/2"}},
                  {"a2", "Tools", true, 1, {"/w/3", "/w/4"}},
                  {"a3", "Empty", false, 2, {}}};
    file.nextAreaNumber = 4;
    file.positions = {{"/w/1", {"a1", 0.5, 0.5, std::nullopt}}, {"/w/3", {"a2", 0.2, 0.2, std::nullopt}}};
    file.frames = {{"a1", {0, 0, 100, 80}}};
    file.canvas = AreasFile::Frame{0, 0, 300, 200};
    return file;
}

TEST(AreasEditor, MovesAreUndoableAndRecordTheUsersChoice) {
    AreasFile file = twoAreas();
    AreasEditor editor(file, kAt);

    auto moved = editor.move("/w/1", "a2", std::nullopt, "n1");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->undoable);
    EXPECT_EQ(moved->confirm, Confirmation::Kind(Confirmation::Moved{"n1", "Tools"}));
    EXPECT_EQ(moved->next.areas[0].projectIDs, std::vector<std::string>{"/w/2"});
    EXPECT_EQ(moved->next.areas[1].projectIDs, (std::vector<std::string>{"/w/3", "/w/4", "/w/1"}));
    EXPECT_EQ(moved->next.overrides, (std::vector<AreasFile::Override>{{"/w/1", "a2", kAt, "Shop", "Tools"}}));
    EXPECT_FALSE(moved->next.positions.contains("/w/1")) << "placed anew in its new area";

    // Within its own area only a place is a change, kept without a word.
    AreasFile::Position place{"a1", 0.1, 0.9, std::nullopt};
    auto placed = editor.move("/w/1", "a1", place, "n1");
    ASSERT_TRUE(placed);
    EXPECT_FALSE(placed->confirm);
    EXPECT_TRUE(placed->next.overrides.empty());
    EXPECT_EQ(placed->next.positions.at("/w/1"), place);
    EXPECT_FALSE(editor.move("/w/1", "a1", std::nullopt, "n1"));
    EXPECT_FALSE(editor.move("/w/1", "a9", std::nullopt, "n1"));
    EXPECT_EQ(file, twoAreas()) << "the editor changes nothing itself";
}

TEST(AreasEditor, NewAreasAndMergesRedrawTheMap) {
    AreasFile file = twoAreas();
    AreasEditor editor(file, kAt);

    auto [made, id] = editor.newArea("Docs", "/w/2", "n2");
    EXPECT_EQ(id, "a4");
    EXPECT_EQ(made.confirm, Confirmation::Kind(Confirmation::Moved{"n2", "Docs"}));
    std::vector<std::string> names;
    for (const Area& area : made.next.areas) names.push_back(area.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Shop", "Tools", "Docs"})) << "the agent's empty area goes";
    EXPECT_EQ(made.next.areas[2].washIndex, 2) << "a wash no other area has";
    EXPECT_TRUE(made.next.areas[2].userNamed);
    EXPECT_TRUE(made.next.frames.empty());
    EXPECT_TRUE(made.next.positions.empty());

    auto merged = editor.merge("a1", "a2");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->confirm, Confirmation::Kind(Confirmation::Merged{"Shop", "Tools"}));
    ASSERT_EQ(merged->next.areas.size(), 2u);
    EXPECT_EQ(merged->next.areas[0].projectIDs, (std::vector<std::string>{"/w/3", "/w/4", "/w/1", "/w/2"}));
    EXPECT_EQ(merged->next.overrides.size(), 2u);
    EXPECT_FALSE(merged->next.canvas);
    EXPECT_FALSE(editor.merge("a1", "a1"));
    EXPECT_FALSE(editor.merge("a1", "a9"));
}

TEST(AreasEditor, RenamesKeepAShortCleanName) {
    AreasFile file = twoAreas();
    AreasEditor editor(file, kAt);
    struct Case {
        std::string typed;
        std::optional<std::string> kept;
    };
    std::vector<Case> cases{
        {"  Web \n  shop  ", "Web shop"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {"   ", std::nullopt},
        {"Shop", std::nullopt},
    };
    for (const auto& c : cases) {
        auto renamed = editor.rename("a1", c.typed);
        ASSERT_EQ(renamed.has_value(), c.kept.has_value()) << c.typed;
        if (!renamed) continue;
        EXPECT_EQ(renamed->next.areas[0].name, *c.kept);
        EXPECT_TRUE(renamed->next.areas[0].userNamed);
        EXPECT_EQ(renamed->next.renames, (std::vector<AreasFile::Rename>{{"a1", "Shop", *c.kept, kAt}}));
        EXPECT_EQ(renamed->confirm, Confirmation::Kind(Confirmation::Renamed{*c.kept}));
    }
}

TEST(AreasEditor, ColoursHidingTidyingAndLayoutReplaceTheFileQuietly) {
    AreasFile file = twoAreas();
    file.hidden = {"/w/4"};
    AreasEditor editor(file, kAt);
    std::vector<std::optional<AreasChange>> quiet{editor.setColor(SealPigment::madder, "/w/1"), editor.hide("/w/4"),
                                                  editor.tidy("a1"),
                                                  editor.storeLayout(std::nullopt, std::nullopt, {})};
    for (const auto& change : quiet) {
        ASSERT_TRUE(change);
        EXPECT_FALSE(change->undoable);
        EXPECT_FALSE(change->confirm);
    }
    EXPECT_EQ(quiet[0]->next.colors.at("/w/1"), pigmentName(SealPigment::madder));
    EXPECT_TRUE(editor.setColor(std::nullopt, "/w/1").next.colors.empty());
    EXPECT_EQ(quiet[1]->next.hidden, std::vector<std::string>{"/w/4"});
    EXPECT_FALSE(quiet[2]->next.positions.contains("/w/1"));
    EXPECT_TRUE(quiet[2]->next.positions.contains("/w/3"));
    EXPECT_EQ(quiet[3]->next, file);
    EXPECT_FALSE(editor.tidy("a9"));
}

}  // namespace
}  // namespace vesk

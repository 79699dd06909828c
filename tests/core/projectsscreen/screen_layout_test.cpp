/*
 * Checks the screen's measurements and wording as plain functions of their inputs, without
 * building a window. Input structs are filled by field name, so each row shows just what differs
 * from the defaults. The cases sit mostly on boundaries and on combinations where one condition
 * must win over another, such as a notice over the no-match row.
 */
#include <gtest/gtest.h>

#include "core/projectsscreen/screen_layout.h"
#include "core/projectsscreen/screen_text.h"

namespace vesk::projects_screen {
namespace {

using Activity = ProjectAreasModel::Activity;

TEST(ProjectsScreenLayout, HeaderHeightFollowsTheTextScale) {
    struct Case { double factor; double height; };
    // Heights don't scale in proportion: 84 times 1.1 would be 92.4, but 89.5 is expected, so part
    // of the header stays fixed.
    for (auto [factor, height] : {Case{1, 84}, Case{0.9, 78.5}, Case{1.1, 89.5}, Case{1.2, 95.5}, Case{1.3, 100.5}}) {
        EXPECT_DOUBLE_EQ(headerHeight(factor), height) << factor;
    }
    EXPECT_DOUBLE_EQ(scaled(13, 1), 13);
    // 12.5 times 1.1 is 13.75 and comes out as 14, since scaled sizes are rounded.
    EXPECT_DOUBLE_EQ(scaled(12.5, 1.1), 14);
}

// From a base of 232, a notice adds 60 and the no-match row adds 44. With both set the notice's
// 292 stands, not a sum of 336. List mode ignores both. A composer of 90 changes nothing, while
// one of 160 moves the content down to 263.
TEST(ProjectsScreenLayout, ContentStartsBelowTheBandAndTheNoticeOrNoMatchRow) {
    struct Case { ContentInputs inputs; double top; };
    Case cases[] = {
        {{}, 232},
        {{.noticeShown = true}, 292},
        {{.noMatches = true}, 276},
        {{.noticeShown = true, .noMatches = true}, 292},
        {{.listMode = true, .noticeShown = true, .noMatches = true}, 232},
        {{.composerHeight = 160}, 263},
        {{.composerHeight = 90}, 232},
    };
    for (const auto& [inputs, top] : cases) EXPECT_DOUBLE_EQ(contentTop(inputs), top);
    // A space of 50 less 56 would be negative, so it is cut to zero before it serves as a size.
    EXPECT_DOUBLE_EQ(nonNegative(50 - 56), 0);
}

TEST(ProjectsScreenLayout, TitleClearsWindowControlsOnlyUnderThem) {
    EXPECT_DOUBLE_EQ(titleInset(0, 0, false), 96);
    EXPECT_DOUBLE_EQ(titleInset(0, 0, true), 28);
    EXPECT_DOUBLE_EQ(titleInset(120, 0, false), 28);
    // The room of 96 shrinks by the horizontal offset, 96 - 20 = 76, and never falls below 28. At
    // an offset of 120 the difference is negative, so the plain margin of 28 applies.
    EXPECT_DOUBLE_EQ(titleInset(20, 10, false), 76);
    EXPECT_DOUBLE_EQ(titleInset(0, 0, false, 70), 70) << "the window layout's room for leading controls";
    EXPECT_DOUBLE_EQ(titleInset(0, 0, false, 0), 28) << "controls on the other side";
}

// Before areas exist, arranging comes ahead of blocked folders; once they exist, the arranging
// notice disappears and blocked folders show instead. Arranging needs six projects, as five give
// no notice. A failed first run over three projects stays quiet, but a failed manual run over the
// same three is reported.
TEST(ProjectsScreenLayout, NoticeKindByItsOrder) {
    ProjectAreasModel::Failure signIn{"Sign in", ProjectAreasModel::Reason::first, true};
    ProjectAreasModel::Failure failed{"Failed", ProjectAreasModel::Reason::first, false};
    ProjectAreasModel::Failure failedManual{"Failed", ProjectAreasModel::Reason::manual, false};
    auto arranging = Activity::arranging(6, ProjectAreasModel::Reason::first);
    struct Case { NoticeInputs inputs; std::optional<NoticeKind> kind; };
    Case cases[] = {
        {{.mapProjects = 5, .activity = arranging}, std::nullopt},
        {{.mapProjects = 6, .activity = arranging}, NoticeKind{NoticeKind::Kind::arranging, 6}},
        {{.mapProjects = 6, .activity = arranging, .blockedProjects = 2}, NoticeKind{NoticeKind::Kind::arranging, 6}},
        {{.mapProjects = 6, .failure = signIn}, NoticeKind{NoticeKind::Kind::signIn, 0}},
        {{.mapProjects = 6, .failure = failed}, NoticeKind{NoticeKind::Kind::failed, 0}},
        {{.mapProjects = 3, .failure = failed}, std::nullopt},
        {{.mapProjects = 3, .failure = failedManual}, NoticeKind{NoticeKind::Kind::failed, 0}},
        {{.hasAreas = true, .mapProjects = 9, .activity = arranging, .blockedProjects = 2},
         NoticeKind{NoticeKind::Kind::blocked, 2}},
        {{.hasAreas = true, .mapProjects = 9}, std::nullopt},
    };
    for (const auto& [inputs, kind] : cases) EXPECT_EQ(noticeKind(inputs), kind);
}

TEST(ProjectsScreenLayout, HeaderControlsByWidthAndZoomPercent) {
    // The limits belong to the narrower layout: 640 still has no find field and 860 still has the
    // small one. Mode titles appear at the same 861 where the field widens.
    EXPECT_EQ(findFieldWidth(640), std::nullopt);
    EXPECT_EQ(findFieldWidth(641), 150);
    EXPECT_EQ(findFieldWidth(860), 150);
    EXPECT_EQ(findFieldWidth(861), 212);
    EXPECT_FALSE(showsModeTitles(860));
    EXPECT_TRUE(showsModeTitles(861));
    // 85.5 percent rounds up to 86 rather than being cut to 85.
    EXPECT_EQ(zoomPercent(0.855), "86%");
    EXPECT_EQ(zoomPercent(0.5), "50%");
    EXPECT_EQ(zoomPercent(2.0), "200%");
    EXPECT_EQ(zoomPercent(0.75), "75%");
}

TEST(ProjectsScreenText, NoticesAndEmptyStates) {
    EXPECT_EQ(blockedText(1), "Vesk can\u2019t open one project folder. Check its permissions.");
    EXPECT_EQ(blockedText(2), "Vesk can\u2019t open 2 project folders. Check their permissions.");
    EXPECT_EQ(blockedText(0), "Vesk can\u2019t open 0 project folders. Check their permissions.");
    EXPECT_EQ(noMatchText("zz"), "No project matches \u201czz\u201d.");
    EXPECT_EQ(noMatchText(" \tzz  "), "No project matches \u201czz\u201d.");
    // Trimming takes spaces and tabs from the ends but leaves line breaks, so the newline reaches
    // the message.
    EXPECT_EQ(noMatchText("\nzz"), "No project matches \u201c\nzz\u201d.") << "line breaks stay";
    EXPECT_EQ(arrangingText(6), "Arranging 6 projects into areas\u2026");
    EXPECT_EQ(arrangingText(1), "Arranging 1 projects into areas\u2026");

    // Bar widths start at 56 and step by 17, wrapping by 60 to stay in range: after 107 comes 124
    // - 60 = 64. The second row starts 29 further on, at 85, so the rows don't line up. The loops
    // also check the bar counts, five and six.
    std::vector<double> first, second;
    for (int c = 0; c < skeletonBars(0); ++c) first.push_back(skeletonBarWidth(0, c));
    for (int c = 0; c < skeletonBars(1); ++c) second.push_back(skeletonBarWidth(1, c));
    EXPECT_EQ(first, (std::vector<double>{56, 73, 90, 107, 64}));
    EXPECT_EQ(second, (std::vector<double>{85, 102, 59, 76, 93, 110}));
}

// With no projects the at-work count is dropped, even when it is 2. Otherwise at-work and waiting
// parts are appended only when they aren't zero. The area count covers areas that hold projects,
// so it can be zero while areas exist.
TEST(ProjectsScreenText, Subtitle) {
    struct Case { SubtitleInputs inputs; std::string text; };
    Case cases[] = {
        {{.projects = 0, .refreshing = true, .atWork = 2}, "Finding your projects\u2026"},
        {{.projects = 0, .atWork = 2}, "No projects yet"},
        {{.projects = 9, .hasAreas = true, .areasHoldingProjects = 3, .atWork = 1}, "9 projects in 3 areas \u00b7 1 at work"},
        {{.projects = 1, .hasAreas = true, .areasHoldingProjects = 1}, "1 project in 1 area"},
        {{.projects = 2, .hasAreas = true, .areasHoldingProjects = 0}, "2 projects in 0 areas"},
        {{.projects = 3}, "3 projects from Claude Code and Codex"},
        {{.projects = 12, .hasAreas = true, .areasHoldingProjects = 4, .atWork = 2, .waiting = 1},
         "12 projects in 4 areas \u00b7 2 at work \u00b7 1 waiting for you"},
    };
    for (const auto& [inputs, text] : cases) EXPECT_EQ(subtitle(inputs), text);
}

TEST(ProjectsScreenText, MatchCountConfirmationsAndAnnouncements) {
    // No value means there is no count to show, which differs from a search that found zero.
    EXPECT_EQ(matchCountText(std::nullopt), std::nullopt);
    EXPECT_EQ(matchCountText(0), "No matches");
    EXPECT_EQ(matchCountText(1), "1 match");
    EXPECT_EQ(matchCountText(4), "4 matches");

    using C = ProjectAreasModel::Confirmation;
    EXPECT_EQ(confirmationText(C::Arranged{9, 3}), "Arranged 9 projects into 3 areas");
    EXPECT_EQ(confirmationText(C::Moved{"api", "Tools"}), "Moved api to Tools");
    EXPECT_EQ(confirmationText(C::Renamed{"Web"}), "Renamed to Web");
    EXPECT_EQ(confirmationText(C::Merged{"A", "B"}), "Merged A into B");
    EXPECT_EQ(confirmationText(C::Restored{4}), "Restored the previous arrangement of 4 areas");
    // The undo hint depends on the confirmation's last field. The shortcut text is passed in, so
    // the wording holds no key name of its own.
    EXPECT_EQ(confirmationAnnouncement(C{"1", C::Moved{"api", "Tools"}, true}, "Ctrl+Z"), "Moved api to Tools. Undo with Ctrl+Z");
    EXPECT_EQ(confirmationAnnouncement(C{"1", C::Renamed{"Web"}, false}, "Ctrl+Z"), "Renamed to Web");

    EXPECT_EQ(routeAnnouncement("shop", {"api", "docs"}), "Best match: shop. Alternatives: api, docs.");
    EXPECT_EQ(routeAnnouncement("shop", {}), "Best match: shop.");
    EXPECT_EQ(areaAnnouncement("Tools", 1), "Tools, area, 1 project");
    EXPECT_EQ(areaAnnouncement("Tools", 3), "Tools, area, 3 projects");
}

}  // namespace
}  // namespace vesk::projects_screen

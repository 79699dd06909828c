/*
 * Checks the status line that watches the areas model, decides what to display and offers undo
 * through the shared screen state. Tests change the model's observable fields or commit an
 * arrangement, then read line.status(), the spoken texts and screen.statusUndo. Setting a field
 * directly creates no confirmation, while commit() does. Each line must be built before the commit
 * it is meant to announce.
 */
#include <gtest/gtest.h>

#include "core/projectsscreen/status_line.h"
#include "core/toasts/announcement.h"
#include "support/testing.h"
#include "../routing/fake_client.h"

namespace vesk {
namespace {

using Model = ProjectAreasModel;
using Status = ProjectsStatusLine::Status;
using testing::TempFolder;

// Member order matters: the model is built from client and root, so both are declared before it
// and destroyed after it.
struct StatusLineTest : ::testing::Test {
    TempFolder root;
    testing::FakeClient client;
    Model areas{client, root / "areas", [] { return Model::Readiness::ready; }};
    ProjectsScreenState screen;
    std::vector<std::string> spoken;

    StatusLineTest() {
        // The speaker is global and captures this fixture, so the destructor must clear it;
        // otherwise a later announcement would write into a destroyed vector.
        announcement::setSpeaker([this](const std::string& text, int) { spoken.push_back(text); });
    }
    ~StatusLineTest() override { announcement::setSpeaker({}); }

    // Works on a copy of the current file and returns it, so the model stays unchanged until the
    // caller sets or commits the result.
    AreasFile withArea(const std::string& id, std::vector<std::string> projects = {}) {
        AreasFile file = areas.file.get();
        file.areas.push_back({.id = id, .name = id, .projectIDs = std::move(projects)});
        return file;
    }
    void commitMove(const std::string& project, const std::string& area) {
        areas.commit(withArea(area, {project}), Model::Confirmation::Moved{project, area});
    }
};

TEST_F(StatusLineTest, StatusByTheFirstRuleThatHolds) {
    ProjectsStatusLine line(areas, screen, "Ctrl+Z");
    Model::Failure failure{"It broke.", Model::Reason::manual, false};
    // Failure and activity are both set from the start, so each later step removes one condition
    // and reveals the rule below it. The order found is pending, failure, then arranging, and
    // having no areas silences the last two.
    areas.failure.set(failure);
    areas.activity.set(Model::Activity::arranging(40, Model::Reason::first));
    EXPECT_EQ(line.status(), std::nullopt) << "without areas the notice, not the line, tells";
    areas.file.set(withArea("a1"));
    EXPECT_EQ(line.status(), (Status{Status::Kind::failure, std::nullopt, 0, "It broke.", false}));
    areas.failure.set(std::nullopt);
    EXPECT_EQ(line.status(), (Status{Status::Kind::arranging, std::nullopt, 40, "", false}));
    areas.activity.set(Model::Activity::arranging(3, Model::Reason::automatic));
    EXPECT_EQ(line.status(), std::nullopt) << "automatic reruns show no capsule";
    areas.failure.set(failure);
    areas.pending.set(areas.file.get());
    EXPECT_EQ(line.status()->kind, Status::Kind::ready) << "a pending arrangement wins over a failure";
}

TEST_F(StatusLineTest, ConfirmationIsAnnouncedShownAndHiddenAfterItsTime) {
    ProjectsStatusLine line(areas, screen, "Ctrl+Z");
    // Shortened before the commit, because the display time starts running when the confirmation
    // arrives.
    line.showFor = std::chrono::milliseconds(150);
    commitMove("/p/api", "Tools");
    ASSERT_TRUE(line.status());
    EXPECT_EQ(line.status()->kind, Status::Kind::confirmation);
    EXPECT_EQ(spoken, std::vector<std::string>{"Moved /p/api to Tools. Undo with Ctrl+Z"});

    line.setHovering(true);
    // 400 ms is well past the 150 ms display time, so a line still shown here is held by the hover
    // alone. Waiting inside runUntil lets pending timers run meanwhile.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    testing::runUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(line.status()) << "hovered, it stays past its time";
    line.setHovering(false);
    EXPECT_TRUE(line.status());
    ASSERT_TRUE(testing::runUntil([&] { return !line.status(); })) << "gone once the pointer left and the time ran out";
    EXPECT_TRUE(areas.confirmation.get()) << "the model keeps it; the line only hides it";
}

TEST_F(StatusLineTest, UndoOnlyWhileTheConfirmationIsOnDisplay) {
    // One area exists beforehand, so the counts tell the outcomes apart: the first commit makes
    // two, the second three, and undoing the second returns to two.
    areas.file.set(withArea("a0"));
    {
        ProjectsStatusLine line(areas, screen, "Ctrl+Z");
        line.showFor = std::chrono::milliseconds(100);
        commitMove("/p/api", "Tools");
        ASSERT_TRUE(screen.statusUndo);
        ASSERT_TRUE(testing::runUntil([&] { return !line.status(); }));
        // The refused undo must also leave the file alone, which the unchanged count of two
        // confirms.
        EXPECT_FALSE(screen.statusUndo()) << "hidden: Ctrl+Z undoes nothing unseen";
        EXPECT_EQ(areas.file.get().areas.size(), 2u);

        commitMove("/p/web", "Web");
        EXPECT_EQ(spoken.size(), 2u) << "a second confirmation is announced";
        EXPECT_TRUE(screen.statusUndo()) << "shown: Ctrl+Z undoes it";
        EXPECT_EQ(areas.file.get().areas.size(), 2u);
        EXPECT_FALSE(line.status());

        areas.commit(withArea("x"), Model::Confirmation::Renamed{"x"});
        // Keeps the id and changes just the undo flag, so the refusal can't come from the
        // confirmation being a different one.
        areas.confirmation.set(Model::Confirmation{areas.confirmation.get()->id, Model::Confirmation::Renamed{"x"}, false});
        EXPECT_FALSE(screen.statusUndo()) << "a confirmation that cannot be undone";
    }
    // The line was destroyed at the end of the block, yet the handler is still called. It must
    // remain callable and answer false without reaching the destroyed object.
    areas.commit(withArea("y"), Model::Confirmation::Renamed{"y"});
    EXPECT_FALSE(screen.statusUndo()) << "no line, no undo";
}

// Two shows need two hides, so one hide leaves the screen visible. Observers hear only the changes
// from 0 to 1 and from 1 to 0, two in all. The extra hide at the end must not take the count below
// zero, or the next show would not reach one.
TEST(ProjectsScreenState, VisibilityIsCountedAndPublishedAtTheEnds) {
    ProjectsScreenState screen;
    int published = 0;
    screen.isVisible.observe([&] { ++published; });
    screen.setVisible(true);
    screen.setVisible(true);
    screen.setVisible(false);
    EXPECT_TRUE(screen.isVisible.get());
    EXPECT_EQ(published, 1);
    screen.setVisible(false);
    screen.setVisible(false);
    EXPECT_FALSE(screen.isVisible.get());
    EXPECT_EQ(screen.visibleCount, 0);
    EXPECT_EQ(published, 2);
}

}  // namespace
}  // namespace vesk

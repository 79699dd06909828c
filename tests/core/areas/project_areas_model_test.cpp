/*
 * Drives the areas model through a fake client whose answers the tests supply by hand, so a run
 * can be examined before and after its reply. Readiness and clock are read through callbacks,
 * which lets a test change them between calls. Many tests bring the model into a known
 * arrangement, then edit, arrange or answer, and compare the file, activity, failure and
 * confirmation. Loading, delayed saving and placement happen later, so tests wait with runUntil or
 * spin. The rerun rule and the merge are static and work on plain values.
 */
#include <gtest/gtest.h>

#include "core/areas/project_areas_model.h"
#include "core/files/private_files.h"
#include "support/testing.h"
#include "../routing/fake_client.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Model = ProjectAreasModel;
using testing::FakeClient;
using testing::TempFolder;

Date at(double unix) { return dateFromUnixSeconds(unix); }
constexpr double kStart = 1.75e9;

// Each higher number is one second older, so number order is also most-recent-first order. Key p1
// in an answer therefore stands for /w/1 when projects 1 to n are shown.
AgentProject project(int number) {
    AgentProject made;
    made.path = "/w/" + std::to_string(number);
    made.name = "n" + std::to_string(number);
    made.modifiedAt = at(kStart - number);
    return made;
}

std::string answer(const std::vector<std::pair<std::string, std::vector<int>>>& areas) {
    Json list = Json::array();
    for (const auto& [name, keys] : areas) {
        Json ids = Json::array();
        for (int key : keys) ids.push_back("p" + std::to_string(key));
        list.push_back({{"name", name}, {"reuses", nullptr}, {"projectIDs", ids}});
    }
    return Json{{"areas", list}}.dump();
}

// Members are initialised in this order, and make() hands the client and the callbacks to the
// model, so model must stay last. It is then also destroyed first, while the client, the clock and
// the library still exist.
struct ProjectAreasModelTest : ::testing::Test {
    TempFolder root;
    ProjectLibrary library{root / "support" / "projects.json", root / "home", {}, 2, std::nullopt};
    FakeClient client;
    Model::Readiness readiness = Model::Readiness::ready;
    Date clock = at(kStart);
    std::unique_ptr<Model> model = make();

    std::unique_ptr<Model> make() {
        auto made = std::make_unique<Model>(client, root / "areas", [this] { return readiness; },
                                            [this] { return clock; });
        made->home = "/home/x";
        made->assignmentDelay = std::chrono::milliseconds(40);
        return made;
    }
    fs::path areasFile() const { return root / "areas" / "areas.json"; }

    void show(int count) {
        std::vector<AgentProject> list;
        std::set<std::string> ids;
        for (int i = 1; i <= count; ++i) {
            list.push_back(project(i));
            ids.insert(list.back().path);
        }
        // The ids go in before the list, so anything that reacts to the new list already finds its
        // projects available.
        library.availableProjectIDs.set(ids);
        library.projects.set(list);
    }
    // Loading finishes some time after attach returns, so this waits for isLoaded. With six
    // projects and a ready agent, the first automatic run has been started by then.
    void attach() {
        model->attach(library);
        ASSERT_TRUE(testing::runUntil([&] { return model->isLoaded.get(); }));
    }
    // A loaded model over `count` projects arranged into two areas by a manual run.
    void arranged(int count) {
        show(count);
        // A checking agent holds back the automatic first run that attach could start, so the
        // manual run is the call to answer. For count 4 the result is a1 "Odd" with /w/1 and /w/3,
        // and a2 "Even" with /w/2 and /w/4.
        readiness = Model::Readiness::checking;
        attach();
        readiness = Model::Readiness::ready;
        model->arrange(Model::Reason::manual);
        std::vector<int> first, second;
        for (int i = 1; i <= count; ++i) (i % 2 ? first : second).push_back(i);
        client.answer(client.calls.size() - 1, answer({{"Odd", first}, {"Even", second}}));
    }
};

// Meets one condition at a time: the project count reaches six, then the agent becomes ready, and
// only then does indexDidUpdate make a call. Undo afterwards does more than empty the areas: it
// marks the first run as declined, or the next index update would ask again.
TEST_F(ProjectAreasModelTest, FirstArrangementWaitsForSixProjectsAndAReadyAgent) {
    show(5);
    attach();
    EXPECT_TRUE(client.calls.empty()) << "five projects start nothing";
    readiness = Model::Readiness::checking;
    show(6);
    model->indexDidUpdate();
    EXPECT_TRUE(client.calls.empty()) << "an agent still being checked starts nothing";
    readiness = Model::Readiness::ready;
    model->indexDidUpdate();
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0]->operation, IntelligenceOperation::projectAreas);
    EXPECT_EQ(client.calls[0]->schema, ProjectAreas::kArrangementSchema);
    EXPECT_EQ(model->activity.get(), Model::Activity::arranging(6, Model::Reason::first));

    client.answer(0, "```json\n" + answer({{"Odd", {1, 3, 5}}, {"Even", {2, 4, 6}}}) + "\n```");
    const auto& file = model->file.get();
    ASSERT_EQ(file.areas.size(), 2u);
    EXPECT_EQ(file.areas[0], (AreasFile::Area{"a1", "Odd", false, 0, {"/w/1", "/w/3", "/w/5"}}));
    EXPECT_EQ(file.areas[1].washIndex, 1);
    EXPECT_EQ(file.nextAreaNumber, 3);
    EXPECT_EQ(file.fingerprints.size(), 6u);
    EXPECT_EQ(file.indexSignature, AreasFile::signature(file.fingerprints));
    EXPECT_EQ(file.lastRunAt, at(kStart));
    EXPECT_EQ(model->activity.get(), Model::Activity::idle());
    ASSERT_TRUE(model->confirmation.get());
    EXPECT_EQ(model->confirmation.get()->kind, Model::Confirmation::Kind(Model::Confirmation::Arranged{6, 2}));

    EXPECT_TRUE(model->undo());
    EXPECT_TRUE(model->file.get().areas.empty());
    EXPECT_TRUE(model->firstRunDeclined());
    model->indexDidUpdate();
    EXPECT_EQ(client.calls.size(), 1u) << "an undone first arrangement does not start again by itself";
}

TEST_F(ProjectAreasModelTest, FailureBacksOffAutomaticRunsButNotManualOnes) {
    show(6);
    attach();
    client.fail(0, std::make_exception_ptr(AgentRuntimeError("tool crashed")));
    ASSERT_TRUE(model->failure.get());
    EXPECT_EQ(*model->failure.get(), (Model::Failure{"Couldn\u2019t arrange projects just now.", Model::Reason::first, false}));
    // The failure happened at kStart and holds back automatic runs for 600 seconds: 599 is still
    // too early, 600 is enough.
    clock = at(kStart + 599);
    model->indexDidUpdate();
    EXPECT_EQ(client.calls.size(), 1u);
    clock = at(kStart + 600);
    model->indexDidUpdate();
    EXPECT_EQ(client.calls.size(), 2u);
    client.answer(1, "no json at all");
    EXPECT_EQ(model->failure.get()->message, Model::kCouldNotArrange);
    // The second failure was at kStart + 600, so ten seconds later the back-off still applies.
    // retry goes past it and clears the old failure when it starts.
    clock = at(kStart + 610);
    model->retry();
    EXPECT_EQ(client.calls.size(), 3u) << "a retry runs within the back-off";
    EXPECT_FALSE(model->failure.get());
}

TEST_F(ProjectAreasModelTest, AnAnswerOfUnknownProjectsChangesNothingAndSaysSo) {
    show(3);
    attach();
    model->arrange(Model::Reason::manual);
    ASSERT_EQ(client.calls.size(), 1u);
    // The folders instead of the keys the prompt gave.
    client.answer(0, R"({"areas":[{"name":"A","projectIDs":["/w/1","/w/3"]},{"name":"B","projectIDs":["/w/2"]}]})");
    EXPECT_TRUE(model->file.get().areas.empty());
    EXPECT_FALSE(model->confirmation.get());
    ASSERT_TRUE(model->failure.get());
    EXPECT_EQ(*model->failure.get(), (Model::Failure{Model::kUnknownProjects, Model::Reason::manual, false}));
    EXPECT_EQ(model->activity.get(), Model::Activity::idle());
}

// The project count comes before the agent: with one project, an unavailable agent is not even
// reported. With two, the failure carries true in its last field, unlike that of a run that
// failed. An agent still being checked blocks automatic runs but not manual ones.
TEST_F(ProjectAreasModelTest, NoAgentGivesTheSignInSentenceAndFewProjectsNothing) {
    show(1);
    readiness = Model::Readiness::unavailable;
    attach();
    model->arrange(Model::Reason::manual);
    EXPECT_FALSE(model->failure.get()) << "one project: no run and no failure";
    show(2);
    model->arrange(Model::Reason::manual);
    ASSERT_TRUE(model->failure.get());
    EXPECT_EQ(*model->failure.get(), (Model::Failure{Model::kSignIn, Model::Reason::manual, true}));
    EXPECT_TRUE(client.calls.empty());
    readiness = Model::Readiness::checking;
    model->arrange(Model::Reason::manual);
    EXPECT_EQ(client.calls.size(), 1u) << "a tool still being checked is asked";
}

// Call 0 belongs to arranged, so the two new runs are calls 1 and 2. Starting the second cancels
// the first, yet its answer may still arrive; it must neither touch the file nor end the activity
// of call 2.
TEST_F(ProjectAreasModelTest, SecondArrangeDropsTheFirstLateAnswer) {
    arranged(4);
    model->arrange(Model::Reason::manual);
    model->arrange(Model::Reason::manual);
    ASSERT_EQ(client.calls.size(), 3u);
    EXPECT_TRUE(client.calls[1]->cancelled);
    client.answer(1, answer({{"Late", {1, 2}}, {"Answer", {3, 4}}}));
    EXPECT_EQ(model->file.get().areas[0].name, "Odd");
    EXPECT_EQ(model->activity.get().kind, Model::Activity::Kind::arranging);
    client.answer(2, answer({{"New", {1, 2}}, {"Names", {3, 4}}}));
    EXPECT_EQ(model->file.get().areas[0].name, "New");
    EXPECT_EQ(model->file.get().previous.size(), 1u);
    EXPECT_EQ(model->file.get().previous[0].areas[0].name, "Odd");
}

TEST_F(ProjectAreasModelTest, LeftOutProjectsGoThroughOnePlacementCall) {
    show(5);
    attach();
    model->arrange(Model::Reason::manual);
    // Projects 3, 4 and 5 are left out, and the placement call numbers them afresh: p1 is /w/3, p2
    // is /w/4, p3 is /w/5. Its answer puts p1 into "games", matched without regard to case, names
    // an unknown area for p2 and omits p3. So /w/4 and /w/5 are left to the scheduled placement.
    client.answer(0, answer({{"Games", {1}}, {"Tools", {2}}}));
    ASSERT_EQ(client.calls.size(), 2u);
    EXPECT_EQ(client.calls[1]->schema, ProjectAreas::kPlacementSchema);
    EXPECT_NE(client.calls[1]->prompt.find("NEW PROJECTS (3):"), std::string::npos);
    client.answer(1, R"({"assignments":[{"project":"p1","area":"games"},{"project":"p2","area":"Nowhere"}]})");
    const auto& areas = model->file.get().areas;
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].projectIDs, (std::vector<std::string>{"/w/1", "/w/3"}));
    EXPECT_EQ(areas[1].projectIDs, (std::vector<std::string>{"/w/2"}));
    EXPECT_TRUE(model->isAssignmentScheduled()) << "the unplaced ones wait for the placement of new projects";
}

TEST_F(ProjectAreasModelTest, NewProjectsArePlacedAfterTheDelaySilently) {
    arranged(4);
    ASSERT_EQ(model->file.get().areas.size(), 2u);
    std::size_t before = client.calls.size();
    AgentProject fresh = project(9);
    library.availableProjectIDs.update([&](auto& ids) { ids.insert(fresh.path); });
    library.projects.update([&](auto& list) { list.insert(list.begin(), fresh); });
    // 150 ms is well past the 40 ms placement delay, so the missing call shows that a settle time
    // comes before it.
    testing::spin(150);
    EXPECT_EQ(client.calls.size(), before) << "nothing before the settle time and the placement delay";
    ASSERT_TRUE(testing::runUntil([&] { return client.calls.size() > before; }));
    EXPECT_EQ(model->activity.get(), Model::Activity::assigning(1));
    auto confirmation = model->confirmation.get();
    // The new project is alone in its prompt and is therefore p1, whatever its own number.
    client.answer(before, R"({"assignments":[{"project":"p1","area":"Even"}]})");
    const auto& file = model->file.get();
    EXPECT_EQ(file.areas[1].projectIDs.back(), "/w/9");
    EXPECT_EQ(file.fingerprints.at("/w/9"), ProjectAreas::fingerprint(fresh, "/home/x"));
    EXPECT_EQ(model->confirmation.get(), confirmation) << "silent";
    EXPECT_EQ(model->activity.get(), Model::Activity::idle());
    EXPECT_FALSE(model->isAssignmentScheduled());
}

TEST_F(ProjectAreasModelTest, ArrangingDuringTheWaitCancelsThePlacement) {
    arranged(4);
    // The fifth project gives the placement something to do. The arrangement covers it as well, so
    // the waiting placement is dropped and must not add a second call.
    show(5);
    model->scheduleAssignment();
    EXPECT_TRUE(model->isAssignmentScheduled());
    std::size_t before = client.calls.size();
    model->arrange(Model::Reason::manual);
    EXPECT_FALSE(model->isAssignmentScheduled());
    testing::spin(120);
    EXPECT_EQ(client.calls.size(), before + 1) << "only the arrangement was asked";
}

TEST_F(ProjectAreasModelTest, EditsWriteOnceAfterTheDelayWithTheLastState) {
    arranged(4);
    model->flush();
    // Removing the file makes its return proof of a later save.
    fs::remove(areasFile());
    model->rename("a1", "  First \n name ");
    model->rename("a1", "Second");
    model->setColor(SealPigment::madder, "/w/1");
    EXPECT_FALSE(fs::exists(areasFile()));
    ASSERT_TRUE(testing::runUntil([&] { return fs::exists(areasFile()); }));
    EXPECT_EQ(testing::readFile(areasFile()), *model->file.get().encoded());
    EXPECT_EQ(testing::mode(areasFile()), 0600u);

    model->hide("/w/2");
    model->flush();
    EXPECT_EQ(testing::readFile(areasFile()), *model->file.get().encoded()) << "flush writes at once";
    auto reread = AreasFile::decode(testing::readFile(areasFile()));
    EXPECT_EQ(*reread, model->file.get());
}

TEST_F(ProjectAreasModelTest, DamagedFilesAreKeptAsideAndReplacedByAFreshOne) {
    // The first and third have the wrong structure, the second a date with a fraction. The last is
    // an empty object behind spaces, exactly kMaxBytes + 1 bytes long, so its size alone gets it
    // refused.
    const std::string damaged[] = {
        R"({"areas":5})",
        R"({"areas":[{"id":"a1"}],"generatedAt":"2025-03-04T18:22:05.120Z"})",
        R"({"areas":[{"name":"No id"}]})",
        std::string(AreasFile::kMaxBytes + 1 - 2, ' ') + "{}",
    };
    for (const auto& bytes : damaged) {
        TempFolder folder;
        testing::writeFile(folder / "areas.json", bytes, fs::perms(0600));
        ProjectAreasModel fresh(client, folder.path(), [] { return Model::Readiness::ready; });
        fresh.attach(library);
        ASSERT_TRUE(testing::runUntil([&] { return fresh.isLoaded.get(); }));
        EXPECT_TRUE(fresh.file.get().areas.empty());
        // Compared as a bool, because a failing ASSERT_EQ would print both strings, which are
        // longer than kMaxBytes in the last case.
        ASSERT_TRUE(testing::readFile(folder / "areas.json.damaged") == bytes) << "kept byte for byte";
        ASSERT_TRUE(fresh.storageError.get());
        EXPECT_NE(fresh.storageError.get()->find("\"areas.json.damaged\""), std::string::npos);
        fresh.setColor(SealPigment::cerulean, "/w/1");
        fresh.flush();
        EXPECT_EQ(testing::readFile(folder / "areas.json"), *fresh.file.get().encoded());
        EXPECT_TRUE(testing::readFile(folder / "areas.json.damaged") == bytes);
    }
}

TEST_F(ProjectAreasModelTest, StoredFileIsReadAtAttach) {
    AreasFile stored;
    stored.areas = {{"a4", "Kept", true, 2, {"/w/1"}}};
    stored.lastRunAt = at(kStart);
    testing::writeFile(areasFile(), *stored.encoded());
    show(3);
    attach();
    EXPECT_EQ(model->file.get().areas, stored.areas);
    EXPECT_FALSE(model->storageError.get());
}

TEST_F(ProjectAreasModelTest, RepeatedAreasKeepTheFirstAndAreReported) {
    AreasFile stored;
    // Repeats are judged by id, not by name or projects: the third and fourth entries go although
    // their names differ. /w/3 was only in a dropped entry and thereby loses its area.
    stored.areas = {{"a1", "Web", true, 0, {"/w/1"}}, {"a2", "Tools", true, 1, {"/w/2"}}, {"a1", "Web again", true, 2, {"/w/3"}},
                    {"a2", "Tools again", true, 3, {"/w/1"}}};
    testing::writeFile(areasFile(), *stored.encoded());
    show(3);
    attach();
    const auto& areas = model->file.get().areas;
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], stored.areas[0]);
    EXPECT_EQ(areas[1], stored.areas[1]);
    ASSERT_TRUE(model->storageError.get());
    EXPECT_EQ(*model->storageError.get(), "The project areas repeat 2 areas; only the first of each is kept.");
}

TEST(ProjectAreasStalenessTest, RerunRule) {
    // Makes fingerprints for a range of projects, the first changedCount of them differing:
    // prints(1, 10, 2) gives "x" to /w/1 and /w/2 and "f" to the other eight.
    auto prints = [](int from, int to, int changedCount = 0) {
        std::map<std::string, std::string> made;
        for (int i = from; i <= to; ++i) made["/w/" + std::to_string(i)] = i <= from + changedCount - 1 ? "x" : "f";
        return made;
    };
    AreasFile file;
    file.areas = {{"a1", "A", false, 0, {}}};
    file.fingerprints = prints(1, 10);
    struct Case {
        const char* name;
        std::optional<double> lastRunHoursAgo;
        std::map<std::string, std::string> current;
        bool stale;
    };
    // The stored prints cover 1 to 10. Range 5 to 14 drops four and adds four, eight in all, which
    // is stale at 24 hours but not at 23. Range 4 to 14 makes only seven. Of changed prints, two
    // in ten are enough and one is not. A missing last run does not hold back a rerun.
    const Case cases[] = {
        {"23 hours", 23, prints(5, 14), false},
        {"24 hours, 4 added 4 removed", 24, prints(5, 14), true},
        {"4 added 3 removed", std::nullopt, prints(4, 14), false},
        {"2 of 10 changed", std::nullopt, prints(1, 10, 2), true},
        {"1 of 10 changed", std::nullopt, prints(1, 10, 1), false},
    };
    for (const auto& each : cases) {
        AreasFile checked = file;
        if (each.lastRunHoursAgo) checked.lastRunAt = at(kStart - *each.lastRunHoursAgo * 3600);
        EXPECT_EQ(Model::needsRerun(checked, each.current, at(kStart)), each.stale) << each.name;
    }
    AreasFile small;
    small.areas = file.areas;
    small.fingerprints = prints(1, 3);
    EXPECT_FALSE(Model::needsRerun(small, {}, at(kStart))) << "3 removed and nothing current";
    EXPECT_FALSE(Model::needsRerun(AreasFile(), prints(1, 20), at(kStart))) << "no areas";
}

TEST_F(ProjectAreasModelTest, StaleArrangementWaitsWhileTheMapIsShownAndThenGoesPending) {
    arranged(4);
    show(12);
    clock = at(kStart + 86400);
    // Visibility is counted, not switched: two shows need two hides before the deferred run
    // starts.
    model->setVisible(true);
    model->setVisible(true);
    std::size_t before = client.calls.size();
    model->indexDidUpdate();
    EXPECT_TRUE(model->rerunDeferred());
    model->setVisible(false);
    EXPECT_EQ(client.calls.size(), before) << "one of two screens still shows the map";
    model->setVisible(false);
    ASSERT_EQ(client.calls.size(), before + 1);
    // A hide too many must not take the count below zero, or the single show that follows would
    // not count as shown and the answer would be applied at once.
    model->setVisible(false);
    EXPECT_EQ(client.calls.size(), before + 1);

    model->setVisible(true);
    AreasFile shown = model->file.get();
    client.answer(before, answer({{"Low", {1, 2, 3, 4, 5, 6}}, {"High", {7, 8, 9, 10, 11, 12}}}));
    EXPECT_EQ(model->file.get(), shown) << "an automatic result waits while the map is shown";
    ASSERT_TRUE(model->pending.get());
    model->indexDidUpdate();
    EXPECT_EQ(client.calls.size(), before + 1) << "no automatic run while one is pending";
    AreasFile pending = *model->pending.get();
    // Keeping the current areas still takes the run time and the signature from the pending
    // result; otherwise the same changes would make the arrangement stale again straight away.
    model->keepCurrent();
    EXPECT_EQ(model->file.get().areas, shown.areas);
    EXPECT_EQ(model->file.get().lastRunAt, pending.lastRunAt);
    EXPECT_EQ(model->file.get().indexSignature, pending.indexSignature);
    EXPECT_FALSE(Model::needsRerun(model->file.get(), model->fingerprints(model->mapProjects()), clock));
}

TEST(ProjectAreasMergeTest, AnswersKeepIdentitiesNamesAndTheUsersMoves) {
    AreasFile current;
    // The flag true protects a name: a1 keeps "tools" though the answer writes "Tools", while a2
    // with false takes "Play". Areas are recognised by the reused name, compared without case, or
    // by shared projects.
    current.areas = {{"a1", "tools", true, 4, {"/w/1", "/w/2"}},
                     {"a2", "Games", false, 2, {"/w/3", "/w/4", "/w/9"}},
                     {"a3", "Mine", true, 1, {"/w/5"}},
                     {"a4", "Dropped", true, 3, {"/w/6"}},
                     {"a5", "Unpinned", true, 5, {"/w/10"}}};
    current.nextAreaNumber = 7;
    // Overrides win over the answer: /w/2 leaves a1 for a2, and /w/6 goes back to a4, which keeps
    // that area alive. The last one points to a9, which is not among the areas, so it is dropped
    // and /w/8 stays where the answer put it.
    current.overrides = {{"/w/5", "a3", at(kStart), std::nullopt, "Mine"},
                         {"/w/2", "a2", at(kStart), "tools", "Games"},
                         {"/w/6", "a4", at(kStart), "Mine", "Dropped"},
                         {"/w/8", "a9", at(kStart), std::nullopt, "Gone"}};
    current.positions = {{"/w/1", {"a1", 0, 0, std::nullopt}}};
    std::vector<AgentProject> projects;
    for (int i = 1; i <= 8; ++i) projects.push_back(project(i));
    Model::Result result{{{"Tools", "Tools", {"/w/1", "/w/2"}},
                          {"Play", std::nullopt, {"/w/3", "/w/4", "/w/7"}},
                          {"Other", std::nullopt, {"/w/5", "/w/6", "/w/8"}},
                          {"Fresh", std::nullopt, {"/w/9"}}}};
    AreasFile next = Model::merge(current, result, projects, {{"/w/1", "f"}}, at(kStart), "claude", std::nullopt);
    // Projects moved by an override end up last, hence /w/5 after /w/8 in a3. "Other" shares one
    // project each with a3 and a4 and becomes a3. a5 has neither an answer nor an override and
    // goes, despite its flag. "Fresh" takes number 7 and wash 0, the lowest that 4, 2, 1 and 3
    // leave free.
    std::vector<AreasFile::Area> expected = {{"a1", "tools", true, 4, {"/w/1"}},
                                             {"a2", "Play", false, 2, {"/w/3", "/w/4", "/w/7", "/w/2"}},
                                             {"a3", "Mine", true, 1, {"/w/8", "/w/5"}},
                                             {"a4", "Dropped", true, 3, {"/w/6"}},
                                             {"a7", "Fresh", false, 0, {"/w/9"}}};
    EXPECT_EQ(next.areas, expected);
    EXPECT_EQ(next.nextAreaNumber, 8);
    EXPECT_EQ(next.overrides.size(), 3u) << "the override into a gone area is dropped";
    EXPECT_TRUE(next.positions.empty());
    ASSERT_EQ(next.previous.size(), 1u);
    EXPECT_EQ(next.previous[0].areas, current.areas);
    EXPECT_EQ(next.indexSignature, AreasFile::signature({{"/w/1", "f"}}));
    EXPECT_EQ(next.provider, "claude");
    EXPECT_FALSE(next.model);
}

TEST(ProjectAreasMergeTest, WashesGoToTheLowestFreeThenAwayFromNeighbours) {
    std::vector<AreasFile::Area> areas(7);
    // -1 means no wash yet. Six areas use up 0 to 5; the seventh has to repeat one and gets 0,
    // which differs from its neighbour's 5.
    for (auto& area : areas) area.washIndex = -1;
    Model::assignWashes(areas);
    std::vector<std::int64_t> washes;
    for (const auto& area : areas) washes.push_back(area.washIndex);
    EXPECT_EQ(washes, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(ProjectAreasModelTest, UserEditsCommitOrReplaceAndUndoOnce) {
    arranged(4);
    // A reference to the live value, so the checks below see later edits; a copy would stay at the
    // first state.
    const auto& file = model->file.get();
    model->move("/w/1", "a1", AreasFile::Position{"a1", 0.5, 0.5, 40.0}, "n1");
    EXPECT_EQ(file.areas[0].projectIDs.back(), "/w/1");
    EXPECT_TRUE(file.overrides.empty()) << "a drag inside its area adds no override";
    EXPECT_FALSE(model->confirmation.get());
    model->move("/w/1", "a1", std::nullopt, "n1");
    EXPECT_TRUE(file.positions.contains("/w/1")) << "a menu move to its own area changes nothing";

    // One override is kept per project. The move back replaces the first, and its fromName is
    // where the project was just before, "Even", not where it began.
    model->move("/w/1", "a2", std::nullopt, "n1");
    model->move("/w/1", "a1", std::nullopt, "n1");
    ASSERT_EQ(file.overrides.size(), 1u);
    EXPECT_EQ(file.overrides[0].areaID, "a1");
    EXPECT_EQ(file.overrides[0].fromName, "Even");
    EXPECT_FALSE(file.positions.contains("/w/1"));

    std::string made = model->newArea("New area", "/w/2", "n2");
    EXPECT_EQ(made, "a3");
    EXPECT_EQ(file.areas.back(), (AreasFile::Area{"a3", "New area", true, 2, {"/w/2"}}));
    EXPECT_EQ(model->newArea("New area", std::nullopt, ""), "a4");

    model->rename("a3", "  Build \t and\n ship  ");
    EXPECT_EQ(file.areas[2].name, "Build and ship");
    std::size_t renames = file.renames.size();
    model->rename("a3", "   ");
    model->rename("a3", "Build and ship");
    EXPECT_EQ(file.renames.size(), renames);
    model->rename("a3", std::string(40, 'n'));
    EXPECT_EQ(file.areas[2].name, std::string(32, 'n'));

    model->merge("a3", "a3");
    // The first area goes into the second: a2 holds only /w/4 by now and gains /w/3 and /w/1 in
    // the order of a1. Merging an area with itself does nothing.
    model->merge("a1", "a2");
    EXPECT_EQ(file.areas[0].id, "a2");
    EXPECT_EQ(file.areas[0].projectIDs, (std::vector<std::string>{"/w/4", "/w/3", "/w/1"}));
    EXPECT_TRUE(file.frames.empty());

    model->setColor(SealPigment::cobaltTeal, "/w/3");
    model->hide("/w/3");
    model->hide("/w/3");
    EXPECT_EQ(file.colors.at("/w/3"), "cobaltTeal");
    EXPECT_EQ(file.hidden, std::vector<std::string>{"/w/3"});
    EXPECT_EQ(model->mapProjects().size(), 3u);
    // The merge is the last edit that made an undo step; colouring and hiding replaced the state
    // without one. Undo therefore goes back to before the merge, with a1 to a4, and takes the
    // later colour away too. One step is kept, so a second undo fails.
    EXPECT_TRUE(model->undo());
    EXPECT_FALSE(file.colors.contains("/w/3")) << "undo takes back the replaces since the commit";
    EXPECT_EQ(file.areas.size(), 4u);
    EXPECT_FALSE(model->undo());
}

TEST_F(ProjectAreasModelTest, StoreLayoutSavesOnlyChanges) {
    arranged(4);
    model->flush();
    fs::remove(areasFile());
    // Absent values here mean unchanged, not cleared, so this call has nothing to store.
    model->storeLayout(std::nullopt, std::nullopt, {});
    testing::spin(400);
    EXPECT_FALSE(fs::exists(areasFile())) << "nothing new: no save";
    model->storeLayout(std::map<std::string, AreasFile::Frame>{{"a1", {0, 0, 100, 80}}}, AreasFile::Frame{0, 0, 300, 200},
                       {{"/w/1", {"a1", 0.1, 0.2, std::nullopt}}});
    model->tidy("a1");
    EXPECT_FALSE(model->file.get().positions.contains("/w/1"));
    EXPECT_EQ(model->file.get().frames.size(), 1u);
    ASSERT_TRUE(testing::runUntil([&] { return fs::exists(areasFile()); }));
}

TEST_F(ProjectAreasModelTest, CorrectionsAreTheNewestTwenty) {
    arranged(4);
    AreasFile next = model->file.get();
    // Fifteen renames, ten later moves, then two still later moves, one into an unknown area and
    // one of an unknown project. Those two are left out without using up the limit, so newest
    // first gives moves 9 to 0 and then r14 to r5. Move 9 concerns project 9 % 4 + 1 = 2, hence
    // n2.
    for (int i = 0; i < 15; ++i) next.renames.push_back({"a1", "r" + std::to_string(i), "x", at(kStart + i)});
    for (int i = 0; i < 10; ++i) {
        next.overrides.push_back({"/w/" + std::to_string(i % 4 + 1), "a1", at(kStart + 100 + i), "Even", std::nullopt});
    }
    next.overrides.push_back({"/w/1", "a9", at(kStart + 200), std::nullopt, std::nullopt});
    next.overrides.push_back({"/gone", "a1", at(kStart + 200), std::nullopt, "Odd"});
    model->replace(next);
    auto lines = model->corrections(20);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "The user moved n2 from Even to Odd.");
    EXPECT_EQ(lines[10], "The user renamed the area r14 to x.");
    EXPECT_EQ(lines[19], "The user renamed the area r5 to x.");
}

TEST_F(ProjectAreasModelTest, RestoringSwapsWithTheEarlierArrangement) {
    arranged(4);
    model->arrange(Model::Reason::manual);
    client.answer(client.calls.size() - 1, answer({{"Low", {1, 2}}, {"High", {3, 4}}}));
    // An index past the end is ignored. Restoring index 0 puts the current arrangement in the
    // place of the restored one, so doing it twice returns to "Low".
    model->restorePrevious(5);
    EXPECT_EQ(model->file.get().areas[0].name, "Low");
    model->restorePrevious(0);
    EXPECT_EQ(model->file.get().areas[0].name, "Odd");
    EXPECT_EQ(model->confirmation.get()->kind, Model::Confirmation::Kind(Model::Confirmation::Restored{2}));
    model->restorePrevious(0);
    EXPECT_EQ(model->file.get().areas[0].name, "Low");
    EXPECT_LE(model->file.get().previous.size(), 3u);
}

// As with undo, the first run then counts as declined. The answer that still arrives after the
// cancel must not fill the areas.
TEST_F(ProjectAreasModelTest, CancellingAFirstRunDeclinesIt) {
    show(6);
    attach();
    ASSERT_EQ(client.calls.size(), 1u);
    model->cancel();
    EXPECT_TRUE(client.calls[0]->cancelled);
    EXPECT_EQ(model->activity.get(), Model::Activity::idle());
    EXPECT_TRUE(model->firstRunDeclined());
    client.answer(0, answer({{"A", {1, 2, 3}}, {"B", {4, 5, 6}}}));
    EXPECT_TRUE(model->file.get().areas.empty());
}

}  // namespace
}  // namespace vesk

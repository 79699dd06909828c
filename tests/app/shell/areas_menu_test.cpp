// The View menu's area commands in a running browser, over the fake claude.

#include "app/shell/main_menu.h"
#include "core/agents/fake_tools.h"
#include "shell_fixture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Runs the two area commands as application actions and follows their effect in two places: the
// in-memory `ProjectAreasModel` and the areas file on disk. `prepare` must run before `startup`,
// because it writes the stored file and fills the project library that the running browser then
// starts from. The scripted answer returns groups that differ from the stored ones in name and
// membership, so reading the first area's name is enough to tell which arrangement is in force.
class AreasMenu : public testing::ShellFixture {
protected:
    fake_tools::Harness h;

    // The inner JSON is a string inside the outer result object, so it is escaped twice: once in
    // the literal here and once by `json::dump`. Odd and even numbers cut across the stored
    // halves, so neither new group equals an old one.
    static std::string arrangement() {
        std::string text = "{\"areas\":[{\"name\":\"Odd\",\"reuses\":null,\"projectIDs\":[\"p1\",\"p3\",\"p5\",\"p7\"]},"
                           "{\"name\":\"Even\",\"reuses\":null,\"projectIDs\":[\"p2\",\"p4\",\"p6\",\"p8\"]}]}";
        return "@input-line\n" + json::dump(Json{{"type", "result"}, {"is_error", false}, {"result", text}}) +
               "\n@input-end\n";
    }

    // Eight available projects and an arrangement of them stored today.
    void prepare(WorkspaceModel& workspace) {
        std::vector<AgentProject> projects;
        std::set<std::string> ids;
        AreasFile stored;
        // The ids a1 and a2 use up the first two numbers, which is why `nextAreaNumber` below is
        // 3.
        stored.areas = {{"a1", "First half", false, 0, {}}, {"a2", "Second half", false, 1, {}}};
        for (int i = 1; i <= 8; ++i) {
            AgentProject project;
            project.path = (h.temp / ("p" + std::to_string(i))).string();
            project.name = "project " + std::to_string(i);
            // Each project is one second older than the one before, so no two share a modification
            // time and project 1 is the newest.
            project.modifiedAt = now() - std::chrono::seconds(i);
            projects.push_back(project);
            ids.insert(project.path);
            // Projects 1 to 4 go to the first area and 5 to 8 to the second; the ids are full
            // paths, the same ones put in `ids`.
            stored.areas[i <= 4 ? 0 : 1].projectIDs.push_back(project.path);
        }
        // A run time of now and fingerprints taken from these same projects mark the stored
        // arrangement as current. The test relies on this when it expects "First half" to survive
        // startup.
        stored.lastRunAt = AreasFile::wholeSeconds(now());
        stored.fingerprints = workspace.areas().fingerprints(projects);
        stored.nextAreaNumber = 3;
        fs::remove_all(workspace.projectLibrary().indexDirectory());
        testing::writeFile(workspace.areas().fileURL(), *stored.encoded());
        workspace.projectLibrary().availableProjectIDs.set(ids);
        workspace.projectLibrary().projects.set(projects);
    }

    static std::optional<AreasFile> onDisk(WorkspaceModel& workspace) {
        return AreasFile::decode(testing::readFile(workspace.areas().fileURL()));
    }
};

TEST_F(AreasMenu, RearrangeWritesTheFileAndPreviousArrangementRestoresIt) {
    writeSession({{""}});
    testing::writeFile(h.authFile.string() + ".claude", "{\"loggedIn\":true,\"authMethod\":\"claude.ai\"}\n");
    testing::writeFile(h.authFile.string() + ".codex", "@exit 1\n");
    auto delegate = makeDelegate(nullptr, h.runtime(arrangement()));
    WorkspaceModel& workspace = delegate->workspace();
    workspace.intelligenceSettings().setIntelligenceProvider(AgentProvider::claude);
    prepare(workspace);
    delegate->startup();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    ProjectAreasModel& areas = workspace.areas();
    // Both conditions are needed: the check below reads `areas[0]`, which does not exist while the
    // list is empty.
    ASSERT_TRUE(testing::runUntil([&] { return areas.isLoaded.get() && !areas.file.get().areas.empty(); }, 20000));
    ASSERT_TRUE(testing::runUntil([&] { return workspace.runtime().readyProviders().contains(AgentProvider::claude); }, 20000));
    EXPECT_EQ(areas.file.get().areas[0].name, "First half") << "a fresh arrangement is not redone by itself";

    auto& app = testing::testApplication();
    for (const char* name : {"rearrangeAreas", "previousArrangement"}) {
        EXPECT_TRUE(app.lookup_action(name)->get_enabled()) << name;
    }
    app.activate_action("rearrangeAreas");
    auto model = delegate->windows().entries().front()->model;
    EXPECT_EQ(model->surface.get(), BrowserSurface::projects);
    // The new arrangement comes from the agent, so it reaches the file some time after the action
    // returns; the file is read again at each poll.
    ASSERT_TRUE(testing::runUntil([&] {
        auto saved = onDisk(workspace);
        return saved && !saved->areas.empty() && saved->areas[0].name == "Odd";
    }, 20000));
    auto saved = onDisk(workspace);
    ASSERT_EQ(saved->previous.size(), 1u);
    EXPECT_EQ(saved->previous[0].areas[0].name, "First half");

    app.activate_action("previousArrangement");
    // The model is read at once, without a wait, so the restore must change memory within the
    // action itself. Only the write to disk may come later.
    EXPECT_EQ(areas.file.get().areas[0].name, "First half");
    ASSERT_TRUE(testing::runUntil([&] {
        auto restored = onDisk(workspace);
        return restored && restored->areas[0].name == "First half";
    }));
    // Restoring swaps the two: the arrangement just replaced becomes the first previous one.
    EXPECT_EQ(onDisk(workspace)->previous.at(0).areas.at(0).name, "Odd");

    // The id a1 comes from `prepare`, so this renames the restored area. The file is read straight
    // after `shutdown`, which therefore has to return with the rename already written.
    areas.rename("a1", "Kept at quit");
    testing::spin(100);
    delegate->shutdown();
    EXPECT_EQ(onDisk(workspace)->areas.at(0).name, "Kept at quit");
}

}  // namespace
}  // namespace vesk

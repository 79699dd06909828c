/*
 * Checks how sessions found in agent logs are gathered into projects. Helper functions build
 * records with a working folder and an optional repository, and the assembler groups them by
 * repository, imported folder or plain folder after a path filter has ruled out places that are no
 * projects. The result is an ordered list of projects, with sessions inside. Further tests look at
 * the filter alone, at duplicate sessions and at the choice of a session's title.
 */
#include "core/sessions/project_assembler.h"
#include "support/testing.h"

namespace vesk {
namespace {

using ProjectAssembler::Record;

const std::string kHome = "/home/u";

// The second argument lists folders that are refused along with their contents, and the third
// lists the temporary roots. Fixed values keep the results independent of the machine that runs
// the tests.
ProjectPathFilter filter() {
    return ProjectPathFilter::standard(kHome, {"/home/u/.local/share/Vesk", "/srv/support"}, {"/tmp", "/var/tmp"});
}

// The log path is derived from the id, so two records with one id also share a path unless a test
// sets another. Times are Unix seconds, and records without a given time tie at 1000.
Record record(std::string id, std::string cwd, std::optional<GitLocation> location = std::nullopt,
              double modified = 1000, AgentProvider provider = AgentProvider::claude) {
    Record value;
    value.session.provider = provider;
    value.session.sessionID = std::move(id);
    value.session.modifiedAt = dateFromUnixSeconds(modified);
    value.session.filePath = "/logs/" + value.session.sessionID;
    value.cwd = std::move(cwd);
    value.cwdExists = true;
    value.location = std::move(location);
    return value;
}

// Pairs the checkout's own folder with the git folder of its main checkout. Worktrees belong
// together because they share the second value: /home/u/app-wt with main /home/u/app gives
// /home/u/app/.git.
GitLocation repo(const std::string& toplevel, const std::string& main) { return {toplevel, main + "/.git"}; }

// Returns a pointer into the given vector, valid as long as that vector is neither changed nor
// destroyed, or null when no project has the path.
const AgentProject* find(const std::vector<AgentProject>& projects, const std::string& path) {
    for (const auto& project : projects) {
        if (project.path == path) return &project;
    }
    return nullptr;
}

TEST(ProjectAssembler, GroupsCheckoutsOfOneRepositoryAtTheMainCheckout) {
    auto projects = ProjectAssembler::assemble(
        {record("a", "/home/u/app/src", repo("/home/u/app", "/home/u/app"), 2000),
         record("b", "/home/u/app-wt/lib", repo("/home/u/app-wt", "/home/u/app"), 3000)},
        filter(), {});
    ASSERT_EQ(projects.size(), 1u);
    const auto& app = projects[0];
    EXPECT_EQ(app.path, "/home/u/app");
    EXPECT_EQ(app.name, "app");
    // Lists the other checkouts. The main one is already the project's path.
    EXPECT_EQ(app.checkouts, std::vector<std::string>{"/home/u/app-wt"});
    ASSERT_EQ(app.sessions.size(), 2u);
    // Sessions are ordered newest first, so "b" at 3000 comes before "a" at 2000 although it was
    // passed second.
    EXPECT_EQ(app.sessions[0].sessionID, "b");
    EXPECT_EQ(app.sessions[0].checkout, "/home/u/app-wt");
    EXPECT_EQ(app.sessions[0].subpath, "lib");
    // No checkout is recorded for a session in the project's own folder. The subpath is taken from
    // the checkout the session ran in, so /home/u/app-wt/lib gives "lib".
    EXPECT_EQ(app.sessions[1].checkout, std::nullopt);
    EXPECT_EQ(app.sessions[1].subpath, "src");
    EXPECT_EQ(app.modifiedAt, dateFromUnixSeconds(3000));
    EXPECT_EQ(app.firstActivity, dateFromUnixSeconds(2000));
}

TEST(ProjectAssembler, MainCheckoutInATemporaryFolderGivesWayToAnAllowedWorktree) {
    std::vector<std::string> leftOut;
    // The main checkout is in /tmp, which the filter refuses, so an allowed worktree has to lend
    // its path. Both worktrees have the same time, and wt-a wins by path although wt-b comes first
    // in the input.
    auto projects = ProjectAssembler::assemble(
        {record("a", "/home/u/wt-b", repo("/home/u/wt-b", "/tmp/main")),
         record("b", "/home/u/wt-a/x", repo("/home/u/wt-a", "/tmp/main")),
         record("c", "/tmp/main", repo("/tmp/main", "/tmp/main")),
         record("d", "/tmp/other/x", repo("/tmp/other", "/tmp/other")),
         record("e", "/tmp/other/x", repo("/tmp/other", "/tmp/other")),
         record("f", "/home/u")},
        filter(), {}, &leftOut);
    // /tmp/main is missing here because its repository found a project. The two sessions in
    // /tmp/other/x yield one entry, and /home/u stands first although its record is last.
    EXPECT_EQ(leftOut, (std::vector<std::string>{"/home/u", "/tmp/other/x"})) << "the folders of the sessions no project took, once each";
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].path, "/home/u/wt-a");
    // Every checkout of the repository joins it, the temporary main checkout too.
    EXPECT_EQ(projects[0].sessions.size(), 3u);
    EXPECT_EQ(projects[0].checkouts, (std::vector<std::string>{"/home/u/wt-b", "/tmp/main"}));
}

TEST(ProjectAssembler, ImportedFoldersTakeTheSessionsInsideThem) {
    // One import lies inside another and one has no sessions, to test that the deepest import wins
    // and that an import is a project even when empty.
    std::vector<ProjectImport> imports{{"/srv/work", dateFromUnixSeconds(500)},
                                       {"/srv/work/sub", std::nullopt},
                                       {"/srv/empty", dateFromUnixSeconds(9000)}};
    // "plain" and "root-repo" join /srv/work, the latter because its repository's top folder is
    // the import itself. "nested" goes to the deeper import, "inner-repo" keeps a project of its
    // own at /srv/work/lib, and "temp" is dropped, which leaves four projects with the empty
    // import.
    auto projects = ProjectAssembler::assemble(
        {record("plain", "/srv/work/notes/x"), record("nested", "/srv/work/sub/c"),
         record("inner-repo", "/srv/work/lib/src", repo("/srv/work/lib", "/srv/work/lib")),
         record("root-repo", "/srv/work/tools", repo("/srv/work", "/srv/work")),
         record("temp", "/tmp/scratch")},
        filter(), imports);
    ASSERT_EQ(projects.size(), 4u);
    // With no sessions, the import date of 9000 serves as the project's time and puts it ahead of
    // the sessions at 1000.
    EXPECT_EQ(projects[0].path, "/srv/empty");
    EXPECT_TRUE(projects[0].sessions.empty());
    EXPECT_EQ(projects[0].modifiedAt, dateFromUnixSeconds(9000));
    EXPECT_EQ(projects[0].firstActivity, dateFromUnixSeconds(9000));
    EXPECT_TRUE(projects[0].isImported && projects[0].isAvailable);

    const auto* work = find(projects, "/srv/work");
    ASSERT_TRUE(work);
    ASSERT_EQ(work->sessions.size(), 2u);
    for (const auto& session : work->sessions) EXPECT_FALSE(session.checkout);
    // The import at 500 came before the sessions at 1000, so it counts as the first activity.
    EXPECT_EQ(work->firstActivity, dateFromUnixSeconds(500));
    EXPECT_EQ(find(projects, "/srv/work/sub")->sessions.at(0).subpath, "c");
    EXPECT_EQ(find(projects, "/srv/work/lib")->sessions.at(0).sessionID, "inner-repo");
    EXPECT_FALSE(find(projects, "/tmp/scratch"));
}

TEST(ProjectAssembler, FilterDropsFoldersThatAreNoProjects) {
    auto f = filter();
    struct Case {
        std::string path;
        bool allowed;
    };
    // Folders are compared by whole path parts: /tmpfiles/x is not inside /tmp. A dot hides a
    // folder only at the start of its name, so a.b is allowed.
    const Case cases[] = {
        {"/", false},           {"/home/u", false},           {"/home/u/.hidden/x", false},
        {"/home/u/Library/x", false}, {"/tmp/x", false},        {"/var/tmp", false},
        {"/srv/support/x", false}, {"/home/u/.local/share/Vesk", false}, {"relative/x", false},
        {"/home/u/src/app", true}, {"/opt/code", true},          {"/tmpfiles/x", true},
        {"/home/u/a.b", true},
    };
    for (const auto& c : cases) EXPECT_EQ(f.allows(c.path), c.allowed) << c.path;
    // An import overrides the rule against hidden folders for everything below it.
    f.importedRoots = {"/home/u/.hidden"};
    EXPECT_TRUE(f.allows("/home/u/.hidden/x"));

    // A home in a temporary folder: its own folders are projects, the rest of the folder is not.
    const auto inTemporary = ProjectPathFilter::standard("/tmp/u", {"/tmp/u/.local/share/Vesk"}, {"/tmp", "/var/tmp"});
    // The home folder wins over the temporary root that contains it, but its own rules still hold:
    // the home itself, hidden folders and Library stay refused. /tmp/user/x merely begins with the
    // same letters as /tmp/u and is refused as a temporary folder.
    const Case temporaryHome[] = {
        {"/tmp/u/src/app", true},    {"/tmp/u", false},       {"/tmp/u/.hidden/x", false},
        {"/tmp/u/Library/x", false}, {"/tmp/other/x", false}, {"/tmp/u/.local/share/Vesk", false},
        {"/var/tmp/x", false},       {"/tmp/user/x", false},
    };
    for (const auto& c : temporaryHome) EXPECT_EQ(inTemporary.allows(c.path), c.allowed) << c.path;

    // These roots come from the running system, so the test checks their order and the presence of
    // /tmp, not the full list.
    auto roots = ProjectPathFilter::temporaryRoots();
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    EXPECT_NE(std::find(roots.begin(), roots.end(), "/tmp"), roots.end());
    // Gives the path below a folder, with or without a slash at the folder's end. The folder
    // itself and a sibling that shares its first letters give nullopt.
    EXPECT_EQ(ProjectPathFilter::relative("/a/b", "/a"), "b");
    EXPECT_EQ(ProjectPathFilter::relative("/a/b", "/a/"), "b");
    EXPECT_EQ(ProjectPathFilter::relative("/a", "/a"), std::nullopt);
    EXPECT_EQ(ProjectPathFilter::relative("/ab", "/a"), std::nullopt);
}

TEST(ProjectAssembler, OneSessionFoundInTwoLogsKeepsTheNewer) {
    auto older = record("s", "/srv/p", std::nullopt, 100);
    auto newer = record("s", "/srv/p", std::nullopt, 200);
    newer.session.filePath = "/logs/newer";
    // Same time as the record before it. On a tie the one seen first stays, so the result must
    // still point to /logs/newer.
    auto tie = record("s", "/srv/p", std::nullopt, 200);
    tie.session.filePath = "/logs/tie";
    auto projects = ProjectAssembler::assemble({older, newer, tie}, filter(), {});
    ASSERT_EQ(projects.at(0).sessions.size(), 1u);
    EXPECT_EQ(projects[0].sessions[0].filePath, "/logs/newer");
    // The same id from the other tool is another session.
    auto codex = record("s", "/srv/p", std::nullopt, 50, AgentProvider::codex);
    // Sessions are the same only if both provider and id match, so this much older one is kept
    // beside the other.
    EXPECT_EQ(ProjectAssembler::assemble({older, codex}, filter(), {}).at(0).sessions.size(), 2u);
}

TEST(ProjectAssembler, SessionTitles) {
    SessionLogHeader header{"id", "/srv/p", "Fix **the** build", "Fix the build", dateFromUnixSeconds(1741000000)};
    auto make = [&](SessionLogTitles titles, std::optional<std::string> thread, AgentProvider provider) {
        return ProjectAssembler::session(provider, header, titles, thread, dateFromUnixSeconds(1742000000), "/l");
    };
    // The bold marks are removed and the title is shortened between words: the run of 200 letters
    // does not fit, so it goes as a whole and an ellipsis takes its place.
    auto threaded = make({}, "**Rename** " + std::string(200, 'x'), AgentProvider::codex);
    EXPECT_EQ(threaded.titleSource, SessionTitleSource::threadName);
    EXPECT_EQ(threaded.title, "Rename\u2026");
    // A custom title comes before the second title and the thread name. The next call leaves the
    // first two empty to reach the summary.
    auto claude = make({"Mine", "Theirs", std::nullopt}, "ignored", AgentProvider::claude);
    EXPECT_EQ(claude.titleSource, SessionTitleSource::custom);
    EXPECT_EQ(claude.title, "Mine");
    EXPECT_EQ(make({std::nullopt, std::nullopt, "Sum"}, std::nullopt, AgentProvider::claude).titleSource,
              SessionTitleSource::summary);
    auto first = make({}, std::nullopt, AgentProvider::codex);
    EXPECT_EQ(first.titleSource, SessionTitleSource::firstMessage);
    EXPECT_EQ(first.title, "Fix the build");
    // The preview keeps the marks that the title loses.
    EXPECT_EQ(first.preview, "Fix **the** build");
    header.firstLine.reset();
    auto untitled = make({}, std::nullopt, AgentProvider::codex);
    EXPECT_EQ(untitled.titleSource, SessionTitleSource::untitled);
    // A date follows the dot so that untitled sessions can be told apart. Both times used here,
    // 1741000000 and 1742000000, fall in March 2025 in any time zone, so the month is a stable
    // thing to look for.
    EXPECT_TRUE(untitled.title.starts_with("Untitled session \u00B7 ")) << untitled.title;
    EXPECT_NE(untitled.title.find("Mar"), std::string::npos) << untitled.title;
}

TEST(ProjectAssembler, ProjectsOrderNewestFirstThenByPath) {
    // /srv/b and /srv/a tie at 100 and are passed in reverse, so only the path can put /srv/a
    // first.
    auto projects = ProjectAssembler::assemble(
        {record("1", "/srv/b", std::nullopt, 100), record("2", "/srv/a", std::nullopt, 100),
         record("3", "/srv/c", std::nullopt, 300)},
        filter(), {});
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].path, "/srv/c");
    EXPECT_EQ(projects[1].path, "/srv/a");
    EXPECT_EQ(projects[2].path, "/srv/b");
}

}  // namespace
}  // namespace vesk

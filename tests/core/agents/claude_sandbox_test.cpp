/*
 * Checks the sandbox command line built for claude, in two steps: folders() turns a request into
 * the folders to share, and arguments() turns those into bind flags. The tests read the flags back
 * by path, so they check how each folder is shared and not where it stands in the list. Nothing is
 * run in a sandbox here.
 */
#include "core/agents/claude_sandbox.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The bind of `path` in `args`: its flag, or empty when it is not shared.
std::string bindOf(const Args& args, const fs::path& path) {
    // A bind is three neighbouring arguments: flag, source, destination. Both paths must be equal,
    // as folders keep their place inside the sandbox. The first match wins, and writing the bound
    // as at + 2 keeps a short list from wrapping below zero.
    for (std::size_t at = 0; at + 2 < args.size(); ++at) {
        if (args[at + 1] == path.string() && args[at + 2] == path.string()) return args[at];
    }
    return "";
}

// Lays out a home, a project and a claude install under one temporary root. The members are
// initialised in order, each from the ones above it, so they must not be rearranged.
class ClaudeSandbox : public ::testing::Test {
protected:
    testing::TempFolder temp;
    // Binds are compared as text, so a temporary folder reached through a link has to be resolved
    // first.
    fs::path root = fs::canonical(temp.path());
    fs::path home = root / "home";
    fs::path project = root / "project";
    fs::path documents = home / "Documents";
    fs::path claude = root / "opt/claude/bin/claude";

    void SetUp() override {
        for (const auto& folder : {project, documents}) fs::create_directories(folder);
        testing::writeFile(claude, "ELF", fs::perms(0755));
    }

    AgentRequest request(AgentProfile profile, AgentAccess access, Args arguments = {}) const {
        AgentRequest r;
        r.provider = AgentProvider::claude;
        r.profile = profile;
        r.access = access;
        r.workingDirectory = project;
        r.additionalArguments = std::move(arguments);
        return r;
    }
};

TEST_F(ClaudeSandbox, TheProjectAndGrantedFoldersTakeTheTasksAccess) {
    using P = AgentProfile;
    using A = AgentAccess;
    const Args grant = {"--add-dir", documents.string()};
    struct Case {
        const char* name;
        AgentRequest request;
        // The expected flags; empty means the folder must not be shared at all.
        std::string project, documents;
    };
    // Task access decides the project's flag, but explore and classify runs get it read-only even
    // with projectWrite. A granted folder follows the task's access, except that an Edit rule
    // among the allowed tools makes it writable while the project stays read-only. Granted folders
    // use the "-try" flags.
    std::vector<Case> cases{
        {"read-only task", request(P::task, A::readOnly), "--ro-bind", ""},
        {"task that edits", request(P::task, A::projectWrite), "--bind", ""},
        {"read-only task granted a folder", request(P::task, A::readOnly, grant), "--ro-bind", "--ro-bind-try"},
        {"read-only task granted edits in a folder",
         request(P::task, A::readOnly, {"--add-dir", documents.string(), "--allowedTools", "Read(/x/**),Edit(/y/**)"}),
         "--ro-bind", "--bind-try"},
        {"task that edits granted a folder", request(P::task, A::projectWrite, grant), "--bind", "--bind-try"},
        {"explore run", request(P::explore, A::projectWrite), "--ro-bind", ""},
        {"classify run", request(P::classify, A::projectWrite), "--ro-bind", ""},
    };
    for (const auto& c : cases) {
        Args args = claude_sandbox::arguments(claude_sandbox::folders(c.request, claude, home, std::nullopt));
        EXPECT_EQ(bindOf(args, project), c.project) << c.name;
        EXPECT_EQ(bindOf(args, documents), c.documents) << c.name;
        // Home itself is never bound, only chosen folders within it.
        EXPECT_EQ(bindOf(args, home), "") << c.name;
        EXPECT_EQ(bindOf(args, home / ".claude"), "--bind-try") << c.name;
        // The executable is opt/claude/bin/claude, and the folder shared is two levels above it.
        EXPECT_EQ(bindOf(args, root / "opt/claude"), "--ro-bind-try") << c.name;
        // The options must end with "--", so that what follows is taken as the command to run.
        EXPECT_EQ(Args(args.end() - 3, args.end()), (Args{"--chdir", project.string(), "--"})) << c.name;
    }
}

TEST_F(ClaudeSandbox, ItsStateFolderAndSharedHelpersJoinIt) {
    auto r = request(AgentProfile::task, AgentAccess::readOnly);
    r.sandboxShared = {root / "libexec/vesk-browser-mcp", root / "run/connection.json"};
    fs::path config = root / "claude-config";
    Args args = claude_sandbox::arguments(claude_sandbox::folders(r, claude, home, config.string()));
    EXPECT_EQ(bindOf(args, config), "--bind-try");
    EXPECT_EQ(bindOf(args, home / ".claude"), "") << "the configured folder replaces the default one";
    EXPECT_EQ(bindOf(args, home / ".claude.json"), "");
    // Helpers are shared read-only, and need not exist: neither of these two was created.
    for (const auto& shared : r.sandboxShared) EXPECT_EQ(bindOf(args, shared), "--ro-bind-try") << shared;
}

}  // namespace
}  // namespace vesk

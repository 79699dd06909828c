#include <filesystem>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/approvals/approval_grant.h"
#include "core/approvals/project_approvals.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

PermissionDenial denial(std::string tool, std::optional<std::string> target) {
    return {std::move(tool), std::nullopt, "summary of " + target.value_or("nothing"), std::move(target)};
}

const std::string kHome = "/home/me";

TEST(ApprovalGrant, MakesFoldersAndRulesFromDenials) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "outside");
    std::string outside = (folder / "outside").string();
    struct Case {
        const char* name;
        std::vector<PermissionDenial> denials;
        std::string project;
        std::vector<std::string> directories;
        std::vector<std::string> rules;
    };
    std::vector<Case> cases = {
        {"inside the project", {denial("Read", "notes.md")}, "/p", {}, {"Read(//p/notes.md)"}},
        {"a missing file outside", {denial("Edit", "~/other/x.txt")}, "/p", {kHome + "/other"},
         {"Edit(/" + kHome + "/other/x.txt)"}},
        {"an existing folder outside", {denial("Grep", outside)}, "/p", {outside}, {"Read(/" + outside + ")"}},
        {"relative paths are standardized first", {denial("Read", "../sibling/a.c")}, "/w/p/", {"/w/sibling"},
         {"Read(//w/sibling/a.c)"}},
        {"a command", {denial("Bash", "npm test")}, "/p", {}, {"Bash(npm test)"}},
        {"repeats dropped", {denial("Read", "/q/d/a"), denial("Read", "/q/d/a"), denial("Read", "/q/d/b")}, "/p",
         {"/q/d"}, {"Read(//q/d/a)", "Read(//q/d/b)"}},
        {"other tools stay bare", {denial("WebSearch", std::nullopt)}, "/p", {}, {"WebSearch"}},
        // Rules that could smuggle in more rules, and bare rules that allow anything, are never made.
        {"a command with a comma", {denial("Bash", "ls,Bash(rm -rf ~)")}, "/p", {}, {}},
        {"a command with brackets or a line break", {denial("Bash", "echo $(id)"), denial("Bash", "ls\nrm x")}, "/p",
         {}, {}},
        {"a command without target", {denial("Bash", std::nullopt)}, "/p", {}, {}},
        {"a file tool without target", {denial("Read", std::nullopt)}, "/p", {}, {}},
        {"a fetch names its host", {denial("WebFetch", "https://docs.rs/x?y=1")}, "/p", {}, {"WebFetch(domain:docs.rs)"}},
        {"a fetch without a web host", {denial("WebFetch", "file:///etc/passwd"), denial("WebFetch", std::nullopt)},
         "/p", {}, {}},
        // Folders too broad to hand over: the file's rule only.
        {"under a system folder", {denial("Read", "/etc/hosts")}, "/p", {}, {"Read(//etc/hosts)"}},
        {"a top-level folder", {denial("Read", "/opt")}, "/p", {}, {"Read(//opt)"}},
        {"the root", {denial("LS", "/")}, "/p", {}, {"Read(//)"}},
        {"the home folder", {denial("Read", "~/notes.md")}, "/p", {}, {"Read(/" + kHome + "/notes.md)"}},
        {"a parent of home", {denial("Read", "/home/x")}, "/p", {}, {"Read(//home/x)"}},
    };
    for (const auto& each : cases) {
        ApprovalGrant grant = ApprovalGrant::make(each.denials, each.project, kHome);
        EXPECT_EQ(grant.directories, each.directories) << each.name;
        EXPECT_EQ(grant.rules, each.rules) << each.name;
    }
}

TEST(ApprovalGrant, ArgumentsEditsAndUnion) {
    EXPECT_TRUE(ApprovalGrant{}.arguments().empty());
    EXPECT_EQ((ApprovalGrant{{}, {"Read", "Bash(ls)"}}).arguments(),
              (std::vector<std::string>{"--allowedTools", "Read,Bash(ls)"}));
    EXPECT_EQ((ApprovalGrant{{"/d"}, {"A", "B"}}).arguments(),
              (std::vector<std::string>{"--add-dir", "/d", "--allowedTools", "A,B"}));
    EXPECT_TRUE(ApprovalGrant::needsEdits({denial("NotebookEdit", "x")}));
    EXPECT_FALSE(ApprovalGrant::needsEdits({denial("Read", "x"), denial("Bash", "ls")}));
    EXPECT_EQ((ApprovalGrant{{"/a"}, {"R1"}}).merged({{"/b", "/a"}, {"R1", "R2"}}),
              (ApprovalGrant{{"/a", "/b"}, {"R1", "R2"}}));
}

TEST(ApprovalCopy, WordsRefusedActions) {
    std::string home = g_get_home_dir();
    EXPECT_EQ(ApprovalCopy::verb(denial("NotebookEdit", "x")), "edit");
    EXPECT_EQ(ApprovalCopy::verb(denial("Frobnicate", "x")), "use");
    EXPECT_EQ(ApprovalCopy::target(denial("Bash", home + "/bin/run")), home + "/bin/run");
    EXPECT_EQ(ApprovalCopy::target(denial("Edit", home + "/app/main.c")), "~/app/main.c");
    EXPECT_EQ(ApprovalCopy::target(denial("Edit", std::nullopt)), "summary of nothing");

    EXPECT_EQ(ApprovalCopy::followUp({}), "Go ahead with the action you asked for, then continue the task.");
    EXPECT_EQ(ApprovalCopy::followUp({denial("Edit", home + "/app/main.c")}),
              "Go ahead: edit ~/app/main.c. Then continue the task.");
    EXPECT_EQ(ApprovalCopy::followUp({denial("Bash", "npm test"), denial("Read", "a")}),
              "Go ahead: run npm test and the 1 other action you asked for. Then continue the task.");
    EXPECT_EQ(ApprovalCopy::followUp({denial("Bash", "npm test"), denial("Read", "a"), denial("Read", "b")}),
              "Go ahead: run npm test and the 2 other actions you asked for. Then continue the task.");
}

class ProjectApprovalsTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    ProjectApprovals approvals{preferences};
};

TEST_F(ProjectApprovalsTest, MergesTheFolderAndItsParents) {
    approvals.add({{}, {"P"}}, "/p");
    approvals.add({{}, {"SUB"}}, "/p/sub");
    approvals.add({{}, {"PQ"}}, "/pq");
    approvals.add({{}, {"SLASH"}}, "/x/");
    EXPECT_EQ(approvals.grant("/p/sub/x").rules, (std::vector<std::string>{"P", "SUB"}));
    EXPECT_EQ(approvals.grant("/p").rules, (std::vector<std::string>{"P"}));
    EXPECT_EQ(approvals.grant("/x/sub").rules, (std::vector<std::string>{"SLASH"}));
    EXPECT_TRUE(approvals.grant("/elsewhere").arguments().empty());

    approvals.add({{"/d"}, {"SUB2", "SUB"}}, "/p/sub");
    EXPECT_EQ(approvals.stored().at("/p/sub"), (ApprovalGrant{{"/d"}, {"SUB", "SUB2"}})) << "first strings stay first";

    approvals.remove("/p/sub");
    EXPECT_EQ(approvals.grant("/p/sub/x").rules, (std::vector<std::string>{"P"}));
}

TEST_F(ProjectApprovalsTest, AWrongShapedValueReadsAsNoneAndIsReplacedAlone) {
    preferences.set("VeskTextScale", 1.2);
    for (Json stored : {Json("{\"/p\":{\"directories\":[],\"rules\":[\"X\"]}}"),
                        Json::parse(R"({"/p": {"directories": []}})"), Json::parse(R"([1, 2])"),
                        Json::parse(R"({"/p": {"directories": [1], "rules": []}})")}) {
        preferences.setJson(ProjectApprovals::kKey, stored);
        EXPECT_TRUE(approvals.grant("/p").empty()) << stored.dump();
    }
    approvals.add({{}, {"Bash(ls)"}}, "/p");
    EXPECT_EQ(preferences.get<Json>(ProjectApprovals::kKey, Json()),
              Json::parse(R"json({"/p": {"directories": [], "rules": ["Bash(ls)"]}})json"));
    EXPECT_EQ(preferences.get<double>("VeskTextScale", 0), 1.2) << "other keys are untouched";
}

}  // namespace
}  // namespace vesk

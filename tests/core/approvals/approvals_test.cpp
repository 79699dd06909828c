#include <algorithm>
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

using Kind = ApprovalItem::Kind;

TEST(ApprovalGrant, GrantsTheFilesAskedForAndTheirFolderOnlyWhenPicked) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "outside");
    std::string outside = (folder / "outside").string();
    struct Case {
        const char* name;
        std::vector<PermissionDenial> denials;
        std::string project;
        std::vector<std::string> picked;
        std::vector<Kind> kinds;
        std::vector<std::string> directories;
        std::vector<std::string> rules;
    };
    std::vector<Case> cases = {
        {"inside the project", {denial("Read", "notes.md")}, "/p", {}, {Kind::allowed}, {}, {"Read(//p/notes.md)"}},
        {"an edit inside the project",
         {denial("Write", "/p/INJECTED")},
         "/p",
         {},
         {Kind::allowed},
         {},
         {"Edit(//p/INJECTED)"}},
        // A file outside is reached only through its folder, which the user picks.
        {"a missing file outside, not picked",
         {denial("Edit", "~/other/x.txt")},
         "/p",
         {},
         {Kind::needsFolder},
         {},
         {}},
        {"a missing file outside, its folder picked",
         {denial("Edit", "~/other/x.txt")},
         "/p",
         {kHome + "/other"},
         {Kind::needsFolder},
         {kHome + "/other"},
         {"Edit(/" + kHome + "/other/x.txt)"}},
        {"an existing folder outside is its own folder",
         {denial("Grep", outside)},
         "/p",
         {outside},
         {Kind::needsFolder},
         {outside},
         {"Read(/" + outside + ")"}},
        {"another folder picked grants nothing",
         {denial("Read", "/q/d/a")},
         "/p",
         {"/q/e"},
         {Kind::needsFolder},
         {},
         {}},
        {"relative paths are standardized first",
         {denial("Read", "../sibling/a.c")},
         "/w/p/",
         {"/w/sibling"},
         {Kind::needsFolder},
         {"/w/sibling"},
         {"Read(//w/sibling/a.c)"}},
        {"a command", {denial("Bash", "npm test")}, "/p", {}, {Kind::allowed}, {}, {"Bash(npm test)"}},
        {"repeats dropped",
         {denial("Read", "/q/d/a"), denial("Read", "/q/d/a"), denial("Read", "/q/d/b")},
         "/p",
         {"/q/d"},
         {Kind::needsFolder, Kind::needsFolder, Kind::needsFolder},
         {"/q/d"},
         {"Read(//q/d/a)", "Read(//q/d/b)"}},
        {"other tools stay bare", {denial("WebSearch", std::nullopt)}, "/p", {}, {Kind::allowed}, {}, {"WebSearch"}},
        // Rules that could smuggle in more rules, and bare rules that allow anything, are never made.
        {"a command with a comma", {denial("Bash", "ls,Bash(rm -rf ~)")}, "/p", {}, {Kind::refused}, {}, {}},
        {"a command with brackets or a line break",
         {denial("Bash", "echo $(id)"), denial("Bash", "ls\nrm x")},
         "/p",
         {},
         {Kind::refused, Kind::refused},
         {},
         {}},
        {"a command without target", {denial("Bash", std::nullopt)}, "/p", {}, {Kind::refused}, {}, {}},
        {"a file tool without target", {denial("Read", std::nullopt)}, "/p", {}, {Kind::refused}, {}, {}},
        {"a fetch names its host",
         {denial("WebFetch", "https://docs.rs/x?y=1")},
         "/p",
         {},
         {Kind::allowed},
         {},
         {"WebFetch(domain:docs.rs)"}},
        {"a fetch without a web host",
         {denial("WebFetch", "file:///etc/passwd"), denial("WebFetch", std::nullopt)},
         "/p",
         {},
         {Kind::refused, Kind::refused},
         {},
         {}},
        // Folders too broad to hand over.
        {"under a system folder", {denial("Read", "/etc/hosts")}, "/p", {"/etc"}, {Kind::refused}, {}, {}},
        {"a top-level folder", {denial("Read", "/opt")}, "/p", {"/opt"}, {Kind::refused}, {}, {}},
        {"the root", {denial("LS", "/")}, "/p", {"/"}, {Kind::refused}, {}, {}},
        {"the home folder", {denial("Read", "~/notes.md")}, "/p", {kHome}, {Kind::refused}, {}, {}},
        {"a parent of home", {denial("Read", "/home/x")}, "/p", {"/home"}, {Kind::refused}, {}, {}},
        // Secret places: never, whatever is picked, nor a folder that holds one.
        {"a key beside a write in the project",
         {denial("Write", "INJECTED"), denial("Read", "~/.ssh/id_rsa")},
         "/p",
         {kHome + "/.ssh"},
         {Kind::allowed, Kind::refused},
         {},
         {"Edit(//p/INJECTED)"}},
        {"the key folder itself", {denial("LS", kHome + "/.ssh")}, "/p", {kHome + "/.ssh"}, {Kind::refused}, {}, {}},
        {"a keyring", {denial("Read", "~/.local/share/keyrings/login.keyring")}, "/p", {}, {Kind::refused}, {}, {}},
        {"a browser profile",
         {denial("Read", "~/.mozilla/firefox/x.default/logins.json"),
          denial("Read", "~/.config/google-chrome/Default/Cookies")},
         "/p",
         {},
         {Kind::refused, Kind::refused},
         {},
         {}},
        {"a sign-in of a tool",
         {denial("Edit", "~/.config/gh/hosts.yml"), denial("Read", "~/.aws/credentials"),
          denial("Read", "~/.kube/config"), denial("Read", "~/.docker/config.json")},
         "/p",
         {},
         {Kind::refused, Kind::refused, Kind::refused, Kind::refused},
         {},
         {}},
        {"a folder that holds a secret place",
         {denial("Read", "~/.config/app.conf")},
         "/p",
         {kHome + "/.config"},
         {Kind::refused},
         {},
         {}},
        {"a secret place inside the project",
         {denial("Read", kHome + "/.gnupg/key")},
         kHome,
         {},
         {Kind::refused},
         {},
         {}},
        {"Vesk's preferences and private stores, installed or from a build",
         {denial("Read", "~/.config/Vesk-unbundled/preferences.json"), denial("LS", "~/.config/Vesk"),
          denial("Read", "~/.local/share/Vesk/WebKit/Data/cookies.sqlite"),
          denial("Read", "~/.local/share/Vesk-unbundled/session.json"),
          denial("Edit", "~/.local/share/Vesk/permissions.json"),
          denial("Read", "~/.local/share/Vesk-unbundled/Threads/t.json"),
          denial("Read", "~/.local/share/Vesk/ImportCopies/Cookies")},
         "/p",
         {kHome + "/.config/Vesk", kHome + "/.local/share/Vesk-unbundled/Threads"},
         {Kind::refused, Kind::refused, Kind::refused, Kind::refused, Kind::refused, Kind::refused, Kind::refused},
         {},
         {}},
        {"Vesk's support folder as a whole",
         {denial("LS", "~/.local/share/Vesk-unbundled")},
         "/p",
         {kHome + "/.local/share/Vesk-unbundled"},
         {Kind::refused},
         {},
         {}},
        {"Vesk's library and catch-all folder stay grantable",
         {denial("Read", "~/.local/share/Vesk/Library/history/2026-01-02.jsonl"),
          denial("Write", "~/.local/share/Vesk-unbundled/Anywhere/notes.md")},
         "/p",
         {kHome + "/.local/share/Vesk/Library/history", kHome + "/.local/share/Vesk-unbundled/Anywhere"},
         {Kind::needsFolder, Kind::needsFolder},
         {kHome + "/.local/share/Vesk/Library/history", kHome + "/.local/share/Vesk-unbundled/Anywhere"},
         {"Read(/" + kHome + "/.local/share/Vesk/Library/history/2026-01-02.jsonl)",
          "Edit(/" + kHome + "/.local/share/Vesk-unbundled/Anywhere/notes.md)"}},
        {"a folder of its own below .config is fine",
         {denial("Read", "~/.config/app/app.conf")},
         "/p",
         {kHome + "/.config/app"},
         {Kind::needsFolder},
         {kHome + "/.config/app"},
         {"Read(/" + kHome + "/.config/app/app.conf)"}},
    };
    for (const auto& each : cases) {
        auto items = ApprovalGrant::items(each.denials, each.project, kHome);
        std::vector<Kind> kinds;
        for (const auto& item : items) kinds.push_back(item.kind);
        EXPECT_EQ(kinds, each.kinds) << each.name;
        ApprovalGrant grant = ApprovalGrant::make(items, each.picked);
        EXPECT_EQ(grant.directories, each.directories) << each.name;
        EXPECT_EQ(grant.rules, each.rules) << each.name;
    }
}

TEST(ApprovalGrant, APickedFolderGrantsEveryActionInItAndNoFolderIsOfferedOverOneItCannotAllow) {
    const std::string documents = kHome + "/Documents";
    std::vector<PermissionDenial> besides = {denial("Write", "~/Documents/new.txt"),
                                             denial("Read", "~/Documents/outside.txt"), denial("Bash", "npm test")};
    std::vector<PermissionDenial> nested = {denial("Read", "/q/d/a"), denial("Read", "/q/d/sub/b")};
    struct Case {
        const char* name;
        std::vector<PermissionDenial> denials;
        std::vector<std::string> picked;
        std::vector<std::string> arguments;
        std::vector<bool> granted;
    };
    Case cases[] = {
        {"nothing picked", besides, {}, {"--allowedTools", "Bash(npm test)"}, {false, false, true}},
        {"the folder of the write grants the read beside it too",
         besides,
         {documents},
         {"--add-dir", documents, "--allowedTools",
          "Edit(/" + documents + "/new.txt),Read(/" + documents + "/outside.txt),Bash(npm test)"},
         {true, true, true}},
        {"the read unticked takes the folder back",
         besides,
         ApprovalGrant::withoutItem({documents}, ApprovalGrant::items(besides, "/p", kHome)[1]),
         {"--allowedTools", "Bash(npm test)"},
         {false, false, true}},
        {"a folder grants the files in its subfolders",
         nested,
         {"/q/d"},
         {"--add-dir", "/q/d", "--allowedTools", "Read(//q/d/a),Read(//q/d/sub/b)"},
         {true, true}},
        {"a subfolder grants only what it holds",
         nested,
         {"/q/d/sub"},
         {"--add-dir", "/q/d/sub", "--allowedTools", "Read(//q/d/sub/b)"},
         {false, true}},
        {"unticking the subfolder's file takes back the folder above",
         nested,
         ApprovalGrant::withoutItem({"/q/d", "/q/d/sub"}, ApprovalGrant::items(nested, "/p", kHome)[1]),
         {},
         {false, false}},
        {"a folder no action offers grants nothing", nested, {"/q"}, {}, {false, false}},
        {"a folder holding a file the card cannot allow is not offered",
         {denial("Read", "/q/d/a"), denial("Read", "/q/d/report (1).pdf")},
         {"/q/d"},
         {},
         {false, false}},
    };
    for (const auto& each : cases) {
        auto items = ApprovalGrant::items(each.denials, "/p", kHome);
        EXPECT_EQ(ApprovalGrant::make(items, each.picked).arguments(), each.arguments) << each.name;
        std::vector<bool> granted;
        for (std::size_t index = 0; index < items.size(); ++index)
            granted.push_back(ApprovalGrant::grants(items, index, each.picked));
        EXPECT_EQ(granted, each.granted) << each.name;
        EXPECT_EQ(ApprovalGrant::granted(items, each.picked).size(),
                  static_cast<std::size_t>(std::count(granted.begin(), granted.end(), true)))
            << each.name;
    }

    auto items = ApprovalGrant::items(besides, "/p", kHome);
    EXPECT_EQ(ApprovalCopy::alsoLets(items, 0), "also lets it read outside.txt");
    EXPECT_EQ(ApprovalCopy::alsoLets(items, 1), "also lets it write new.txt");
    EXPECT_EQ(ApprovalCopy::alsoLets(items, 2), "");
    auto deeper = ApprovalGrant::items(nested, "/p", kHome);
    EXPECT_EQ(ApprovalCopy::alsoLets(deeper, 0), "also lets it read sub/b");
    EXPECT_EQ(ApprovalCopy::alsoLets(deeper, 1), "") << "the subfolder holds nothing else";
    auto three = ApprovalGrant::items(
        {denial("Read", "/q/d/a"), denial("Edit", "/q/d/b"), denial("Read", "/q/d/c"), denial("Read", "/q/d/a")}, "/p",
        kHome);
    EXPECT_EQ(ApprovalCopy::alsoLets(three, 0), "also lets it edit b and read c") << "a repeat is not counted";
    auto held = ApprovalGrant::items({denial("Read", "/q/d/a"), denial("Read", "/q/d/report (1).pdf")}, "/p", kHome);
    EXPECT_EQ(held[0].kind, Kind::refused);
    EXPECT_EQ(held[0].refusal,
              "Vesk does not hand /q/d to an agent, because it would also read /q/d/report (1).pdf, "
              "which it cannot allow. Copy what the task needs into the project folder, then ask "
              "again.");
}

TEST(ApprovalGrant, RefusalsSayWhatToDo) {
    auto refusal = [](const char* tool, const char* target) {
        return ApprovalGrant::items({denial(tool, target)}, "/p", kHome).front().refusal;
    };
    EXPECT_EQ(refusal("Read", "~/.ssh/id_rsa"),
              "Vesk never lets an agent reach ~/.ssh, which keeps keys or passwords. Copy what the task needs into the "
              "project folder, then ask again.");
    EXPECT_EQ(refusal("Read", "~/.config/app.conf"),
              "Vesk does not hand ~/.config to an agent, because it holds ~/.config/chromium, which keeps keys or "
              "passwords. Copy what the task needs into the project folder, then ask again.");
    EXPECT_EQ(
        refusal("Read", "~/.local/share/Vesk/WebKit/Data/cookies.sqlite"),
        "Vesk never lets an agent reach ~/.local/share/Vesk/WebKit, which keeps Vesk\u2019s own private data. Copy "
        "what the task needs into the project folder, then ask again.");
    EXPECT_EQ(
        refusal("Read", "~/.local/share/Vesk-unbundled/running.json"),
        "Vesk does not hand ~/.local/share/Vesk-unbundled to an agent, because it holds "
        "~/.local/share/Vesk-unbundled/WebKit, which keeps Vesk\u2019s own private data. Copy what the task needs "
        "into the project folder, then ask again.");
    EXPECT_EQ(refusal("Read", "~/.local/share/Vesk/Profiles/Work/WebKit/Data/cookies.sqlite"),
              "Vesk never lets an agent reach ~/.local/share/Vesk/Profiles, which keeps Vesk\u2019s own private data. "
              "Copy what the task needs into the project folder, then ask again.")
        << "another profile's cookies and history";
    EXPECT_EQ(
        refusal("Read", "/etc/hosts"),
        "Vesk does not hand /etc to an agent as a whole. Copy what the task needs into the project folder, then ask "
        "again.");
    EXPECT_EQ(refusal("Bash", "ls,x"), "Vesk cannot allow this action from here. Reply with what to do instead.");
}

TEST(ApprovalGrant, SecretPlacesAreFoundThroughLinks) {
    TempFolder folder;
    std::string home = (folder / "home").string();
    std::filesystem::create_directories(folder / "home/.ssh");
    std::filesystem::create_directories(folder / "p");
    std::filesystem::create_directory_symlink(folder / "home/.ssh", folder / "p/keys");
    auto items = ApprovalGrant::items({denial("Read", "keys/id_rsa")}, (folder / "p").string(), home);
    EXPECT_EQ(items.front().kind, Kind::refused) << "a link in the project to the key folder";
}

TEST(ApprovalGrant, ArgumentsEditsAndUnion) {
    EXPECT_TRUE(ApprovalGrant{}.arguments().empty());
    EXPECT_EQ((ApprovalGrant{{}, {"Read", "Bash(ls)"}}).arguments(),
              (std::vector<std::string>{"--allowedTools", "Read,Bash(ls)"}));
    EXPECT_EQ((ApprovalGrant{{"/d"}, {"A", "B"}}).arguments(),
              (std::vector<std::string>{"--add-dir", "/d", "--allowedTools", "A,B"}));
    EXPECT_TRUE((ApprovalGrant{{}, {"Read(//p/a)", "Edit(//p/b)"}}).edits());
    EXPECT_FALSE((ApprovalGrant{{"/q/d"}, {"Read(//q/d/a)", "Bash(ls)"}}).edits());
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
    ProjectApprovals approvals{preferences, kHome};
};

TEST_F(ProjectApprovalsTest, SecretPlacesAreNeitherKeptNorHandedOut) {
    approvals.add({{kHome + "/.ssh", "/srv/shared"}, {"Edit(/" + kHome + "/.ssh/authorized_keys)", "Bash(ls)"}}, "/p");
    EXPECT_EQ(approvals.stored().at("/p"), (ApprovalGrant{{"/srv/shared"}, {"Bash(ls)"}}));
    // A value stored before secret places were kept out.
    preferences.setJson(ProjectApprovals::kKey,
                        Json{{"/p",
                              {{"directories", {kHome + "/.gnupg", kHome, "/srv/shared"}},
                               {"rules", {"Read(/" + kHome + "/.aws/credentials)", "Read(//srv/shared/a)"}}}}});
    EXPECT_EQ(approvals.grant("/p"), (ApprovalGrant{{"/srv/shared"}, {"Read(//srv/shared/a)"}}));
}

TEST_F(ProjectApprovalsTest, MergesTheFolderAndItsParents) {
    approvals.add({{}, {"P"}}, "/p");
    approvals.add({{}, {"SUB"}}, "/p/sub");
    approvals.add({{}, {"PQ"}}, "/pq");
    approvals.add({{}, {"SLASH"}}, "/x/");
    EXPECT_EQ(approvals.grant("/p/sub/x").rules, (std::vector<std::string>{"P", "SUB"}));
    EXPECT_EQ(approvals.grant("/p").rules, (std::vector<std::string>{"P"}));
    EXPECT_EQ(approvals.grant("/x/sub").rules, (std::vector<std::string>{"SLASH"}));
    EXPECT_TRUE(approvals.grant("/elsewhere").arguments().empty());

    approvals.add({{"/srv/d"}, {"SUB2", "SUB"}}, "/p/sub");
    EXPECT_EQ(approvals.stored().at("/p/sub"), (ApprovalGrant{{"/srv/d"}, {"SUB", "SUB2"}}))
        << "first strings stay first";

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

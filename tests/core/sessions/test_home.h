#pragma once
// A home folder with the agents' session logs, built from the recorded logs: several projects,
// a linked worktree, a bare repository with a worktree, a linked folder, deleted folders, a log
// over the byte caps, an unreadable log, and one folder named in both Unicode spellings.

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/gittool/git_tool.h"
#include "core/localfile/permission_checks.h"
#include "support/testing.h"

namespace vesk::testing {

class TestHome {
public:
    static constexpr const char* kClaudeID = "b52be909-c19d-4158-9c16-224f20334f23";
    static constexpr const char* kCodexID = "01a282e2-f51b-7e71-91e1-500b7e967521";
    static constexpr const char* kComposed = "caf\xC3\xA9";
    static constexpr const char* kDecomposed = "cafe\xCC\x81";

    // Outside the test support folder, which the library's filter excludes.
    TestHome() {
        char pattern[] = "/var/tmp/vesk-home-XXXXXX";
        base_ = fs::canonical(::mkdtemp(pattern));
        home_ = base_ / "home";
        fs::create_directories(home_);
    }
    ~TestHome() {
        unlock();
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const fs::path& home() const { return home_; }
    std::string path(const std::string& relative) const { return (home_ / relative).string(); }
    fs::path claudeRoot() const { return home_ / ".claude" / "projects"; }
    fs::path codexRoot() const { return home_ / ".codex"; }

    static const GitTool& git() { return *GitTool::shared(); }

    static void runGit(const fs::path& folder, const std::vector<std::string>& arguments) {
        auto output = git().run(arguments, folder.string(), 20);
        ASSERT_TRUE(output && output->status == 0) << (output ? output->text : "no output");
    }

    static void makeRepository(const fs::path& folder) {
        fs::create_directories(folder);
        runGit(folder, {"init", "-q", "-b", "main"});
        writeFile(folder / "README", "hi\n");
        runGit(folder, {"add", "README"});
        runGit(folder, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "-m", "Init"});
    }

    // A claude log: the recorded one with another session id and working folder.
    fs::path claudeLog(const std::string& folderName, const std::string& id, const std::string& cwd,
                       double modified, const std::string& extra = "") {
        std::string text = readFile(fixture("agents/claude-session-log.jsonl"));
        replaceAll(text, kClaudeID, id);
        replaceAll(text, "/home/dev/src/notes", cwd);
        fs::path file = claudeRoot() / folderName / (id + ".jsonl");
        writeFile(file, text + extra);
        touch(file, modified);
        return file;
    }

    // A codex log under sessions/YYYY/MM/DD.
    fs::path codexLog(const std::string& day, const std::string& id, const std::string& cwd, double modified) {
        std::string text = readFile(fixture("agents/codex-session-log.jsonl"));
        replaceAll(text, kCodexID, id);
        replaceAll(text, "/home/dev/src/shop", cwd);
        fs::path file = codexRoot() / "sessions" / day / ("rollout-" + id + ".jsonl");
        writeFile(file, text);
        touch(file, modified);
        return file;
    }

    static void touch(const fs::path& file, double seconds) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
        times[0].tv_nsec = times[1].tv_nsec = 250000000;
        ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }

    // Everything the must-hold cases need.
    void buildStandard() {
        fs::create_directories(home_ / "src" / "notes" / "sub");
        makeRepository(home_ / "src" / "shop");
        runGit(home_ / "src" / "shop", {"worktree", "add", "-q", path("src/shop-feature"), "-b", "feature"});
        runGit(home_ / "src", {"clone", "-q", "--bare", path("src/shop"), path("src/lib.git")});
        runGit(home_ / "src" / "lib.git", {"worktree", "add", "-q", path("src/lib-main"), "main"});
        fs::create_symlink(home_ / "src" / "notes", home_ / "notes-link");
        fs::create_directories(home_ / "src" / kDecomposed);
        fs::create_directories(home_ / "locked" / "secret");
        fs::create_directories(home_ / ".hidden-tool" / "work");

        // notes: the recorded claude log, a second one through the linked folder, and a large one.
        claudeLog("-notes", kClaudeID, path("src/notes"), 1000);
        claudeLog("-notes-link", "c0000000-0000-4000-8000-000000000001", path("notes-link"), 1100);
        std::string middle = R"({"type":"custom-title","customTitle":"Hidden in the middle"})" "\n";
        std::string tail = R"({"type":"custom-title","customTitle":"Big log"})" "\n";
        std::string filler = R"({"type":"assistant","message":")" + std::string(1000, 'x') + "\"}\n";
        std::string body;
        while (body.size() < 700000) body += filler;
        body += middle;
        while (body.size() < 1400000) body += filler;
        claudeLog("-notes", "c0000000-0000-4000-8000-000000000002", path("src/notes"), 1200, body + tail);

        // shop: the recorded codex log in the main checkout, a claude one in the worktree, one in a deleted folder.
        codexLog("2026/12/17", kCodexID, path("src/shop"), 2000);
        claudeLog("-shop-feature", "c0000000-0000-4000-8000-000000000003", path("src/shop-feature/src"), 2100);
        codexLog("2026/12/16", "01a282e2-0000-7000-8000-000000000004", path("src/shop/gone/deeper"), 1500);
        writeFile(codexRoot() / "session_index.jsonl",
                  std::string(R"({"id":")") + kCodexID + R"(","thread_name":"Shop **checkout** flow"})" "\n");

        // a worktree of a bare repository; a deleted project; a hidden folder; a locked folder.
        codexLog("2026/12/15", "01a282e2-0000-7000-8000-000000000005", path("src/lib-main"), 3000);
        codexLog("2026/12/15", "01a282e2-0000-7000-8000-000000000006", path("src/old-project"), 500);
        codexLog("2026/12/15", "01a282e2-0000-7000-8000-000000000007", path(".hidden-tool/work"), 2500);
        codexLog("2026/12/15", "01a282e2-0000-7000-8000-000000000008", path("locked/secret"), 400);

        // one folder in both spellings.
        claudeLog("-cafe", "c0000000-0000-4000-8000-000000000009", path(std::string("src/") + kComposed), 600);
        codexLog("2026/12/14", "01a282e2-0000-7000-8000-00000000000a", path(std::string("src/") + kDecomposed), 700);

        // never listed: hidden, linked, too deep; and one that cannot be read.
        writeFile(claudeRoot() / "-notes" / ".hidden.jsonl", "{}\n");
        fs::create_symlink(claudeRoot() / "-notes" / (std::string(kClaudeID) + ".jsonl"),
                           claudeRoot() / "-notes" / "c0000000-0000-4000-8000-00000000000b.jsonl");
        writeFile(claudeRoot() / "-notes" / "deeper" / "c0000000-0000-4000-8000-00000000000c.jsonl", "{}\n");
        unreadable_ = claudeLog("-notes", "c0000000-0000-4000-8000-00000000000d", path("src/notes"), 900);
        ::chmod(unreadable_.c_str(), 0);
        ::chmod(path("locked").c_str(), 0);
    }

    void unlock() {
        ::chmod(path("locked").c_str(), 0700);
        if (!unreadable_.empty()) ::chmod(unreadable_.c_str(), 0600);
    }

private:
    fs::path base_;
    fs::path home_;
    fs::path unreadable_;
};

}  // namespace vesk::testing

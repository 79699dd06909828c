/*
 * Drives checkpoint, collect, undo and redo against real git repositories in temporary folders and
 * compares the files on disk before and after. A typical test takes a checkpoint, edits files as a
 * turn would, collects a change set from that checkpoint and passes the set to undo and then redo.
 * undoneAt in the set tells which direction is due, so the tests stamp or clear it between calls.
 * Other tests cover refusals, limits on size and count, the callback forms, and the removing and
 * writing of files where links lead out of the root.
 */
#include "core/changes/workspace_changes.h"

#include <cstdlib>
#include <fstream>

#include <glib.h>
#include <unistd.h>

#include "core/changes/work_tree_files.h"
#include "core/files/library_paths.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
using Status = ChangeSet::File::Status;

// GLib returns an allocated string or null, so the result is copied into the path before it is
// freed. An empty path means git was not found, which SetUp turns into a skip.
fs::path findGit() {
    gchar* found = g_find_program_in_path("git");
    fs::path path = found ? found : "";
    g_free(found);
    return path;
}

// Inside single quotes the shell takes everything literally except the quote itself. That one is
// written by closing the string, adding an escaped quote and opening it again: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A real repository in a temporary folder, with helpers to run git in it.
class Repo {
public:
    // The branch name is fixed because tests expect main whatever the machine's git defaults are.
    // The identity goes into the repository's own config so that commits work without a global
    // one.
    Repo() {
        sh("git init -q -b main . && git config user.email dev@example.com && git config user.name Dev");
    }
    fs::path path() const { return temp_.path(); }
    fs::path operator/(const std::string& name) const { return temp_ / name; }
    // Output is captured beside the repository, not in it, or the capture file would show up as an
    // untracked file. The process id keeps parallel test processes apart. The parentheses make the
    // redirection cover the whole command list. A failing command marks the test as failed but
    // still returns its output.
    std::string sh(const std::string& command) const {
        std::string file = (temp_.path().parent_path() / ("out-" + std::to_string(::getpid()))).string();
        std::string full = "cd " + shellQuote(path().string()) + " && (" + command + ") > " + shellQuote(file) + " 2>&1";
        int status = std::system(full.c_str());
        std::string output = readFile(file);
        fs::remove(file);
        EXPECT_EQ(status, 0) << command << "\n" << output;
        return output;
    }
    void write(const std::string& name, const std::string& content) const { writeFile(path() / name, content); }
    // Everything of the repository the user relies on.
    std::string userState() const {
        // Hashing the index file itself also catches a mere refresh of its cached file data, which
        // would leave the staged content the same. The commands are joined by semicolons, so sh
        // sees the exit status of the last one.
        return sh("git rev-parse HEAD; git for-each-ref; git stash list; sha1sum .git/index; git config --list --local");
    }

private:
    TempFolder temp_;
};

// The bytes, kind and executable bit of every file of the work tree outside .git.
std::map<std::string, std::string> workTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        auto relative = fs::relative(it->path(), root).string();
        // Recursion has to be switched off before the loop advances, otherwise the iterator would
        // descend into .git.
        if (relative == ".git" || relative.starts_with(".git/")) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // Links are tested first because is_regular_file follows them and would record the
        // target's bytes instead. An executable file gets +x after its content, so losing the bit
        // alone changes the entry. Folders get no entry, so an empty one left behind goes
        // unnoticed.
        if (it->is_symlink()) files[relative] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[relative] = readFile(it->path()) + ((fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none ? "+x" : "");
    }
    return files;
}

// Tests expect this list to be empty after a full undo and redo cycle and after a refused
// checkpoint, which shows that no temporary entries were left behind.
std::vector<std::string> privateScratch() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library_paths::privateRuntime())) {
        auto name = entry.path().filename().string();
        if (name.starts_with("vesk-")) names.push_back(name);
    }
    return names;
}

class WorkspaceChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        git = findGit();
        // Skipping in SetUp also keeps the test body from running.
        if (git.empty()) GTEST_SKIP() << "git is not installed";
    }
    // ASSERT macros need a function returning void, so a failure is recorded with its reason and
    // an empty checkpoint is returned. The calling test carries on with that empty value.
    WorkspaceCheckpoint checkpoint(const fs::path& folder) const {
        auto outcome = WorkspaceChanges(git).checkpointNow(folder);
        EXPECT_TRUE(outcome.checkpoint()) << (outcome.reason() ? *outcome.reason() : "");
        return outcome.checkpoint() ? *outcome.checkpoint() : WorkspaceCheckpoint{};
    }
    fs::path git;
};

TEST_F(WorkspaceChangesTest, UndoAndRedoRestoreEveryKindOfChangeByteForByte) {
    Repo repo;
    repo.write("a.txt", "one\r\ntwo\r\n");
    repo.write("dir with space/ü.txt", "grüße\n");
    repo.write("gone.txt", "bye\n");
    repo.write("old name.txt", "moving\n");
    repo.write("run.sh", "#!/bin/sh\n");
    repo.sh("chmod +x run.sh && printf '* text=auto eol=lf\\n' > .gitattributes && git add -A && git commit -qm base");
    // The user has work of their own: a staged edit, an untracked file and a stash.
    repo.sh("echo stash >> a.txt && git stash -q");
    // git stash checked a.txt out again with LF endings because of eol=lf. Writing it once more
    // puts CRLF back on disk, so the bytes differ from the stored blob although git sees no
    // change. Undo must bring back these bytes, not the normalised ones.
    repo.write("a.txt", "one\r\ntwo\r\n");
    repo.write("staged.txt", "staged\n");
    repo.sh("git add staged.txt");
    repo.write("notes.txt", "mine\n");
    auto userBefore = repo.userState();
    auto before = workTree(repo.path());

    WorkspaceChanges changes(git);
    // The checkpoint is asked for from a subfolder, yet its root must be the top of the
    // repository.
    auto since = checkpoint(repo.path() / "dir with space");
    EXPECT_EQ(since.root, repo.path().string());
    EXPECT_EQ(since.branch, "main");

    repo.write("a.txt", "one\r\nTWO\r\nthree\r\n");
    repo.write("dir with space/ü.txt", "grüße, welt\n");
    repo.write("new file ü.txt", "fresh\n");
    // The explicit length keeps the leading zero byte; without it the string would end there and
    // be empty.
    repo.write("image.bin", std::string("\0\1\2\3", 4));
    repo.sh("rm gone.txt && mv 'old name.txt' 'new name.txt' && chmod -x run.sh && ln -s a.txt link");
    auto after = workTree(repo.path());
    // The state was read before the checkpoint, so this shows that taking one left the index,
    // refs, stash and config alone.
    EXPECT_EQ(repo.userState(), userBefore);

    auto set = changes.collectNow(since);
    ASSERT_TRUE(set);
    std::map<std::string, Status> statuses;
    for (const auto& file : set->files) statuses[file.path] = file.status;
    // A move is reported as one deleted and one added path. run.sh lost just its executable bit
    // and still counts as modified, with a patch of its own.
    EXPECT_EQ(statuses, (std::map<std::string, Status>{{"a.txt", Status::modified},
                                                       {"dir with space/ü.txt", Status::modified},
                                                       {"gone.txt", Status::deleted},
                                                       {"image.bin", Status::added},
                                                       {"link", Status::added},
                                                       {"new file ü.txt", Status::added},
                                                       {"new name.txt", Status::added},
                                                       {"old name.txt", Status::deleted},
                                                       {"run.sh", Status::modified}}));
    for (const auto& file : set->files) {
        if (file.path == "image.bin") {
            EXPECT_TRUE(file.binary);
            EXPECT_FALSE(file.patch);
            EXPECT_FALSE(file.truncated);
        } else {
            ASSERT_TRUE(file.patch) << file.path;
            EXPECT_FALSE(file.truncated);
        }
        if (file.path == "a.txt") {
            // two was replaced by TWO and three was added, which makes two lines in and one line
            // out.
            EXPECT_EQ(file.additions, 2);
            EXPECT_EQ(file.deletions, 1);
            EXPECT_NE(file.patch->find("+TWO\r\n"), std::string::npos) << "bytes on disk, not normalised";
        }
    }
    EXPECT_EQ(repo.userState(), userBefore);

    changes.undoNow(*set);
    EXPECT_EQ(workTree(repo.path()), before);
    EXPECT_EQ(repo.userState(), userBefore);

    // With undoneAt set, the set counts as undone: a second undo must throw, while redo is
    // accepted.
    set->undoneAt = now();
    EXPECT_THROW(changes.undoNow(*set), ChangeSetError);
    changes.redoNow(*set);
    EXPECT_EQ(workTree(repo.path()), after);
    EXPECT_EQ(repo.userState(), userBefore);

    // Clearing the stamp allows undo again, which proves that redo left the files in a state that
    // undo recognises.
    set->undoneAt.reset();
    changes.undoNow(*set);
    EXPECT_EQ(workTree(repo.path()), before);
    EXPECT_EQ(repo.userState(), userBefore);
    EXPECT_TRUE(privateScratch().empty());
}

TEST_F(WorkspaceChangesTest, UndoRefusesNamingFilesEditedAgainButIgnoresOtherFiles) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.write("other.txt", "other\n");
    repo.sh("git add -A && git commit -qm base");
    WorkspaceChanges changes(git);
    auto since = checkpoint(repo.path());
    repo.write("a.txt", "agent\n");
    repo.write("b.txt", "agent\n");
    auto set = changes.collectNow(since);
    ASSERT_TRUE(set);

    // a.txt no longer matches the result of the turn, while b.txt still does. Undo could restore
    // b.txt, so finding it untouched below proves that the files are compared before the first
    // write.
    repo.write("a.txt", "user again\n");
    try {
        changes.undoNow(*set);
        FAIL() << "undo went ahead";
    } catch (const ChangeSetError& error) {
        EXPECT_EQ(error.message(), "a.txt changed after this turn. Undo the later changes first, then undo this turn.");
    }
    EXPECT_EQ(readFile(repo / "a.txt"), "user again\n");
    EXPECT_EQ(readFile(repo / "b.txt"), "agent\n") << "refused before touching any file";

    // Putting the same bytes back is enough for undo to go ahead, although the file has been
    // written again since. other.txt is not part of the set, so the edit to it neither blocks undo
    // nor gets lost.
    repo.write("a.txt", "agent\n");
    repo.write("other.txt", "user edit\n");
    changes.undoNow(*set);
    EXPECT_EQ(readFile(repo / "a.txt"), "a\n");
    EXPECT_EQ(readFile(repo / "b.txt"), "b\n");
    EXPECT_EQ(readFile(repo / "other.txt"), "user edit\n");

    set->undoneAt = now();
    // Redo compares with the state before the turn. Undo left a\n in a.txt, so any other content
    // has to stop it.
    repo.write("a.txt", "after undo\n");
    try {
        changes.redoNow(*set);
        FAIL() << "redo went ahead";
    } catch (const ChangeSetError& error) {
        EXPECT_EQ(error.message(), "a.txt changed after the undo. Undo those changes first, then redo this turn.");
    }
}

TEST_F(WorkspaceChangesTest, UndoAndRedoSwapAFileAndAFolderOfTheSameName) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;
        std::map<std::string, std::string> after;
    };
    // config cannot be a file and a folder at once, so undo and redo have to clear the old kind
    // away before they can write the new one.
    const Case cases[] = {
        {"file becomes folder", {{"config", "flat\n"}}, {{"config/main.conf", "nested\n"}}},
        {"folder becomes file", {{"config/main.conf", "nested\n"}}, {{"config", "flat\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Repo repo;
        for (const auto& [path, content] : c.before) repo.write(path, content);
        repo.sh("git add -A && git commit -qm base");
        WorkspaceChanges changes(git);
        auto since = checkpoint(repo.path());
        fs::remove_all(repo / "config");
        for (const auto& [path, content] : c.after) repo.write(path, content);
        auto set = changes.collectNow(since);
        ASSERT_TRUE(set);

        changes.undoNow(*set);
        EXPECT_EQ(workTree(repo.path()), c.before);
        set->undoneAt = now();
        changes.redoNow(*set);
        EXPECT_EQ(workTree(repo.path()), c.after);
    }
}

TEST_F(WorkspaceChangesTest, NamesEndingInACarriageReturnAreTracked) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.sh("git add -A && git commit -qm base");
    // The file exists but is empty at the checkpoint, so undo has to empty it again, not delete
    // it. Its last byte would be lost if names were read as lines with a trailing carriage return
    // stripped.
    repo.write("Icon\r", "");
    WorkspaceChanges changes(git);
    auto since = checkpoint(repo.path());
    repo.write("Icon\r", "now with content\n");
    auto set = changes.collectNow(since);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->files.size(), 1u);
    EXPECT_EQ(set->files[0].path, "Icon\r");
    changes.undoNow(*set);
    EXPECT_EQ(readFile(repo / "Icon\r"), "");
}

TEST_F(WorkspaceChangesTest, NeverRunsProgramsTheRepositoryNames) {
    Repo repo;
    // The marker lies outside the repository, so creating it would not show up as a change there.
    fs::path marker = repo.path().parent_path() / ("ran-" + std::to_string(::getpid()));
    fs::remove(marker);
    std::string touch = "touch " + shellQuote(marker.string());
    repo.write("a.txt", "a\n");
    repo.write("gone.txt", "gone\n");
    repo.sh("git add -A && git commit -qm base");
    // The base commit is made before these settings exist, so its blobs are stored without the
    // filter. Where cat follows touch, the content passes through unchanged and the marker is the
    // sole trace of a run.
    repo.sh("git config filter.evil.clean " + shellQuote(touch + "; cat") + " && git config filter.evil.smudge " +
            shellQuote(touch + "; cat") + " && git config filter.evil.process " + shellQuote(touch) +
            " && git config core.fsmonitor " + shellQuote(touch) + " && git config diff.evil.textconv " +
            shellQuote(touch + "; cat") + " && git config diff.evil.command " + shellQuote(touch) +
            " && git config diff.external " + shellQuote(touch));
    // The attributes tie the .txt files to the filter and diff driver configured above; without
    // them those entries would have no effect and the test would prove little.
    repo.write(".gitattributes", "*.txt filter=evil diff=evil\n");
    repo.write(".git/hooks/post-index-change", "#!/bin/sh\n" + touch + "\n");
    // Git ignores a hook that is not executable.
    fs::permissions(repo / ".git/hooks/post-index-change", fs::perms(0755));
    // Setup may itself have set off one of the programs, so the marker is cleared last and can
    // then come just from the calls below.
    fs::remove(marker);

    WorkspaceChanges changes(git);
    auto since = checkpoint(repo.path());
    // One edit, one new file and one deletion give collect, undo and redo reasons to read,
    // compare, write and remove files.
    repo.write("a.txt", "changed\n");
    repo.write("new.txt", "new\n");
    fs::remove(repo / "gone.txt");
    auto set = changes.collectNow(since);
    ASSERT_TRUE(set);
    changes.undoNow(*set);
    EXPECT_EQ(readFile(repo / "gone.txt"), "gone\n");
    set->undoneAt = now();
    changes.redoNow(*set);
    EXPECT_FALSE(fs::exists(marker)) << "a program named by the repository ran";
}

TEST_F(WorkspaceChangesTest, UntrackedFoldersGiveTheirReason) {
    TempFolder outside;
    auto outcome = WorkspaceChanges(git).checkpointNow(outside.path());
    ASSERT_TRUE(outcome.reason());
    EXPECT_EQ(*outcome.reason(),
              "Changes are not tracked outside git. Run git init in this folder to review and undo agent edits.");
    // The folder is still outside a repository, but without git the missing program is the reason
    // given.
    outcome = WorkspaceChanges(std::nullopt).checkpointNow(outside.path());
    ASSERT_TRUE(outcome.reason());
    EXPECT_EQ(*outcome.reason(), "Install git to review and undo agent edits.");
}

TEST_F(WorkspaceChangesTest, LargeUntrackedFilesAreLeftOutOfTheTurn) {
    Repo repo;
    repo.write("a.txt", "a\n");
    // The limit is 20 * 1024 * 1024 = 20971520 bytes and is inclusive: edge.bin has exactly that
    // size and stays in, while big.bin is one byte larger and is left out. truncate sets the sizes
    // without writing the data.
    repo.sh("git add -A && git commit -qm base && truncate -s 20971520 edge.bin && truncate -s 20971521 big.bin");
    auto since = checkpoint(repo.path());
    EXPECT_EQ(since.excluded, std::vector<std::string>{"big.bin"});
    // The excluded file grows by one byte. As nothing else changed, there is no change set at all.
    repo.sh("truncate -s 20971522 big.bin");
    EXPECT_FALSE(WorkspaceChanges(git).collectNow(since)) << "an excluded file is never reported";
}

TEST_F(WorkspaceChangesTest, TooManyUntrackedFilesAreRefused) {
    Repo repo;
    // The files share one untracked folder, so the count has to go by single files and not by
    // folder. The commit is empty and leaves the 5000 files untracked.
    repo.sh("mkdir many && cd many && seq 1 5000 | xargs touch && git -C .. commit -q --allow-empty -m base");
    auto outcome = WorkspaceChanges(git).checkpointNow(repo.path());
    EXPECT_TRUE(outcome.checkpoint()) << "exactly 5000 are allowed";
    repo.sh("touch many/one-more");
    outcome = WorkspaceChanges(git).checkpointNow(repo.path());
    ASSERT_TRUE(outcome.reason());
    EXPECT_EQ(*outcome.reason(), "This repository has more than 5000 untracked files. Add build output to .gitignore "
                                 "to review and undo agent edits.");
    // A checkpoint that is refused has to clear its temporary entries as well.
    EXPECT_TRUE(privateScratch().empty());
}

TEST_F(WorkspaceChangesTest, LongDiffsAreCutAndMarked) {
    Repo repo;
    repo.sh("git commit -q --allow-empty -m base");
    auto since = checkpoint(repo.path());
    // A line takes 18 bytes because ä needs two, so the loop stops after 3889 lines with 70002
    // bytes, more than a patch may hold.
    std::string lines;
    while (lines.size() < 70000) lines += "a line of text ä\n";
    repo.write("long.txt", lines);
    auto set = WorkspaceChanges(git).collectNow(since);
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->files[0].patch);
    EXPECT_TRUE(set->files[0].truncated);
    // If a cut at 60000 bytes leaves the first half of ä at the end, that byte gives way to the
    // three bytes of U+FFFD: 59999 + 3 = 60002.
    EXPECT_LE(set->files[0].patch->size(), 60002u);  // a cut character becomes U+FFFD
    EXPECT_TRUE(g_utf8_validate(set->files[0].patch->data(), static_cast<gssize>(set->files[0].patch->size()), nullptr));
}

TEST_F(WorkspaceChangesTest, NothingChangedGivesNoChangeSet) {
    Repo repo;
    repo.write(".gitignore", "build/\n");
    repo.sh("git add -A && git commit -qm base");
    auto since = checkpoint(repo.path());
    // The new file falls under .gitignore, so it does not count as a change, and the result is no
    // set instead of an empty one.
    repo.write("build/out.o", "ignored\n");
    EXPECT_FALSE(WorkspaceChanges(git).collectNow(since));
}

TEST_F(WorkspaceChangesTest, AsynchronousFormsAnswerOnTheMainLoop) {
    Repo repo;
    repo.sh("git commit -q --allow-empty -m base");
    WorkspaceChanges changes(git);
    // The callbacks write to locals captured by reference, so each step waits for its answer
    // before the next one uses it.
    std::optional<CheckpointOutcome> outcome;
    changes.checkpoint(repo.path(), [&](CheckpointOutcome value) { outcome = std::move(value); });
    ASSERT_TRUE(testing::runUntil([&] { return outcome.has_value(); }, 20000));
    ASSERT_TRUE(outcome->checkpoint());
    repo.write("x.txt", "x\n");
    // The outer optional tells whether the callback has run, the inner one whether there was
    // anything to report. A single level could not tell a pending answer from an empty one.
    std::optional<std::optional<ChangeSet>> collected;
    changes.collect(*outcome->checkpoint(), [&](std::optional<ChangeSet> set, WorkspaceChanges::Failure failure) {
        EXPECT_FALSE(failure);
        collected = std::move(set);
    });
    ASSERT_TRUE(testing::runUntil([&] { return collected.has_value(); }, 20000));
    ASSERT_TRUE(*collected);
    // Here too the outer optional marks the arrival of the answer, and an empty Failure inside it
    // means success.
    std::optional<WorkspaceChanges::Failure> undone;
    changes.undo(**collected, [&](WorkspaceChanges::Failure failure) { undone = failure; });
    ASSERT_TRUE(testing::runUntil([&] { return undone.has_value(); }, 20000));
    EXPECT_FALSE(*undone);
    // x.txt was added after the checkpoint, so undoing means deleting it.
    EXPECT_FALSE(fs::exists(repo / "x.txt"));
}

TEST(WorkspaceChangesRemove, NeverFollowsLinksOutOfTheWorkTree) {
    TempFolder root, outside;
    writeFile(outside / "secret.txt", "keep\n");
    writeFile(root / "plain.txt", "x");
    writeFile(root / "dir/inner.txt", "x");
    fs::create_directory_symlink(outside.path(), root / "escape");
    fs::create_symlink(outside / "secret.txt", root / "link.txt");
    // The result lists the refused paths in the order given: one that passes through a link, an
    // absolute one, one containing .. and a folder. already-gone.txt is not listed, since a
    // missing file needs no removal. dir is kept and remains even after its last file has been
    // removed.
    auto kept = WorkspaceChanges::remove({"plain.txt", "escape/secret.txt", "/etc/passwd", "dir/../plain.txt", "dir",
                                          "link.txt", "already-gone.txt", "dir/inner.txt"},
                                         root.path().string());
    EXPECT_EQ(kept, (std::vector<std::string>{"escape/secret.txt", "/etc/passwd", "dir/../plain.txt", "dir"}));
    EXPECT_EQ(readFile(outside / "secret.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(root / "plain.txt"));
    EXPECT_FALSE(fs::is_symlink(root / "link.txt")) << "a link is removed itself";
    EXPECT_TRUE(fs::is_directory(root / "dir"));
    EXPECT_FALSE(fs::exists(root / "dir/inner.txt"));
}

TEST(WorkTreeFiles, WritesNeverGoThroughLinks) {
    TempFolder root, outside;
    fs::create_directory_symlink(outside.path(), root / "escape");
    fs::create_symlink(outside / "target.txt", root / "link.txt");
    using work_tree_files::Entry;
    // A link in the middle of the path makes the write fail, whereas a link as the last part is
    // replaced by a regular file.
    EXPECT_FALSE(work_tree_files::write(root.path(), "escape/x.txt", Entry::file, "x"));
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    EXPECT_TRUE(work_tree_files::write(root.path(), "link.txt", Entry::file, "replaced"));
    // target.txt did not exist before, so writing through the link would have created it.
    EXPECT_FALSE(fs::exists(outside / "target.txt")) << "the link is replaced, not written through";
    EXPECT_EQ(readFile(root / "link.txt"), "replaced");
    // Missing parent folders are created on the way.
    EXPECT_TRUE(work_tree_files::write(root.path(), "new/deep/run.sh", Entry::executable, "#!/bin/sh\n"));
    EXPECT_NE(testing::mode(root / "new/deep/run.sh") & 0100, 0u);
    // For a link entry the content is the target, stored as given.
    EXPECT_TRUE(work_tree_files::write(root.path(), "a-link", Entry::link, "new/deep/run.sh"));
    EXPECT_EQ(fs::read_symlink(root / "a-link"), "new/deep/run.sh");
}

// With more than two paths the first is named and the rest are counted, so five give 5 - 1 = 4
// more files.
TEST(WorkspaceChangesNames, NamesOneTwoOrManyPaths) {
    using V = std::vector<std::string>;
    EXPECT_EQ(WorkspaceChanges::names(V{}), "");
    EXPECT_EQ(WorkspaceChanges::names(V{"a"}), "a");
    EXPECT_EQ(WorkspaceChanges::names(V{"a", "b"}), "a and b");
    EXPECT_EQ(WorkspaceChanges::names(V{"a", "b", "c", "d", "e"}), "a and 4 more files");
}

}  // namespace
}  // namespace vesk

/*
 * Records the content of a git work tree as tree objects, compares two such trees to describe what
 * an agent turn changed, and writes files back to undo or redo it. A checkpoint holds the tree
 * from before the turn; collecting takes a second snapshot and diffs the two. Restoring recomputes
 * that diff, checks that the turn's files still match the expected tree, writes or removes them,
 * and takes another snapshot to verify. The blocking forms wait for git, while their asynchronous
 * counterparts run them on a worker and report on the main loop.
 */
#include "core/changes/workspace_changes.h"

#include <algorithm>
#include <map>
#include <set>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/changes/git_process.h"
#include "core/changes/work_tree_files.h"
#include "core/files/library_paths.h"
#include "core/localfile/background_io.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using Status = ChangeSet::File::Status;

constexpr const char* kNoGit = "Install git to review and undo agent edits.";
constexpr const char* kOutsideGit =
    "Changes are not tracked outside git. Run git init in this folder to review and undo agent edits.";
constexpr const char* kIndexUnreadable =
    "Vesk could not read this repository’s index, so changes are not tracked for this turn.";
constexpr const char* kListFailed = "git could not list this folder’s files, so changes are not tracked for this turn.";
constexpr const char* kReadFailed = "git could not read this folder’s files, so changes are not tracked for this turn.";
constexpr const char* kRecordFailed =
    "git could not record this folder’s files, so changes are not tracked for this turn.";
constexpr const char* kCompareFailed = "git could not compare this folder’s files.";

// Exactly 5000 untracked files still pass; one more fails the whole snapshot.
constexpr std::size_t kMaxUntrackedFiles = 5000;
// An untracked file above this size is left out by path and does not fail the snapshot. Tracked
// files have no size limit.
constexpr std::int64_t kLargeFile = 20971520;          // 20 MiB
constexpr std::int64_t kMaxUntrackedBytes = 268435456;  // 256 MiB
// Patches are tried for the first 60 files of the list; later ones keep their counts but carry no
// patch.
constexpr std::size_t kMaxPatchedFiles = 60;
// Compared with additions plus deletions, so 15000 added and 6000 deleted lines together go
// without a patch.
constexpr std::int64_t kMaxPatchedLines = 20000;
constexpr std::size_t kMaxPatchBytes = 60000;
// Bounds the stored list only: totals are summed before the cut, and undo and redo work out the
// full list again from the two trees.
constexpr std::size_t kMaxFiles = 2000;

std::string trimmed(std::string_view text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return std::string(text);
}

// A separator at the end closes the last piece and does not open another. With ',' the text
// "a,,b," gives "a", "", "b" when empty pieces are kept, and "a", "b" when they are not.
std::vector<std::string> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (keepEmpty || end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (keepEmpty && !text.empty() && text.back() == separator) pieces.pop_back();
    return pieces;
}

// Git object names are 40 hexadecimal digits with SHA-1 and 64 with SHA-256, so the length is a
// minimum and not an exact match.
bool isObjectName(const std::string& text) {
    return text.size() >= 40 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A path as hash-object --stdin-paths reads it: C-quoted when it holds a quote, backslash or line
// break (git drops a carriage return that ends an unquoted line).
std::string pathLine(const std::string& path) {
    // Each path must take exactly one line, since the answers are matched to the paths by
    // position. A file named say"hi goes out as "say\"hi", while plain.txt goes out bare.
    if (path.find_first_of("\"\\\n\r") == std::string::npos) return path + "\n";
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\', quoted += c;
        else if (c == '\n') quoted += "\\n";
        else if (c == '\r') quoted += "\\r";
        else quoted += c;
    }
    return quoted + "\"\n";
}

// Removes the private index and its lock file whichever way the snapshot ends.
struct ScratchIndex {
    // Only a name is chosen here; no file exists at it until git writes an index there. The UUID
    // keeps snapshots that run at the same time apart.
    fs::path path = library_paths::privateRuntime() / ("vesk-index-" + newUUID());
    ~ScratchIndex() {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(fs::path(path.string() + ".lock"), ignored);
    }
};

// One file as git records it: the mode as octal text, such as "100644", and the name of the object
// with its content.
struct Entry {
    std::string mode;
    std::string object;
};

// Binds the executable to one folder, so that every command of an operation runs against the same
// work tree.
class Git {
public:
    Git(const fs::path& executable, std::string root) : executable_(executable), root_(std::move(root)) {}

    std::optional<git_process::Output> run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                                           const std::optional<fs::path>& index = std::nullopt,
                                           std::string input = {}) const {
        git_process::Options options;
        options.index = index;
        options.timeout = timeout;
        options.input = std::move(input);
        return git_process::run(executable_, arguments, root_, options);
    }

private:
    fs::path executable_;
    std::string root_;
};

// A character cut in two at the end, or any bad byte, becomes U+FFFD.
std::string validUTF8(std::string_view bytes) {
    // GLib returns a new allocation, which has to be freed with g_free once it is copied.
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

// Whether a folder on the way to `path` is a symbolic link (the path then does not exist in the
// work tree, as git sees it). Answers are kept per folder.
bool underLink(const std::string& root, const std::string& path, std::map<std::string, bool>& folders) {
    // For "a/b/c.txt" this tests "a" and then "a/b"; the last name is left to the caller.
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        auto [it, inserted] = folders.emplace(folder, false);
        if (inserted) {
            struct stat info {};
            // Anything that is not a folder counts, so a plain file standing where a folder used
            // to be also hides the paths below it. A missing folder gives false, and the caller's
            // own lstat then fails.
            it->second = ::lstat((root + "/" + folder).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
        }
        if (it->second) return true;
    }
    return false;
}

// path → (mode, object) from "ls-tree -r -z" output.
std::map<std::string, Entry> treeEntries(std::string_view listing) {
    std::map<std::string, Entry> entries;
    for (const auto& record : split(listing, '\0', false)) {
        auto tab = record.find('\t');
        // The part before the tab reads "mode type object", so the object is the third field. The
        // path is taken whole after the first tab and may contain spaces or further tabs.
        auto fields = split(std::string_view(record).substr(0, tab), ' ', false);
        if (tab == std::string::npos || fields.size() != 3) continue;
        entries[record.substr(tab + 1)] = {fields[0], fields[2]};
    }
    return entries;
}

void runInBackground(std::function<void()> work) { BackgroundIO::submit(std::move(work)); }

// Runs `restoreNow` (undoNow or redoNow) on a worker; `done` hears on the main loop what failed.
void restoreInBackground(const WorkspaceChanges& changesOf,
                         void (WorkspaceChanges::*restoreNow)(const ChangeSet&) const, const ChangeSet& changes,
                         std::function<void(WorkspaceChanges::Failure)> done) {
    // The worker gets its own copies of the object and the change set, so the caller need not keep
    // either alive.
    runInBackground([self = changesOf, restoreNow, changes, done = std::move(done)]() mutable {
        WorkspaceChanges::Failure failure;
        try {
            (self.*restoreNow)(changes);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Posted on success as well, with the failure left as it was constructed, so `done` hears
        // of both endings.
        main_loop::post([done = std::move(done), failure] { done(failure); });
    });
}

// A file written back from the source tree; its content points into git's output.
struct Pending {
    std::string path;
    work_tree_files::Entry kind;
    std::string_view content;
};

using Wanted = std::vector<std::pair<std::string, Entry>>;

std::string unfinishedRestoring(bool isUndo) {
    return isUndo ? "git did not finish restoring the files. Try Undo again."
                  : "git did not finish writing the files. Try Redo again.";
}

// Throws for a git run that did not finish or did not succeed while reading `toWrite`.
[[noreturn]] void failRestoring(bool isUndo, const std::vector<std::string>& toWrite,
                                const std::optional<git_process::Output>& output) {
    // No output means that git did not start or ran out of time, which a second try may cure.
    // Otherwise git's own diagnostic is appended, and trimming drops the trailing space when it is
    // empty.
    if (!output) throw ChangeSetError(unfinishedRestoring(isUndo));
    throw ChangeSetError(trimmed((isUndo ? "git could not restore " : "git could not write ") +
                                 WorkspaceChanges::names(toWrite) + ". " + output->diagnostic));
}

// The source tree's entries for the paths to write, in order; the paths it lacks or holds as a
// submodule go to `failed`.
Wanted sourceEntries(const Git& git, const std::string& source, bool isUndo, const std::vector<std::string>& toWrite,
                     std::vector<std::string>& failed) {
    // Lists the whole tree and picks the paths from a map, so no path has to be passed to git as
    // an argument.
    auto listing = git.run({"ls-tree", "-r", "-z", "--full-tree", source}, 30s);
    if (!listing || !listing->succeeded()) failRestoring(isUndo, toWrite, listing);
    auto entries = treeEntries(listing->text);
    Wanted wanted;
    for (const auto& path : toWrite) {
        auto found = entries.find(path);
        // A submodule entry names a commit of another repository, so there is no file content to
        // write back.
        if (found == entries.end() || found->second.mode == "160000") {
            failed.push_back(path);
            continue;
        }
        wanted.emplace_back(path, found->second);
    }
    return wanted;
}

// The contents of the wanted files in the output of "cat-file --batch", asked for in order.
std::vector<Pending> blobContents(std::string_view rest, const Wanted& wanted, bool isUndo) {
    std::vector<Pending> pending;
    // Each answer is a header line "object type size", the content, and one line break. For "h
    // blob 5", a line break, "hello" and a line break, the header ends at index 8, the content
    // starts at 9, and 8+1+5+1 = 15 bytes are consumed.
    for (const auto& [path, entry] : wanted) {
        auto lineEnd = rest.find('\n');
        auto header = split(rest.substr(0, lineEnd), ' ', false);
        // For an object it lacks, git answers "name missing": two fields, which are refused here
        // before any file is touched.
        if (lineEnd == std::string_view::npos || header.size() != 3) throw ChangeSetError(unfinishedRestoring(isUndo));
        std::size_t size = std::stoull(header[2]);
        // Output that ends early is refused too, so a half-read file is never written.
        if (rest.size() < lineEnd + 1 + size + 1) throw ChangeSetError(unfinishedRestoring(isUndo));
        auto kind = entry.mode == "120000"   ? work_tree_files::Entry::link
                    : entry.mode == "100755" ? work_tree_files::Entry::executable
                                             : work_tree_files::Entry::file;
        // The size decides where the content ends, so line breaks and NUL bytes inside it do no
        // harm.
        pending.push_back({path, kind, rest.substr(lineEnd + 1, size)});
        rest.remove_prefix(lineEnd + 1 + size + 1);
    }
    return pending;
}

// The turn's files written back from the source tree, by our own hand so that no smudge filter
// runs and no link is followed, and those the turn created (undo) or deleted (redo), removed.
std::pair<std::vector<std::string>, std::vector<std::string>> writtenAndRemoved(
    const std::vector<ChangeSet::File>& turnFiles, bool isUndo) {
    // Undo goes back to the tree before the turn, where modified and deleted files exist and added
    // ones do not. Redo goes to the tree after it, where added and modified files exist and
    // deleted ones do not.
    auto written = isUndo ? std::vector<Status>{Status::modified, Status::deleted}
                          : std::vector<Status>{Status::added, Status::modified};
    auto removed = isUndo ? Status::added : Status::deleted;
    std::vector<std::string> toWrite, toRemove;
    for (const auto& file : turnFiles) {
        if (std::find(written.begin(), written.end(), file.status) != written.end()) toWrite.push_back(file.path);
        if (file.status == removed) toRemove.push_back(file.path);
    }
    return {toWrite, toRemove};
}

}  // namespace

// Without a git executable the object can still be built: checkpoints then come back untracked and
// the other operations throw.
WorkspaceChanges::WorkspaceChanges(std::optional<fs::path> git) : git_(std::move(git)) {}

// MARK: - Snapshots

CheckpointOutcome WorkspaceChanges::checkpointNow(const fs::path& folder) const {
    if (!git_) return CheckpointOutcome::untracked(kNoGit);
    // This first run starts in the given folder, which may lie deep inside the repository; later
    // runs start at the root it reports.
    Git git(*git_, folder.string());
    auto top = git.run({"rev-parse", "--show-toplevel"}, 15s);
    std::string root;
    if (top && top->succeeded())
        for (const auto& line : split(top->text, '\n', false))
            if (!trimmed(line).empty()) {
                // The untrimmed line is kept, because a folder name may begin or end with a space.
                root = line;
                break;
            }
    if (root.empty() || root.front() != '/') return CheckpointOutcome::untracked(kOutsideGit);
    Snapshot snap;
    try {
        // Nothing is excluded in advance; the list this snapshot returns is stored in the
        // checkpoint for the one after the turn.
        snap = snapshot(root, {});
    } catch (const std::exception& error) {
        // A failed snapshot does not reach the caller as an exception: its message becomes the
        // reason for not tracking.
        return CheckpointOutcome::untracked(error.what());
    }
    std::optional<std::string> branch;
    // With a detached HEAD this command fails quietly and the branch stays empty. It reads only
    // the reference, so it also answers in a repository without commits.
    auto symbolic = Git(*git_, root).run({"symbolic-ref", "--short", "-q", "HEAD"}, 15s);
    if (symbolic && symbolic->succeeded() && !trimmed(symbolic->text).empty()) branch = trimmed(symbolic->text);
    return CheckpointOutcome::tracked({root, snap.tree, branch, snap.excluded});
}

// Builds a tree object of the files on disk without changing the user's index. It lists tracked
// and untracked paths, stores each file's content as an object, fills a private index with the
// results and has git write that index as a tree. Equal trees therefore mean equal paths, modes
// and contents among the files covered. Throws ChangeSetError with a sentence for the user when a
// git step fails or a limit is passed.
WorkspaceChanges::Snapshot WorkspaceChanges::snapshot(const std::string& root,
                                                      const std::vector<std::string>& excluding) const {
    if (!git_) throw ChangeSetError(kNoGit);
    Git git(*git_, root);
    ScratchIndex scratch;

    // Tracked paths from the user's index, read only. A corrupt index counts as an empty one.
    std::map<std::string, Entry> tracked;
    // Set only when the user's index cannot be read. The scratch file does not exist yet, so git
    // sees an empty index and lists the tracked files as untracked ones, which keeps them in the
    // snapshot.
    std::optional<fs::path> othersIndex;
    auto staged = git.run({"ls-files", "-z", "--stage"}, 30s);
    if (!staged) throw ChangeSetError(kIndexUnreadable);
    if (staged->succeeded()) {
        for (const auto& record : split(staged->text, '\0', false)) {
            auto tab = record.find('\t');
            auto fields = split(std::string_view(record).substr(0, tab), ' ', false);
            if (tab == std::string::npos || fields.size() != 3) continue;
            // The fields here are "mode object stage", so the object is the second one. A path in
            // a merge conflict appears once per stage; emplace keeps the first, which suffices
            // because file content is read from disk.
            tracked.emplace(record.substr(tab + 1), Entry{fields[0], fields[1]});
        }
    } else {
        othersIndex = scratch.path;
    }

    auto others = git.run({"ls-files", "--others", "--exclude-standard", "-z"}, 30s, othersIndex);
    if (!others || !others->succeeded()) throw ChangeSetError(kListFailed);
    std::vector<std::string> untracked;
    for (auto& path : split(others->text, '\0', false))
        if (path.back() != '/') untracked.push_back(std::move(path));  // nested repositories are left alone
    if (untracked.size() > kMaxUntrackedFiles)
        throw ChangeSetError("This repository has more than " + std::to_string(kMaxUntrackedFiles) +
                             " untracked files. Add build output to .gitignore to review and undo agent edits.");

    // Starts with the paths left out at the checkpoint. A large file that shrank during the turn
    // would otherwise be missing from the first tree, present in the second, and shown as added.
    std::set<std::string> excluded(excluding.begin(), excluding.end());
    std::int64_t total = 0;
    for (const auto& path : untracked) {
        struct stat info {};
        // A file may vanish between the listing and this call; it is then passed over.
        if (::lstat((root + "/" + path).c_str(), &info) != 0) continue;
        // Large files are set aside before the sum, so they do not use up the total. A file of
        // exactly 20 MiB stays in: twelve of them make 240 MiB and pass, and the thirteenth makes
        // 260 and fails.
        if (info.st_size > kLargeFile) {
            excluded.insert(path);
            continue;
        }
        total += info.st_size;
        if (total > kMaxUntrackedBytes)
            throw ChangeSetError(
                "This repository has more than 256 MB of untracked files. Add them to .gitignore to review and undo "
                "agent edits.");
    }

    // Every file on disk is hashed as it is, without filters; links are recorded as links.
    std::vector<std::string> paths;
    for (const auto& [path, entry] : tracked) paths.push_back(path);
    paths.insert(paths.end(), untracked.begin(), untracked.end());
    std::map<std::string, Entry> entries;
    std::vector<std::string> regular;
    std::string regularInput;
    std::map<std::string, bool> linkedFolders;
    for (const auto& path : paths) {
        // The exclusion holds for tracked paths too, so a file left out at the checkpoint stays
        // out even if it was staged since.
        if (excluded.contains(path) || entries.contains(path) || underLink(root, path, linkedFolders)) continue;
        struct stat info {};
        // A tracked file that is gone from disk gets no entry, and so shows up as deleted in a
        // comparison.
        if (::lstat((root + "/" + path).c_str(), &info) != 0) continue;
        auto known = tracked.find(path);
        if (known != tracked.end() && known->second.mode == "160000") {
            // A submodule keeps the commit named in the index while its folder exists; files
            // inside it are not looked at.
            if (S_ISDIR(info.st_mode)) entries[path] = known->second;
        } else if (S_ISREG(info.st_mode)) {
            // Git knows just two modes for regular files, and the owner's execute bit picks one.
            // The object name stays empty until the batch below has run.
            entries[path] = {(info.st_mode & S_IXUSR) ? "100755" : "100644", {}};
            // `regular` and `regularInput` must grow together, since the answers are assigned by
            // position.
            regular.push_back(path);
            regularInput += pathLine(path);
        } else if (S_ISLNK(info.st_mode)) {
            // readlink adds no terminator and returns the length, which then trims the buffer: a
            // target of 5 bytes gets a buffer of 6 and is cut back to 5.
            std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
            ssize_t length = ::readlink((root + "/" + path).c_str(), target.data(), target.size());
            if (length < 0) continue;
            target.resize(static_cast<std::size_t>(length));
            // Git stores a link as an object that holds the target text. The -w flag keeps the
            // object in the repository, so that a later undo can read it back.
            auto hashed = git.run({"hash-object", "-w", "--no-filters", "--stdin"}, 60s, std::nullopt, target);
            if (!hashed || !hashed->succeeded()) throw ChangeSetError(kReadFailed);
            entries[path] = {"120000", trimmed(hashed->text)};
        }
    }
    if (!regular.empty()) {
        // One git process hashes all regular files. If a file vanishes before git opens it, the
        // run fails and the snapshot with it.
        auto hashed = git.run({"hash-object", "-w", "--no-filters", "--stdin-paths"}, 60s, std::nullopt, regularInput);
        if (!hashed || !hashed->succeeded()) throw ChangeSetError(kReadFailed);
        auto names = split(hashed->text, '\n', false);
        // A different number of answers would pair contents with the wrong paths, so the whole
        // result is rejected.
        if (names.size() != regular.size()) throw ChangeSetError(kReadFailed);
        for (std::size_t i = 0; i < regular.size(); ++i) entries[regular[i]].object = names[i];
    }

    std::string indexInfo;
    // Each record is "mode object", a tab, the path and a NUL byte, the form that update-index
    // expects with -z; the NUL lets a path contain line breaks.
    for (const auto& [path, entry] : entries) indexInfo += entry.mode + " " + entry.object + "\t" + path + '\0';
    std::error_code ignored;
    // The private index must start empty, since update-index adds to whatever it finds there.
    fs::remove(scratch.path, ignored);
    auto updated = git.run({"update-index", "-z", "--index-info"}, 60s, scratch.path, indexInfo);
    if (!updated || !updated->succeeded()) throw ChangeSetError(kReadFailed);
    auto written = git.run({"write-tree"}, 15s, scratch.path);
    // A failed run leaves the name empty, so the check below covers failure and unexpected output
    // alike.
    std::string tree = written && written->succeeded() ? trimmed(written->text) : std::string();
    if (!isObjectName(tree)) throw ChangeSetError(kRecordFailed);
    // Returns the paths passed in together with those found too large in this run, sorted and
    // without duplicates.
    return {tree, std::vector<std::string>(excluded.begin(), excluded.end())};
}

// Runs git twice over the same pair of trees: the status run decides which files are listed and in
// what order, and the count run is joined to it by path.
std::vector<ChangeSet::File> WorkspaceChanges::changedFiles(const std::string& root, const std::string& from,
                                                            const std::string& to) const {
    if (!git_) throw ChangeSetError(kNoGit);
    Git git(*git_, root);
    // With renames off, a moved file appears as one deleted and one added file, so each record has
    // a single path and undo can treat the two separately.
    const std::vector<std::string> common{"diff-tree", "-r", "--no-renames", "--no-ext-diff", "--no-textconv", "-z"};
    auto withMode = [&](const char* mode) {
        auto arguments = common;
        arguments.insert(arguments.end(), {mode, from, to});
        return arguments;
    };
    auto names = git.run(withMode("--name-status"), 30s);
    if (!names || !names->succeeded()) throw ChangeSetError(kCompareFailed);
    auto counts = git.run(withMode("--numstat"), 30s);
    if (!counts || !counts->succeeded()) throw ChangeSetError(kCompareFailed);

    struct Count {
        std::int64_t additions = 0, deletions = 0;
        bool binary = false;
    };
    // Git prints "-" instead of a count for binary files; that, like a number too large for the
    // type, becomes 0.
    auto number = [](const std::string& text) -> std::int64_t {
        if (text.empty() || !std::all_of(text.begin(), text.end(), ::isdigit)) return 0;
        try {
            return std::stoll(text);
        } catch (...) {
            return 0;
        }
    };
    std::map<std::string, Count> countsByPath;
    for (const auto& record : split(counts->text, '\0', false)) {
        // A record such as "3", tab, "1", tab, "src/a.txt" gives 3 additions and 1 deletion. Only
        // the first two tabs separate fields, so a path may contain tabs itself.
        auto first = record.find('\t');
        if (first == std::string::npos) continue;
        auto second = record.find('\t', first + 1);
        if (second == std::string::npos) continue;
        std::string added = record.substr(0, first), deleted = record.substr(first + 1, second - first - 1);
        countsByPath[record.substr(second + 1)] = {number(added), number(deleted), added == "-"};
    }

    std::vector<ChangeSet::File> files;
    // Status and path alternate, so empty pieces are kept: dropping one would shift all later
    // pairs. "M", "a.txt", "A", "b.txt" are read at positions 0 and 2.
    auto pieces = split(names->text, '\0', true);
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const auto& status = pieces[i];
        const auto& path = pieces[i + 1];
        if (status.empty() || path.empty()) continue;
        ChangeSet::File file;
        file.path = path;
        // Other letters, such as T for a file that became a link, count as modified.
        file.status = status[0] == 'A' ? Status::added : status[0] == 'D' ? Status::deleted : Status::modified;
        if (auto found = countsByPath.find(path); found != countsByPath.end()) {
            file.additions = found->second.additions;
            file.deletions = found->second.deletions;
            file.binary = found->second.binary;
        }
        // Text files start as truncated and stay so until a complete patch is stored. Binary files
        // never get a patch, so nothing of them is cut.
        file.truncated = !file.binary;
        files.push_back(std::move(file));
    }
    return files;
}

// Takes the closing snapshot and describes the difference from the checkpoint. Nothing comes back
// when no covered file changed; a failed snapshot or comparison throws.
std::optional<ChangeSet> WorkspaceChanges::collectNow(const WorkspaceCheckpoint& since) const {
    Snapshot after = snapshot(since.root, since.excluded);
    // Object names are derived from content, so equal names mean equal trees and the comparison
    // can be skipped.
    if (after.tree == since.tree) return std::nullopt;
    auto files = changedFiles(since.root, since.tree, after.tree);
    if (files.empty()) return std::nullopt;

    Git git(*git_, since.root);
    for (std::size_t i = 0; i < files.size() && i < kMaxPatchedFiles; ++i) {
        auto& file = files[i];
        // Skipped files still use up one of the 60 places, because the loop counts positions and
        // not patches made.
        if (file.binary || file.additions + file.deletions > kMaxPatchedLines) continue;
        // The ":(literal)" prefix makes git take characters such as * or [ in a file name as they
        // are and not as a pattern.
        auto diff = git.run({"-c", "diff.suppressBlankEmpty=false", "diff", "--no-color", "--no-ext-diff",
                             "--no-textconv", "--no-renames", since.tree, after.tree, "--", ":(literal)" + file.path},
                            15s);
        // A patch is an extra: if git fails or times out on one, the file stays in the list with
        // its counts, marked as truncated.
        if (!diff || !diff->succeeded()) continue;
        if (diff->text.size() <= kMaxPatchBytes) {
            file.patch = diff->text;
            file.truncated = false;
        } else {
            // The cut is by bytes and may split a character, hence the repair. `truncated` stays
            // true from changedFiles().
            file.patch = validUTF8(std::string_view(diff->text).substr(0, kMaxPatchBytes));
        }
    }

    ChangeSet changeSet;
    changeSet.id = newUUID();
    changeSet.root = since.root;
    changeSet.branch = since.branch;
    changeSet.baseTree = since.tree;
    changeSet.resultTree = after.tree;
    // Summed before the list is shortened, so the totals also count files beyond the first 2000.
    for (const auto& file : files) {
        changeSet.additions += file.additions;
        changeSet.deletions += file.deletions;
    }
    if (files.size() > kMaxFiles) files.resize(kMaxFiles);
    changeSet.files = std::move(files);
    changeSet.createdAt = now();
    return changeSet;
}

// MARK: - Undo and redo

void WorkspaceChanges::undoNow(const ChangeSet& changes) const { restore(changes, true); }

void WorkspaceChanges::redoNow(const ChangeSet& changes) const { restore(changes, false); }

// Moves the turn's files from one of its trees to the other. It checks for later edits, reads all
// contents, removes, writes and then verifies. The change set is not altered: the caller has to
// set or clear `undoneAt` after success, or the opposite operation will be refused.
void WorkspaceChanges::restore(const ChangeSet& changes, bool isUndo) const {
    if (!git_) throw ChangeSetError(kNoGit);
    if (isUndo && changes.undoneAt) throw ChangeSetError("These changes are already undone.");
    if (!isUndo && !changes.undoneAt) throw ChangeSetError("These changes are already applied.");
    // `expected` is the tree the turn's files must match now, and `source` is the one they are
    // brought to; redo swaps the two.
    const std::string& expected = isUndo ? changes.resultTree : changes.baseTree;
    const std::string& source = isUndo ? changes.baseTree : changes.resultTree;

    // Computed from the trees and not taken from changes.files, which may have been cut to 2000
    // entries.
    auto turnFiles = changedFiles(changes.root, changes.baseTree, changes.resultTree);
    std::vector<std::string> turnPaths;
    for (const auto& file : turnFiles) turnPaths.push_back(file.path);
    refuseChangedAgain(changes.root, expected, turnPaths, isUndo);
    auto [toWrite, toRemove] = writtenAndRemoved(turnFiles, isUndo);

    // Everything is read from git before a file is touched, so a git failure changes nothing.
    std::vector<std::string> failed;
    std::vector<Pending> pending;
    // Declared outside the block because the views in `pending` point into this output until the
    // last file is written.
    std::optional<git_process::Output> blobs;
    if (!toWrite.empty()) {
        Git git(*git_, changes.root);
        Wanted wanted = sourceEntries(git, source, isUndo, toWrite, failed);
        if (!wanted.empty()) {
            std::string request;
            // The order of the request is the order in which blobContents() reads the answers. Two
            // files with the same content ask for the same object twice and get two answers.
            for (const auto& [path, entry] : wanted) request += entry.object + "\n";
            blobs = git.run({"cat-file", "--batch"}, 60s, std::nullopt, request);
            if (!blobs || !blobs->succeeded()) failRestoring(isUndo, toWrite, blobs);
            pending = blobContents(blobs->text, wanted, isUndo);
        }
    }
    // Removing first clears the way when a file and a folder of the same name traded places.
    auto notRemoved = remove(toRemove, changes.root);
    // A path that could not be removed does not stop the work; the other files are still handled
    // and the failures are reported together at the end.
    failed.insert(failed.end(), notRemoved.begin(), notRemoved.end());
    for (const auto& file : pending)
        if (!work_tree_files::write(changes.root, file.path, file.kind, file.content)) failed.push_back(file.path);
    refuseUnrestored(changes.root, source, turnPaths, failed, isUndo);
}

// Guards work done since the turn: throws if any of the turn's files no longer matches the
// expected tree.
void WorkspaceChanges::refuseChangedAgain(const std::string& root, const std::string& expected,
                                          const std::vector<std::string>& turnPaths, bool isUndo) const {
    Snapshot current = snapshot(root, {});
    if (current.tree == expected) return;
    std::set<std::string> since;
    // Only the overlap counts. If the turn touched a.txt and b.txt, a later edit to c.txt does not
    // matter, while one to b.txt refuses the undo and names b.txt.
    for (const auto& file : changedFiles(root, expected, current.tree)) since.insert(file.path);
    std::vector<std::string> changedAgain;
    for (const auto& path : turnPaths)
        if (since.contains(path)) changedAgain.push_back(path);
    if (!changedAgain.empty())
        throw ChangeSetError(names(changedAgain) +
                             (isUndo ? " changed after this turn. Undo the later changes first, then undo this turn."
                                     : " changed after the undo. Undo those changes first, then redo this turn."));
}

// Judges the result by a fresh snapshot and not by the return values alone, so a file that was
// written but differs from the source tree is reported too.
void WorkspaceChanges::refuseUnrestored(const std::string& root, const std::string& source,
                                        const std::vector<std::string>& turnPaths,
                                        const std::vector<std::string>& failed, bool isUndo) const {
    Snapshot after = snapshot(root, {});
    // The set merges both kinds of failure, so a path that failed and also differs is named once,
    // and the message lists paths in sorted order.
    std::set<std::string> wrong(failed.begin(), failed.end());
    if (after.tree != source) {
        std::set<std::string> differing;
        for (const auto& file : changedFiles(root, source, after.tree)) differing.insert(file.path);
        // Differences in files outside the turn are ignored, as they were before the restore.
        for (const auto& path : turnPaths)
            if (differing.contains(path)) wrong.insert(path);
    }
    if (!wrong.empty())
        throw ChangeSetError(names({wrong.begin(), wrong.end()}) +
                             (isUndo ? " could not be restored. Check the files, then undo them by hand."
                                     : " could not be written again. Check the files, then redo them by hand."));
}

// Returns the paths that could not be removed. One that is already gone counts as done, since its
// absence is the goal.
std::vector<std::string> WorkspaceChanges::remove(const std::vector<std::string>& paths, const std::string& root) {
    std::vector<std::string> kept;
    for (const auto& path : paths)
        if (work_tree_files::remove(root, path) == work_tree_files::Removal::refused) kept.push_back(path);
    return kept;
}

// Keeps messages short: two paths give "a and b", and four give "a and 3 more files".
std::string WorkspaceChanges::names(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    if (paths.size() == 1) return paths[0];
    if (paths.size() == 2) return paths[0] + " and " + paths[1];
    return paths[0] + " and " + std::to_string(paths.size() - 1) + " more files";
}

// MARK: - Asynchronous forms

void WorkspaceChanges::checkpoint(const fs::path& folder, std::function<void(CheckpointOutcome)> done) const {
    // No try block is needed for a failed snapshot, because checkpointNow() already turns it into
    // an untracked outcome.
    runInBackground([self = *this, folder, done = std::move(done)]() mutable {
        auto outcome = self.checkpointNow(folder);
        main_loop::post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

void WorkspaceChanges::collect(const WorkspaceCheckpoint& since,
                               std::function<void(std::optional<ChangeSet>, Failure)> done) const {
    // `done` can meet three endings: a change set, neither value when nothing changed, or a
    // failure without a change set.
    runInBackground([self = *this, since, done = std::move(done)]() mutable {
        std::optional<ChangeSet> changes;
        Failure failure;
        try {
            changes = self.collectNow(since);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The results are moved into the posted task, since the worker's locals are gone by the
        // time the main loop runs it.
        main_loop::post([done = std::move(done), changes = std::move(changes), failure]() mutable {
            done(std::move(changes), failure);
        });
    });
}

// Passes the blocking form as a member pointer; an error it throws reaches `done` as text.
void WorkspaceChanges::undo(const ChangeSet& changes, std::function<void(Failure)> done) const {
    restoreInBackground(*this, &WorkspaceChanges::undoNow, changes, std::move(done));
}

void WorkspaceChanges::redo(const ChangeSet& changes, std::function<void(Failure)> done) const {
    restoreInBackground(*this, &WorkspaceChanges::redoNow, changes, std::move(done));
}

}  // namespace vesk

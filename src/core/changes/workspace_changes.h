#pragma once
// Records, undoes and redoes the file changes of agent turns through git snapshots of the work tree,
// written through a private index. The user's index, HEAD, branches, stash and configuration are
// never changed, and no program the repository names (filters, hooks, fsmonitor, textconv,
// external diff) is ever run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/changes/checkpoint.h"

namespace vesk {

namespace fs = std::filesystem;

class WorkspaceChanges {
public:
    struct Snapshot {
        std::string tree;
        std::vector<std::string> excluded;
    };

    using Failure = std::optional<std::string>;  // the error's description, none on success

    explicit WorkspaceChanges(std::optional<fs::path> git);
    virtual ~WorkspaceChanges() = default;

    const std::optional<fs::path>& git() const { return git_; }

    // Asynchronous forms for the hub: the work runs on a worker thread, `done` on the main loop.
    virtual void checkpoint(const fs::path& folder, std::function<void(CheckpointOutcome)> done) const;
    virtual void collect(const WorkspaceCheckpoint& since,
                         std::function<void(std::optional<ChangeSet>, Failure)> done) const;
    virtual void undo(const ChangeSet& changes, std::function<void(Failure)> done) const;
    virtual void redo(const ChangeSet& changes, std::function<void(Failure)> done) const;

    // Blocking forms. The throwing ones throw ChangeSetError, or FileError for scratch files.
    CheckpointOutcome checkpointNow(const fs::path& folder) const;
    std::optional<ChangeSet> collectNow(const WorkspaceCheckpoint& since) const;
    void undoNow(const ChangeSet& changes) const;
    void redoNow(const ChangeSet& changes) const;
    Snapshot snapshot(const std::string& root, const std::vector<std::string>& excluding) const;
    std::vector<ChangeSet::File> changedFiles(const std::string& root, const std::string& from,
                                              const std::string& to) const;

    // Unlinks files of the work tree; returns the paths it did not remove, in the order given.
    static std::vector<std::string> remove(const std::vector<std::string>& paths, const std::string& root);
    // "a", "a and b", "a and 4 more files".
    static std::string names(const std::vector<std::string>& paths);

private:
    void restore(const ChangeSet& changes, bool isUndo) const;
    // Throw ChangeSetError when a file of the turn changed since `expected`, or is not as `source`
    // holds it once restored.
    void refuseChangedAgain(const std::string& root, const std::string& expected,
                            const std::vector<std::string>& turnPaths, bool isUndo) const;
    void refuseUnrestored(const std::string& root, const std::string& source, const std::vector<std::string>& turnPaths,
                          const std::vector<std::string>& failed, bool isUndo) const;

    std::optional<fs::path> git_;
};

}  // namespace vesk

#pragma once
// The file changes of one agent turn, the checkpoint taken before it, and the error of change tracking.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct ChangeSet {
    struct File {
        enum class Status { added, modified, deleted };

        std::string path;
        Status status = Status::modified;
        std::int64_t additions = 0;
        std::int64_t deletions = 0;
        bool binary = false;
        std::optional<std::string> patch;
        bool truncated = false;

        bool operator==(const File&) const = default;
    };

    std::string id;
    std::string root;
    std::optional<std::string> branch;
    std::string baseTree;
    std::string resultTree;
    std::vector<File> files;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    Date createdAt{};
    std::optional<Date> undoneAt;

    bool operator==(const ChangeSet&) const = default;
};

struct WorkspaceCheckpoint {
    std::string root;
    std::string tree;
    std::optional<std::string> branch;
    std::vector<std::string> excluded;

    bool operator==(const WorkspaceCheckpoint&) const = default;
};

// Either a checkpoint, or the sentence that says why the folder's changes are not tracked.
struct CheckpointOutcome {
    std::variant<WorkspaceCheckpoint, std::string> value;

    static CheckpointOutcome tracked(WorkspaceCheckpoint checkpoint) { return {std::move(checkpoint)}; }
    static CheckpointOutcome untracked(std::string reason) { return {std::move(reason)}; }
    const WorkspaceCheckpoint* checkpoint() const { return std::get_if<WorkspaceCheckpoint>(&value); }
    const std::string* reason() const { return std::get_if<std::string>(&value); }
    bool operator==(const CheckpointOutcome&) const = default;
};

// A failure of change tracking whose message is shown to the user as it is.
class ChangeSetError : public std::runtime_error {
public:
    explicit ChangeSetError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

const char* rawValue(ChangeSet::File::Status status);

// Stored forms. Readers are strict and throw strict::DecodeError.
OrderedJson toJson(const ChangeSet::File& file);
OrderedJson toJson(const ChangeSet& changeSet);
OrderedJson toJson(const WorkspaceCheckpoint& checkpoint);
ChangeSet::File fileFromJson(const Json& value);
ChangeSet changeSetFromJson(const Json& value);
WorkspaceCheckpoint checkpointFromJson(const Json& value);

}  // namespace vesk

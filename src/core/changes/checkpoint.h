#pragma once
// What change tracking hands the hub: the checkpoint taken before a turn, the outcome of taking
// it, and the error whose message is shown to the user. The change set itself is a transcript record.

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.h"
#include "core/transcripts/change_set.h"

namespace vesk {

struct WorkspaceCheckpoint {
    std::string root;
    std::string tree;
    std::optional<std::string> branch;
    std::vector<std::string> excluded;

    bool operator==(const WorkspaceCheckpoint&) const = default;
};

void to_json(Json& out, const WorkspaceCheckpoint& checkpoint);
void from_json(const Json& in, WorkspaceCheckpoint& checkpoint);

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

}  // namespace vesk

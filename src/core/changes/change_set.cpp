#include "core/changes/change_set.h"

#include "core/changes/strict_json.h"

namespace vesk {
namespace {

using Status = ChangeSet::File::Status;

constexpr std::pair<Status, const char*> kStatuses[] = {
    {Status::added, "added"},
    {Status::modified, "modified"},
    {Status::deleted, "deleted"},
};

}  // namespace

const char* rawValue(Status status) { return strict::raw(status, kStatuses); }

OrderedJson toJson(const ChangeSet::File& file) {
    OrderedJson out;
    out["path"] = file.path;
    out["status"] = rawValue(file.status);
    out["additions"] = file.additions;
    out["deletions"] = file.deletions;
    out["binary"] = file.binary;
    if (file.patch) out["patch"] = *file.patch;
    out["truncated"] = file.truncated;
    return out;
}

OrderedJson toJson(const ChangeSet& changeSet) {
    OrderedJson out;
    out["id"] = changeSet.id;
    out["root"] = changeSet.root;
    if (changeSet.branch) out["branch"] = *changeSet.branch;
    out["baseTree"] = changeSet.baseTree;
    out["resultTree"] = changeSet.resultTree;
    OrderedJson files = OrderedJson::array();
    for (const auto& file : changeSet.files) files.push_back(toJson(file));
    out["files"] = std::move(files);
    out["additions"] = changeSet.additions;
    out["deletions"] = changeSet.deletions;
    out["createdAt"] = secondsSince2001(changeSet.createdAt);
    if (changeSet.undoneAt) out["undoneAt"] = secondsSince2001(*changeSet.undoneAt);
    return out;
}

OrderedJson toJson(const WorkspaceCheckpoint& checkpoint) {
    OrderedJson out;
    out["root"] = checkpoint.root;
    out["tree"] = checkpoint.tree;
    if (checkpoint.branch) out["branch"] = *checkpoint.branch;
    out["excluded"] = checkpoint.excluded;
    return out;
}

ChangeSet::File fileFromJson(const Json& value) {
    const Json& object = strict::object(value, "a changed file");
    ChangeSet::File file;
    file.path = strict::string(object, "path");
    file.status = strict::enumeration(object, "status", kStatuses);
    file.additions = strict::integer(object, "additions");
    file.deletions = strict::integer(object, "deletions");
    file.binary = strict::boolean(object, "binary");
    file.patch = strict::optionalString(object, "patch");
    file.truncated = strict::boolean(object, "truncated");
    return file;
}

ChangeSet changeSetFromJson(const Json& value) {
    const Json& object = strict::object(value, "a change set");
    ChangeSet changeSet;
    changeSet.id = strict::uuid(object, "id");
    changeSet.root = strict::string(object, "root");
    changeSet.branch = strict::optionalString(object, "branch");
    changeSet.baseTree = strict::string(object, "baseTree");
    changeSet.resultTree = strict::string(object, "resultTree");
    for (const Json& file : strict::array(object, "files")) changeSet.files.push_back(fileFromJson(file));
    changeSet.additions = strict::integer(object, "additions");
    changeSet.deletions = strict::integer(object, "deletions");
    changeSet.createdAt = strict::date(object, "createdAt");
    changeSet.undoneAt = strict::optionalDate(object, "undoneAt");
    return changeSet;
}

WorkspaceCheckpoint checkpointFromJson(const Json& value) {
    const Json& object = strict::object(value, "a checkpoint");
    WorkspaceCheckpoint checkpoint;
    checkpoint.root = strict::string(object, "root");
    checkpoint.tree = strict::string(object, "tree");
    checkpoint.branch = strict::optionalString(object, "branch");
    checkpoint.excluded = strict::strings(object, "excluded");
    return checkpoint;
}

}  // namespace vesk

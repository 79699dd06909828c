#include "core/transcripts/change_set.h"

#include "core/transcripts/stored_json.h"

namespace vesk {

std::string_view rawValue(ChangeSet::File::Status status) {
    switch (status) {
    case ChangeSet::File::Status::added: return "added";
    case ChangeSet::File::Status::modified: return "modified";
    case ChangeSet::File::Status::deleted: return "deleted";
    }
    return "modified";
}

std::optional<ChangeSet::File::Status> changeSetFileStatus(std::string_view raw) {
    if (raw == "added") return ChangeSet::File::Status::added;
    if (raw == "modified") return ChangeSet::File::Status::modified;
    if (raw == "deleted") return ChangeSet::File::Status::deleted;
    return std::nullopt;
}

void to_json(Json& out, const ChangeSet::File& file) {
    out = Json{{"path", file.path},          {"status", std::string(rawValue(file.status))},
               {"additions", file.additions}, {"deletions", file.deletions},
               {"binary", file.binary},       {"truncated", file.truncated}};
    if (file.patch) out["patch"] = *file.patch;
}

void from_json(const Json& in, ChangeSet::File& file) {
    file.path = stored::string(in, "path");
    auto status = changeSetFileStatus(stored::string(in, "status"));
    if (!status) stored::fail(in, "unknown change status");
    file.status = *status;
    file.additions = stored::integer(in, "additions");
    file.deletions = stored::integer(in, "deletions");
    file.binary = stored::boolean(in, "binary");
    file.patch = stored::optionalString(in, "patch");
    file.truncated = stored::boolean(in, "truncated");
}

void to_json(Json& out, const ChangeSet& changeSet) {
    out = Json{{"id", changeSet.id},
               {"root", changeSet.root},
               {"baseTree", changeSet.baseTree},
               {"resultTree", changeSet.resultTree},
               {"files", changeSet.files},
               {"additions", changeSet.additions},
               {"deletions", changeSet.deletions},
               {"createdAt", stored::dateValue(changeSet.createdAt)}};
    if (changeSet.branch) out["branch"] = *changeSet.branch;
    if (changeSet.undoneAt) out["undoneAt"] = stored::dateValue(*changeSet.undoneAt);
}

void from_json(const Json& in, ChangeSet& changeSet) {
    auto id = normalizedUUID(stored::string(in, "id"));
    if (!id) stored::fail(in, "\"id\" is not a UUID");
    changeSet.id = *id;
    changeSet.root = stored::string(in, "root");
    changeSet.branch = stored::optionalString(in, "branch");
    changeSet.baseTree = stored::string(in, "baseTree");
    changeSet.resultTree = stored::string(in, "resultTree");
    changeSet.files = stored::list<ChangeSet::File>(in, "files");
    changeSet.additions = stored::integer(in, "additions");
    changeSet.deletions = stored::integer(in, "deletions");
    changeSet.createdAt = stored::date(in, "createdAt");
    changeSet.undoneAt = stored::optionalDate(in, "undoneAt");
}

}  // namespace vesk

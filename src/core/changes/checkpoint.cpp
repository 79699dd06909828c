/*
 * Stores a checkpoint as JSON and reads it back; the reader checks the shape first, then fills
 * each field by key.
 */
#include "core/changes/checkpoint.h"

#include "core/transcripts/stored_json.h"

namespace vesk {

void to_json(Json& out, const WorkspaceCheckpoint& checkpoint) {
    out = Json{{"root", checkpoint.root}, {"tree", checkpoint.tree}, {"excluded", checkpoint.excluded}};
    // Without a branch the key is left out rather than written as null.
    if (checkpoint.branch) out["branch"] = *checkpoint.branch;
}

void from_json(const Json& in, WorkspaceCheckpoint& checkpoint) {
    stored::object(in);
    checkpoint.root = stored::string(in, "root");
    checkpoint.tree = stored::string(in, "tree");
    checkpoint.branch = stored::optionalString(in, "branch");
    checkpoint.excluded = stored::list<std::string>(in, "excluded");
}

}  // namespace vesk

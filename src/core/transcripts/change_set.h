#pragma once
// The record of the file changes one agent turn made, kept as a "changes" transcript item.
// Making, undoing and redoing change sets is the work of the change-tracking code; this is only
// the stored value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/identifiers.h"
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

    std::string id = newUUID();
    std::string root;
    std::optional<std::string> branch;
    std::string baseTree;
    std::string resultTree;
    std::vector<File> files;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    Date createdAt = now();
    std::optional<Date> undoneAt;

    bool operator==(const ChangeSet&) const = default;
};

std::string_view rawValue(ChangeSet::File::Status status);
std::optional<ChangeSet::File::Status> changeSetFileStatus(std::string_view raw);

void to_json(Json& out, const ChangeSet::File& file);
void from_json(const Json& in, ChangeSet::File& file);
void to_json(Json& out, const ChangeSet& changeSet);
void from_json(const Json& in, ChangeSet& changeSet);

}  // namespace vesk

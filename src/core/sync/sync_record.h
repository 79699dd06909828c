#pragma once
// One change to one record of a synced store, as a journal line:
// {"key":…,"at":<ms since the epoch>,"device":…,"deleted":true?,"value":{…}?}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace vesk {

struct SyncRecord {
    std::string key;
    std::int64_t changedAt = 0;  // milliseconds since the epoch, as the changing machine's clock read
    std::string device;          // the changing machine's Syncthing device ID
    bool deleted = false;
    Json value;  // the record's content; null for a deletion

    bool operator==(const SyncRecord&) const = default;
    // The later change wins; equal times go to the larger device ID, then to a deletion.
    bool supersedes(const SyncRecord& other) const;
};

std::string journalLine(const SyncRecord& record);
// Nothing for a line that is no record: not JSON, a key or device missing or empty, no time.
std::optional<SyncRecord> recordFromLine(std::string_view line);
// The same for a line already parsed.
std::optional<SyncRecord> recordFromJson(Json line);

}  // namespace vesk

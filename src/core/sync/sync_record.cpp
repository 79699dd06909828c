#include "core/sync/sync_record.h"

#include <tuple>

namespace vesk {

bool SyncRecord::supersedes(const SyncRecord& other) const {
    return std::tie(changedAt, device, deleted) > std::tie(other.changedAt, other.device, other.deleted);
}

std::string journalLine(const SyncRecord& record) {
    OrderedJson line{{"key", record.key}, {"at", record.changedAt}, {"device", record.device}};
    if (record.deleted) line["deleted"] = true;
    else if (!record.value.is_null()) line["value"] = record.value;
    return json::dump(line);
}

std::optional<SyncRecord> recordFromLine(std::string_view line) {
    std::optional<Json> parsed = json::parse(line);
    if (!parsed) return std::nullopt;
    return recordFromJson(std::move(*parsed));
}

std::optional<SyncRecord> recordFromJson(Json line) {
    if (!line.is_object()) return std::nullopt;
    // The strings are moved out of the parsed line: a merge reads hundreds of thousands.
    auto take = [&](const char* name) {
        auto found = line.find(name);
        return found != line.end() && found->is_string() ? std::move(found->get_ref<std::string&>()) : std::string();
    };
    SyncRecord record;
    record.key = take("key");
    record.device = take("device");
    std::optional<std::int64_t> at = json::optionalInteger(line, "at");
    if (record.key.empty() || record.device.empty() || !at) return std::nullopt;
    record.changedAt = *at;
    record.deleted = json::boolean(line, "deleted");
    if (!record.deleted) {
        auto value = line.find("value");
        if (value == line.end()) return std::nullopt;
        record.value = std::move(*value);
    }
    return record;
}

}  // namespace vesk

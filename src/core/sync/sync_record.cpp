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

namespace {

// A record read member by member.
struct RecordReader {
    SyncRecord record;
    std::optional<std::int64_t> at;
    bool hasValue = false;

    void take(std::string_view key, Json value) {
        if (key == "key" && value.is_string()) record.key = std::move(value.get_ref<std::string&>());
        else if (key == "device" && value.is_string()) record.device = std::move(value.get_ref<std::string&>());
        else if (key == "at") at = json::integer(value);
        else if (key == "deleted") record.deleted = value.is_boolean() && value.get<bool>();
        else if (key == "value") {
            record.value = std::move(value);
            hasValue = true;
        }
    }
    std::optional<SyncRecord> finish() {
        if (record.key.empty() || record.device.empty() || !at) return std::nullopt;
        record.changedAt = *at;
        if (record.deleted) record.value = nullptr;
        else if (!hasValue) return std::nullopt;
        return std::move(record);
    }
};

}  // namespace

std::optional<SyncRecord> recordFromLine(std::string_view line) {
    RecordReader reader;
    if (!json::forEachMember(line, [&](std::string_view key, Json value) { reader.take(key, std::move(value)); }))
        return std::nullopt;
    return reader.finish();
}

std::optional<SyncRecord> recordFromJson(Json line) {
    if (!line.is_object()) return std::nullopt;
    RecordReader reader;
    for (auto& [key, value] : line.items()) reader.take(key, std::move(value));
    return reader.finish();
}

}  // namespace vesk

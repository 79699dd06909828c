#include "core/sync/preference_stores.h"

#include <algorithm>

#include "core/base/lifetime.h"
#include "core/files/preferences.h"

namespace vesk {

namespace {

// The records a store holds now, by key, without time or device.
using Values = std::map<std::string, Json>;

std::vector<SyncRecord> differences(const SyncedRecords& known, const Values& now, bool deleting,
                                    const std::string& device, std::int64_t at) {
    std::vector<SyncRecord> changes;
    for (const auto& [key, value] : now) {
        auto found = known.find(key);
        if (found == known.end() || found->second.deleted || found->second.value != value)
            changes.push_back({key, at, device, false, value});
    }
    if (!deleting) return changes;
    for (const auto& [key, record] : known)
        if (!record.deleted && !now.contains(key)) changes.push_back({key, at, device, true, nullptr});
    return changes;
}

Values live(const SyncedRecords& merged) {
    Values values;
    for (const auto& [key, record] : merged)
        if (!record.deleted) values[key] = record.value;
    return values;
}

// A store over one preference key: `read` gives its records, `write` stores merged ones.
class PreferenceStore : public SyncedStore {
public:
    PreferenceStore(Preferences& preferences, std::string key, std::string name)
        : preferences_(preferences), key_(std::move(key)), name_(std::move(name)) {
        subscriptions_ += preferences_.changed().connect([this](const std::string& changed) {
            if (changed == key_) changed_.emit();
        });
    }

    std::string name() const override { return name_; }
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        return differences(known, read(), true, device, at);
    }
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        return differences(merged, read(), false, device, at);
    }
    bool holds(const SyncedRecords& merged) const override { return read() == live(merged); }
    void apply(const SyncedRecords& merged) override { write(live(merged)); }
    std::vector<sigc::signal<void()>*> changedSignals() override { return {&changed_}; }

protected:
    virtual Values read() const = 0;
    virtual void write(const Values& values) = 0;

    Preferences& preferences_;
    std::string key_;

private:
    std::string name_;
    sigc::signal<void()> changed_;
    Subscriptions subscriptions_;
};

class ObjectStore : public PreferenceStore {
public:
    using PreferenceStore::PreferenceStore;

private:
    Values read() const override {
        Values values;
        Json object = preferences_.get<Json>(key_, Json::object());
        if (object.is_object())
            for (const auto& [member, value] : object.items()) values[member] = value;
        return values;
    }
    void write(const Values& values) override {
        Json object = Json::object();
        for (const auto& [member, value] : values) object[member] = value;
        preferences_.setJson(key_, std::move(object));
    }
};

class ListStore : public PreferenceStore {
public:
    using PreferenceStore::PreferenceStore;

private:
    static constexpr const char* kPlace = "place";

    Values read() const override {
        Values values;
        Json list = preferences_.get<Json>(key_, Json::array());
        if (!list.is_array()) return values;
        for (std::size_t place = 0; place < list.size(); ++place) {
            std::string id = json::string(list[place], "id");
            if (id.empty()) continue;
            Json value = list[place];
            value.erase("id");
            value[kPlace] = place;
            values[id] = std::move(value);
        }
        return values;
    }
    void write(const Values& values) override {
        std::vector<std::pair<std::int64_t, Json>> placed;
        for (const auto& [id, value] : values) {
            if (!value.is_object()) continue;
            Json entry = value;
            entry.erase(kPlace);
            entry["id"] = id;
            placed.emplace_back(json::integer(value, kPlace), std::move(entry));
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& left, const auto& right) { return left.first < right.first; });
        Json list = Json::array();
        // Entries without an id stay where this machine keeps them: at the end.
        Json before = preferences_.get<Json>(key_, Json::array());
        for (auto& [place, entry] : placed) list.push_back(std::move(entry));
        if (before.is_array())
            for (const Json& entry : before)
                if (json::string(entry, "id").empty()) list.push_back(entry);
        preferences_.setJson(key_, std::move(list));
    }
};

}  // namespace

std::unique_ptr<SyncedStore> preferenceObjectStore(Preferences& preferences, std::string key, std::string name) {
    return std::make_unique<ObjectStore>(preferences, std::move(key), std::move(name));
}

std::unique_ptr<SyncedStore> preferenceListStore(Preferences& preferences, std::string key, std::string name) {
    return std::make_unique<ListStore>(preferences, std::move(key), std::move(name));
}

}  // namespace vesk

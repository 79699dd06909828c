#include "core/sync/passage_changes.h"

#include <map>

#include "core/base/lifetime.h"

namespace vesk {

namespace {

constexpr std::string_view kPassage = "passage/";

std::map<std::string, Json> synced(const std::vector<KeptPassage>& passages) {
    std::map<std::string, Json> values;
    for (const KeptPassage& passage : passages)
        if (!passage.isSensitive())
            values[std::string(kPassage) + passage.id] = json::parse(kept_lines::encode(passage)).value_or(Json());
    return values;
}

class PassageSyncStore : public SyncedStore {
public:
    explicit PassageSyncStore(KeptPassagesModel& model) : model_(model) {
        // The passages the load reads come before it ends: no change made here.
        subscriptions_ += model_.passages.changed().connect([this] {
            if (readable()) changed_.emit();
        });
    }

    std::string name() const override { return "passages"; }
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        if (!readable()) return {};
        return passageChanges(known, model_.passages.get(), true, device, at);
    }
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        if (!readable()) return {};
        return passageChanges(merged, model_.passages.get(), false, device, at);
    }
    bool holds(const SyncedRecords& merged) const override {
        if (!model_.loaded()) return false;  // `apply` waits for the load
        if (model_.loadFailed()) return true;
        PassageWork work = passageWork(merged, model_.passages.get());
        return work.putting.empty() && work.removing.empty();
    }
    void apply(const SyncedRecords& merged) override {
        merged_ = &merged;
        model_.start(life_.guard([this] {
            if (!readable()) return;
            PassageWork work = passageWork(*merged_, model_.passages.get());
            model_.mergeSynced(std::move(work.putting), work.removing);
        }));
    }
    std::vector<sigc::signal<void()>*> changedSignals() override { return {&changed_}; }

private:
    bool readable() const { return model_.loaded() && !model_.loadFailed(); }

    KeptPassagesModel& model_;
    const SyncedRecords* merged_ = nullptr;  // the sync's records, which outlive the store
    sigc::signal<void()> changed_;
    Subscriptions subscriptions_;
    Lifetime life_;
};

}  // namespace

std::vector<SyncRecord> passageChanges(const SyncedRecords& known, const std::vector<KeptPassage>& passages,
                                       bool deleting, const std::string& device, std::int64_t at) {
    std::map<std::string, Json> now = synced(passages);
    std::vector<SyncRecord> changes;
    for (auto& [key, value] : now) {
        auto found = known.find(key);
        if (found == known.end() || found->second.deleted || found->second.value != value)
            changes.push_back({key, at, device, false, std::move(value)});
    }
    if (!deleting) return changes;
    for (const auto& [key, record] : known)
        if (key.starts_with(kPassage) && !record.deleted && !now.contains(key))
            changes.push_back({key, at, device, true, nullptr});
    return changes;
}

PassageWork passageWork(const SyncedRecords& merged, const std::vector<KeptPassage>& passages) {
    std::map<std::string, Json> here = synced(passages);
    PassageWork work;
    for (const auto& [key, record] : merged) {
        if (!key.starts_with(kPassage)) continue;
        auto held = here.find(key);
        if (record.deleted) {
            if (held != here.end()) work.removing.insert(key.substr(kPassage.size()));
            continue;
        }
        if (held != here.end() && held->second == record.value) continue;
        std::optional<KeptPassage> passage = kept_lines::decode(json::dump(record.value));
        if (passage && std::string(kPassage) + passage->id == key) work.putting.push_back(std::move(*passage));
    }
    return work;
}

std::unique_ptr<SyncedStore> passageSyncStore(KeptPassagesModel& model) {
    return std::make_unique<PassageSyncStore>(model);
}

}  // namespace vesk

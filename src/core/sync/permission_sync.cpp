#include "core/sync/permission_sync.h"

#include "core/privacy/permission_store.h"

namespace vesk {

namespace {

// Each site as the permissions file writes it, by origin.
std::map<std::string, Json> recordsOf(const std::vector<SitePermissions>& sites) {
    std::map<std::string, Json> records;
    for (const SitePermissions& site : sites) {
        std::optional<Json> file = json::parse(PermissionStore::encode({site}));
        if (file) records[site.origin.key()] = std::move((*file)["sites"][0]);
    }
    return records;
}

std::optional<SitePermissions> siteOf(const Json& value) {
    try {
        std::vector<SitePermissions> sites =
            PermissionStore::decode(json::dump(Json{{"sites", Json::array({value})}, {"version", 1}}));
        if (sites.size() == 1) return sites[0];
    } catch (const std::exception&) {}
    return std::nullopt;
}

// The merged decisions, sorted as the store keeps them; a record that does not read is left out.
std::vector<SitePermissions> sitesOf(const SyncedRecords& merged) {
    std::vector<SitePermissions> sites;
    for (const auto& [origin, record] : merged) {
        if (record.deleted) continue;
        std::optional<SitePermissions> site = siteOf(record.value);
        if (site && site->origin.key() == origin && site->hasDecision()) sites.push_back(std::move(*site));
    }
    std::sort(sites.begin(), sites.end(), [](const SitePermissions& left, const SitePermissions& right) {
        return left.origin.key() < right.origin.key();
    });
    return sites;
}

class PermissionSync : public SyncedStore {
public:
    explicit PermissionSync(std::shared_ptr<PermissionStore> permissions) : permissions_(std::move(permissions)) {}

    std::string name() const override { return "permissions"; }
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        return differences(known, true, device, at);
    }
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        return differences(merged, false, device, at);
    }
    bool holds(const SyncedRecords& merged) const override { return sitesOf(merged) == permissions_->sites.get(); }
    void apply(const SyncedRecords& merged) override { permissions_->replaceAll(sitesOf(merged)); }
    std::vector<sigc::signal<void()>*> changedSignals() override { return {&permissions_->sites.changed()}; }

private:
    std::vector<SyncRecord> differences(const SyncedRecords& known, bool deleting, const std::string& device,
                                        std::int64_t at) const {
        std::map<std::string, Json> here = recordsOf(permissions_->sites.get());
        std::vector<SyncRecord> changes;
        for (auto& [origin, value] : here) {
            auto found = known.find(origin);
            if (found == known.end() || found->second.deleted || found->second.value != value)
                changes.push_back({origin, at, device, false, value});
        }
        if (deleting)
            for (const auto& [origin, record] : known)
                if (!record.deleted && !here.contains(origin)) changes.push_back({origin, at, device, true, nullptr});
        return changes;
    }

    std::shared_ptr<PermissionStore> permissions_;
};

}  // namespace

std::unique_ptr<SyncedStore> permissionSyncStore(std::shared_ptr<PermissionStore> permissions) {
    return std::make_unique<PermissionSync>(std::move(permissions));
}

}  // namespace vesk

#include "core/sync/machine_tabs.h"

#include <algorithm>

#include "core/base/timer.h"

namespace vesk {

namespace {

constexpr std::size_t kMostTabs = 500;

Json valueOf(const std::vector<MachineTab>& tabs, const std::string& name) {
    Json list = Json::array();
    for (const MachineTab& tab : tabs) {
        if (list.size() == kMostTabs) break;
        list.push_back({{"title", tab.title}, {"url", tab.url}});
    }
    return {{"name", name}, {"tabs", std::move(list)}};
}

std::vector<MachineTabs> othersOf(const SyncedRecords& merged, const std::string& device) {
    std::vector<MachineTabs> others;
    for (const auto& [key, record] : merged) {
        if (key == device || record.deleted) continue;
        MachineTabs machine{key, json::string(record.value, "name", key.substr(0, 7)), {}, record.changedAt};
        for (const Json& tab : json::array(record.value, "tabs")) {
            std::string url = json::string(tab, "url");
            if (url.starts_with("https://") || url.starts_with("http://"))
                machine.tabs.push_back({json::string(tab, "title", url), url});
        }
        if (!machine.tabs.empty()) others.push_back(std::move(machine));
    }
    std::sort(others.begin(), others.end(),
              [](const MachineTabs& left, const MachineTabs& right) { return left.at > right.at; });
    return others;
}

class TabsSync : public SyncedStore {
public:
    TabsSync(SyncedTabs tabs, std::chrono::milliseconds interval) : tabs_(std::move(tabs)) {
        poll_.repeat(interval, [this] { tick_.emit(); });
    }

    std::string name() const override { return "tabs"; }
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        Json value = valueOf(tabs_.openHere(), tabs_.machineName);
        auto found = known.find(device);
        if (found != known.end() && !found->second.deleted && found->second.value == value) return {};
        return {{device, at, device, false, std::move(value)}};
    }
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        return changes(merged, device, at);
    }
    bool holds(const SyncedRecords& merged) const override {
        return tabs_.others.get() == othersOf(merged, tabs_.device);
    }
    void apply(const SyncedRecords& merged) override { tabs_.others.set(othersOf(merged, tabs_.device)); }
    std::vector<sigc::signal<void()>*> changedSignals() override { return {&tick_}; }

private:
    SyncedTabs tabs_;
    sigc::signal<void()> tick_;
    OwnedTimer poll_;
};

}  // namespace

std::unique_ptr<SyncedStore> tabsSyncStore(SyncedTabs tabs, std::chrono::milliseconds interval) {
    return std::make_unique<TabsSync>(std::move(tabs), interval);
}

}  // namespace vesk

#pragma once
// The open tabs of each machine, the store "tabs": one record per machine, keyed by its device ID
// and written by that machine alone. What the others have open is published for the start page.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/sync/synced_store.h"

namespace vesk {

struct MachineTab {
    std::string title;
    std::string url;
    bool operator==(const MachineTab&) const = default;
};

struct MachineTabs {
    std::string device;
    std::string name;  // the machine's host name
    std::vector<MachineTab> tabs;
    std::int64_t at = 0;  // when it last told them, in milliseconds since the epoch
    bool operator==(const MachineTabs&) const = default;
};

struct SyncedTabs {
    // This machine's open tabs (normal windows only), in window and tab order.
    std::function<std::vector<MachineTab>()> openHere;
    std::string machineName;
    std::string device;  // this machine's, whose record is not among the others
    // The other machines', the most recent first; set as merges come in.
    Published<std::vector<MachineTabs>>& others;
};

// Reads this machine's tabs every `interval` and records them when they changed.
std::unique_ptr<SyncedStore> tabsSyncStore(SyncedTabs tabs,
                                           std::chrono::milliseconds interval = std::chrono::seconds(15));

}  // namespace vesk

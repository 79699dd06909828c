#include "core/sync/machine_tabs.h"

#include <gtest/gtest.h>

#include "core/sync/library_sync.h"
#include "core/sync/sync_journal.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

struct TabsMachine {
    TabsMachine(const fs::path& root, const std::string& device, std::vector<MachineTab> open)
        : open(std::move(open)),
          sync({root / "Sync", root / device / "set-aside"}, device, stores(device), LibrarySync::Start::join) {}
    std::vector<std::unique_ptr<SyncedStore>> stores(const std::string& device) {
        std::vector<std::unique_ptr<SyncedStore>> made;
        made.push_back(tabsSyncStore({[this] {
                                          ++asked;
                                          return open;
                                      },
                                      "host-" + device, device, others},
                                     std::chrono::milliseconds(50)));
        return made;
    }
    std::vector<MachineTab> open;
    int asked = 0;  // how often the store read the open tabs
    Published<std::vector<MachineTabs>> others;
    LibrarySync sync;
};

TEST(MachineTabs, EachMachineSeesWhatTheOthersHaveOpenAndNotItsOwn) {
    testing::TempFolder root;
    TabsMachine laptop(root.path(), "AAA", {{"Soup", "https://recipes.example/soup"}, {"Settings", "vesk://settings"}});
    TabsMachine desktop(root.path(), "BBB", {{"News", "https://news.example/"}});
    ASSERT_TRUE(runUntil([&] { return !laptop.others.get().empty() && !desktop.others.get().empty(); }));
    ASSERT_EQ(laptop.others.get().size(), 1u);
    EXPECT_EQ(laptop.others.get()[0].name, "host-BBB");
    EXPECT_EQ(laptop.others.get()[0].tabs, (std::vector<MachineTab>{{"News", "https://news.example/"}}));
    ASSERT_EQ(desktop.others.get().size(), 1u);
    EXPECT_EQ(desktop.others.get()[0].tabs, (std::vector<MachineTab>{{"Soup", "https://recipes.example/soup"}}))
        << "only web pages travel";

    desktop.open.push_back({"Weather", "https://weather.example/"});
    ASSERT_TRUE(runUntil([&] { return laptop.others.get()[0].tabs.size() == 2; }));
    std::size_t lines = SyncJournal(root / "Sync" / "tabs", "BBB").read().ownTailLines;
    // Polls that read the same tabs, and whatever they queued for the journal.
    const int askedBefore = desktop.asked;
    ASSERT_TRUE(runUntil([&] { return desktop.asked >= askedBefore + 3; }));
    desktop.sync.flush();
    EXPECT_EQ(SyncJournal(root / "Sync" / "tabs", "BBB").read().ownTailLines, lines)
        << "unchanged tabs are not written again";
}

}  // namespace
}  // namespace vesk

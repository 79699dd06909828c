// Two machines' history models kept in step through one synced folder.

#include <gtest/gtest.h>

#include "core/history/history_model_fixture.h"
#include "core/sync/history_changes.h"
#include "core/sync/library_sync.h"

namespace vesk {
namespace {

using history_testing::at;
using history_testing::page;
using testing::runUntil;

struct Machine {
    Machine(const fs::path& shared, std::string device) : sync(places(shared), device, stores(device), how()) {}

    LibrarySyncPlaces places(const fs::path& shared) { return {shared, history.temp / "set-aside"}; }
    std::vector<std::unique_ptr<SyncedStore>> stores(const std::string& device) {
        std::vector<std::unique_ptr<SyncedStore>> made;
        made.push_back(historySyncStore(*history.model, device));
        return made;
    }
    static LibrarySync::Start how() { return LibrarySync::Start::resume; }

    // Reads the folder again until this machine's history holds `urls` on the fixture's day.
    bool holds(const std::vector<std::string>& urls) {
        return runUntil(
            [&] {
                sync.refresh();
                history.settle();
                std::vector<std::string> stored;
                for (const HistoryVisit& visit : history.stored()) stored.push_back(visit.url);
                std::sort(stored.begin(), stored.end());
                return stored == urls;
            },
            10'000);
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> urls;
        for (const HistoryVisit& visit : history.model->visits.get()) urls.push_back(visit.url);
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    history_testing::Fixture history;
    LibrarySync sync;
};

TEST(HistorySyncStore, VisitsAndAClearedDayReachTheOtherMachinesHistory) {
    testing::TempFolder shared;
    Machine laptop(shared.path(), "LAPTOP"), desktop(shared.path(), "DESKTOP");
    for (Machine* machine : {&laptop, &desktop}) {
        machine->history.model->select(at("2025-03-01T12:00:00Z"));
        ASSERT_TRUE(runUntil([&] { return machine->sync.merges.get() > 0; }, 10'000));
    }

    desktop.history.model->record(page("https://desktop.example/"));
    laptop.history.model->record(page("https://laptop.example/", "00000000-0000-4000-8000-00000000000B"));
    for (Machine* machine : {&laptop, &desktop}) {
        machine->history.settle();
        machine->sync.flush();
    }
    std::vector<std::string> both = {"https://desktop.example/", "https://laptop.example/"};
    ASSERT_TRUE(laptop.holds(both));
    ASSERT_TRUE(desktop.holds(both));
    EXPECT_TRUE(runUntil([&] { return laptop.shown() == both; }, 10'000)) << "the shown day reads the merged visit";

    bool cleared = false;
    laptop.history.model->clear(at("2025-03-01T12:00:00Z"), false, [&](std::int64_t) { cleared = true; });
    ASSERT_TRUE(runUntil([&] { return cleared; }, 10'000));
    laptop.sync.flush();
    EXPECT_TRUE(desktop.holds({}));
    EXPECT_TRUE(laptop.holds({})) << "the cleared day stays cleared once the desktop's visit is read again";
}

TEST(HistorySyncStore, VisitsOlderThanThisMachineKeepsStayOut) {
    testing::TempFolder shared;
    Machine laptop(shared.path(), "LAPTOP"), desktop(shared.path(), "DESKTOP");
    laptop.history.model->setRetention(HistoryRetention::thirtyDays);
    desktop.history.clock = at("2025-01-01T12:00:00Z");
    desktop.history.model->record(page("https://old.example/"));
    desktop.history.clock = at("2025-03-01T12:00:00Z");
    desktop.history.model->record(page("https://recent.example/", "00000000-0000-4000-8000-00000000000B"));
    desktop.history.settle();
    desktop.sync.flush();
    ASSERT_TRUE(laptop.holds({"https://recent.example/"}));
    EXPECT_TRUE(laptop.history.stored("2025-01-01T12:00:00Z").empty());
}

}  // namespace
}  // namespace vesk

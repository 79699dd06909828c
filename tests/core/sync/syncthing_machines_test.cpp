// Two machines on loopback, each with Debian's Syncthing of its own, keeping the Library's journals in step.

#include <gtest/gtest.h>

#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"
#include "core/sync/syncthing_setup.h"
#include "support/syncthing_instance.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

constexpr int kSyncTimeoutMs = 60'000;

template <class T>
T waitFor(const std::function<void(SyncthingSetup::Done<T>)>& ask) {
    std::optional<Outcome<T>> answer;
    ask([&](Outcome<T> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    EXPECT_TRUE(answer && answer->ok()) << (answer ? answer->error : "no answer");
    return answer && answer->value ? *answer->value : T{};
}

Json call(SyncthingClient& client, const std::string& method, const std::string& path, const Json& body = nullptr) {
    std::optional<Outcome<Json>> answer;
    client.request(method, path, body, [&](Outcome<Json> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    EXPECT_TRUE(answer && answer->ok()) << (answer ? answer->error : "no answer");
    return answer && answer->value ? *answer->value : Json();
}

struct Machine {
    Machine(const fs::path& root, const std::string& name)
        : syncthing(root / name),
          library(root / name / "Library" / "Sync"),
          client({syncthing.guiAddress(), syncthing.apiKey()}),
          setup(client, libraryFolderFor(std::nullopt)) {
        fs::create_directories(library);
    }
    bool answers() {
        bool up = false;
        return runUntil(
            [&] {
                std::optional<Outcome<Json>> answer;
                client.get("/rest/system/ping", [&](Outcome<Json> outcome) { answer = std::move(outcome); });
                runUntil([&] { return answer.has_value(); }, 2000);
                up = answer && answer->ok() && json::string(*answer->value, "ping") == "pong";
                if (!up) testing::spin(200);
                return up;
            },
            30'000);
    }
    SyncJournal bookmarks() const { return SyncJournal(library / "bookmarks", id); }

    testing::SyncthingInstance syncthing;
    fs::path library;
    SyncthingClient client;
    SyncthingSetup setup;
    std::string id;
};

class SyncthingMachines : public ::testing::Test {
protected:
    void SetUp() override {
        laptop = std::make_unique<Machine>(root.path(), "laptop");
        desktop = std::make_unique<Machine>(root.path(), "desktop");
        ASSERT_TRUE(laptop->syncthing.started()) << laptop->syncthing.problem();
        ASSERT_TRUE(desktop->syncthing.started()) << desktop->syncthing.problem();
        ASSERT_TRUE(laptop->answers());
        ASSERT_TRUE(desktop->answers());
        for (Machine* machine : {laptop.get(), desktop.get()})
            machine->id =
                waitFor<SyncthingStatus>([&](auto done) { machine->setup.readStatus(std::move(done)); }).ownDeviceId;
        ASSERT_FALSE(laptop->id.empty());
        for (Machine* machine : {laptop.get(), desktop.get()})
            waitFor<bool>([&](auto done) { machine->setup.shareLibrary(machine->library, std::move(done)); });
        introduce(*laptop, *desktop, "desktop");
        introduce(*desktop, *laptop, "laptop");
    }

    static void introduce(Machine& machine, Machine& other, const std::string& name) {
        waitFor<bool>([&](auto done) { machine.setup.addMachine(other.id, name, std::move(done)); });
        // Discovery is off on loopback: the test names the other machine's address.
        call(machine.client, "PATCH", "/rest/config/devices/" + other.id,
             Json{{"addresses", Json::array({other.syncthing.syncAddress()})}});
    }

    static void pause(Machine& machine, bool paused) {
        waitFor<bool>([&](auto done) { machine.setup.pauseLibrary(paused, std::move(done)); });
    }

    static void rescan(Machine& machine) {
        call(machine.client, "POST", "/rest/db/scan?folder=" + std::string(kLibraryFolderId));
    }

    // Both machines read the same merged records, with no conflict copy left.
    bool converged(const std::function<bool(const JournalState&)>& holds) {
        return runUntil(
            [&] {
                JournalState one = laptop->bookmarks().read(), two = desktop->bookmarks().read();
                if (one.latest == two.latest && holds(one) && one.conflictCopies.empty() && two.conflictCopies.empty())
                    return true;
                testing::spin(250);
                return false;
            },
            kSyncTimeoutMs);
    }

    testing::TempFolder root;
    std::unique_ptr<Machine> laptop, desktop;
};

TEST_F(SyncthingMachines, BookmarksMadeOnBothWhilePausedConvergeAndTheLaterChangeWins) {
    SyncthingStatus status = waitFor<SyncthingStatus>([&](auto done) { laptop->setup.readStatus(std::move(done)); });
    ASSERT_EQ(status.machines.size(), 1u);
    EXPECT_EQ(status.machines[0].name, "desktop");
    EXPECT_TRUE(status.library.shared);

    BookmarkCollection shared;
    shared.add("https://recipes.example/", "Recipes");
    laptop->bookmarks().append(bookmarkChanges({}, shared, laptop->id, 1000));
    rescan(*laptop);
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 1; }));

    pause(*laptop, true);
    pause(*desktop, true);
    SyncedRecords known = laptop->bookmarks().read().latest;
    std::string id = shared.bookmarks[0].id;
    BookmarkCollection onLaptop = bookmarksFromRecords(known);
    onLaptop.remove({id});
    onLaptop.add("https://laptop.example/", "From the laptop", "Work");
    laptop->bookmarks().append(bookmarkChanges(known, onLaptop, laptop->id, 2000));
    BookmarkCollection onDesktop = bookmarksFromRecords(known);
    onDesktop.update(id, std::string("Recipes, renamed later"));
    onDesktop.add("https://desktop.example/", "From the desktop");
    desktop->bookmarks().append(bookmarkChanges(known, onDesktop, desktop->id, 3000));
    pause(*laptop, false);
    pause(*desktop, false);
    rescan(*laptop);
    rescan(*desktop);

    ASSERT_TRUE(
        converged([](const JournalState& state) { return bookmarksFromRecords(state.latest).bookmarks.size() == 3; }));
    std::vector<std::string> titles;
    for (const Bookmark& bookmark : bookmarksFromRecords(laptop->bookmarks().read().latest).bookmarks)
        titles.push_back(bookmark.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"From the desktop", "From the laptop", "Recipes, renamed later"}));
}

TEST_F(SyncthingMachines, ASyncthingKilledMidTransferLosesNothing) {
    BookmarkCollection many;
    for (int index = 0; index < 3000; ++index)
        many.add("https://site" + std::to_string(index) + ".example/", "Site " + std::to_string(index));
    laptop->bookmarks().append(bookmarkChanges({}, many, laptop->id, 1000));
    rescan(*laptop);
    ASSERT_TRUE(runUntil([&] { return fs::exists(desktop->library / "bookmarks") || (testing::spin(20), false); },
                         kSyncTimeoutMs));
    desktop->syncthing.kill();
    desktop->syncthing.restart();
    ASSERT_TRUE(desktop->answers());
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 3000; }));
    EXPECT_TRUE(desktop->bookmarks().read().damaged.empty());
}

}  // namespace
}  // namespace vesk

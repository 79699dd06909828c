// Two machines on loopback, each with Debian's Syncthing of its own, keeping the Library's journals in step.

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <set>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/sync/bookmark_changes.h"
#include "core/sync/history_changes.h"
#include "core/sync/library_sync.h"
#include "core/sync/sync_journal.h"
#include "core/sync/syncthing_setup.h"
#include "support/syncthing_instance.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

// The limit for changes to travel between two real Syncthing processes. Waits end as soon as their
// condition holds, so only a failing run takes this long.
constexpr int kSyncTimeoutMs = 60'000;

// What the process of KilledMachine is told: its synced folder, device ID and first bookmark's number.
constexpr const char* kKilledFolder = "VESK_TEST_KILLED_FOLDER";
constexpr const char* kKilledDevice = "VESK_TEST_KILLED_DEVICE";
constexpr const char* kKilledFirst = "VESK_TEST_KILLED_FIRST";

// Used by the killed process to name its bookmarks and by the test that killed it to look for
// them, so both sides agree on the title for a number.
std::string madeTitle(int index) { return "Made " + std::to_string(index); }

// The numbers "made" holds, one a line, once their bookmark's journal line was written.
int lastMade(const fs::path& made) {
    std::ifstream lines(made);
    // Stays -1 when the file does not exist yet or holds no complete line, so that the caller's
    // "last plus one" starts at 0.
    int last = -1;
    // A last line without its newline makes getline reach the end of the file, and good() is then
    // false. A number cut short by the kill is thus skipped: "12\n1" gives 12, not 1.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && lines.good()) last = std::stoi(line);
    return last;
}

// Turns a setup call that answers through a callback into one that returns its value, by running
// the main loop until the answer arrives. A failure or a timeout is recorded as a test failure and
// gives a default T, so the caller goes on with an empty value instead of reading a missing one.
template <class T>
T waitFor(const std::function<void(SyncthingSetup::Done<T>)>& ask) {
    std::optional<Outcome<T>> answer;
    ask([&](Outcome<T> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    EXPECT_TRUE(answer && answer->ok()) << (answer ? answer->error : "no answer");
    return answer && answer->value ? *answer->value : T{};
}

// The same wait for a plain REST request, used where the test needs something that SyncthingSetup
// is not asked to do, such as naming an address or starting a scan.
Json call(SyncthingClient& client, const std::string& method, const std::string& path, const Json& body = nullptr) {
    std::optional<Outcome<Json>> answer;
    client.request(method, path, body, [&](Outcome<Json> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    EXPECT_TRUE(answer && answer->ok()) << (answer ? answer->error : "no answer");
    return answer && answer->value ? *answer->value : Json();
}

// One computer of the pair: a Syncthing process, the Library folder it keeps in step, and a
// history store beside it. The order of the fields matters, because members are built in that
// order: the client needs the address and key of the running instance, and the setup needs the
// client. They are destroyed in reverse, so the client is gone before its Syncthing.
struct Machine {
    Machine(const fs::path& root, const std::string& name)
        : syncthing(root / name),
          library(root / name / "Library" / "Sync"),
          client({syncthing.guiAddress(), syncthing.apiKey()}),
          setup(client, libraryFolderFor(std::nullopt)) {
        fs::create_directories(library);
    }
    // Tries for up to 30 seconds, since a started process does not yet mean that its REST
    // interface listens. Each ping gets 2 seconds of its own, and a failed one is followed by a
    // short pause so that refused connections don't become a busy loop.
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
    // Makes a new journal object at each call with the present id, so neither journal may be used
    // before SetUp has filled the id in.
    SyncJournal bookmarks() const { return SyncJournal(library / "bookmarks", id); }
    SyncJournal visits() const { return SyncJournal(library / "history", id); }

    // A visit made here: kept in this machine's history and journaled.
    HistoryVisit visit(const std::string& url, const char* time) {
        HistoryVisit made = history.append(
            {url, "Title", "Words of " + url, *parseISO8601(time), std::nullopt, std::nullopt, {}, false});
        // The record is built from the visit that the store returned, not from the arguments, so
        // the journal and this machine's history speak of the same visit.
        visits().append({visitRecord(made, id, journalNow())});
        return made;
    }
    // What every machine's journals say, merged into this machine's history.
    void mergeVisits() {
        JournalState state = visits().read();
        // Starts empty at every call, so the plan is worked out from the whole of the journals and
        // not from what an earlier merge had done.
        MergedVisits done;
        VisitWork work = plannedVisits(state.latest, done, id);
        EXPECT_TRUE(history.mergeSynced(syncedVisits(work.putting, work.removing)).problems.empty());
    }
    std::vector<std::string> visited() {
        std::vector<std::string> urls;
        for (const std::string& name : history.archiveNames())
            for (const HistoryVisit& each : history.records(name)) urls.push_back(each.url);
        // Sorted, so that a comparison doesn't depend on the order of the archives or of the
        // visits in them.
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    testing::SyncthingInstance syncthing;
    fs::path library;
    SyncthingClient client;
    SyncthingSetup setup;
    // Syncthing's device ID, empty until SetUp has read it. It also names this machine as the
    // writer in its journals.
    std::string id;
    HistoryStore history{VeskLibrary(library.parent_path())};  // Library/history beside Library/Sync
};

// Gives each test two machines that already know each other and share the Library. Tests write
// journal lines directly, ask Syncthing to scan, and then wait until both sides read the same.
class SyncthingMachines : public ::testing::Test {
protected:
    void SetUp() override {
        laptop = std::make_unique<Machine>(root.path(), "laptop");
        desktop = std::make_unique<Machine>(root.path(), "desktop");
        ASSERT_TRUE(laptop->syncthing.started()) << laptop->syncthing.problem();
        ASSERT_TRUE(desktop->syncthing.started()) << desktop->syncthing.problem();
        ASSERT_TRUE(laptop->answers());
        ASSERT_TRUE(desktop->answers());
        // Both IDs are read before anything is introduced, because each machine has to be told the
        // ID of the other.
        for (Machine* machine : {laptop.get(), desktop.get()})
            machine->id =
                waitFor<SyncthingStatus>([&](auto done) { machine->setup.readStatus(std::move(done)); }).ownDeviceId;
        ASSERT_FALSE(laptop->id.empty());
        for (Machine* machine : {laptop.get(), desktop.get()})
            waitFor<bool>([&](auto done) { machine->setup.shareLibrary(machine->library, std::move(done)); });
        // Done in both directions: Syncthing connects two devices only when each has the other in
        // its configuration.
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

    // Asks for a scan at once, so that a test does not wait for Syncthing to notice the changed
    // files by itself.
    static void rescan(Machine& machine) {
        call(machine.client, "POST", "/rest/db/scan?folder=" + std::string(kLibraryFolderId));
    }

    // Both machines read the same merged records, with no conflict copy left.
    bool converged(const std::function<bool(const JournalState&)>& holds,
                   SyncJournal (Machine::*journal)() const = &Machine::bookmarks) {
        // Equal records alone prove little, since two empty journals are equal as well. The
        // caller's condition names the content expected, and with it a wait cannot end before the
        // changes have travelled.
        return runUntil(
            [&] {
                // The member pointer picks the journal, bookmarks unless the caller passes visits,
                // and both sides are read anew on each try.
                JournalState one = ((*laptop).*journal)().read(), two = ((*desktop).*journal)().read();
                if (one.latest == two.latest && holds(one) && one.conflictCopies.empty() && two.conflictCopies.empty())
                    return true;
                testing::spin(250);
                return false;
            },
            kSyncTimeoutMs);
    }

    // Declared before the machines and therefore destroyed after them, so the folder is still
    // there while their Syncthing processes end.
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
    // Compared with no records at all, the whole collection counts as new. The last argument is
    // the time of the change; small made-up times let the test decide which change is later.
    laptop->bookmarks().append(bookmarkChanges({}, shared, laptop->id, 1000));
    rescan(*laptop);
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 1; }));

    pause(*laptop, true);
    pause(*desktop, true);
    // Read after the two have converged, so it is the common starting point from which both
    // machines now part.
    SyncedRecords known = laptop->bookmarks().read().latest;
    std::string id = shared.bookmarks[0].id;
    BookmarkCollection onLaptop = bookmarksFromRecords(known);
    // The laptop removes the shared bookmark at time 2000, and the desktop renames it at 3000. The
    // later change wins even over a removal, so the bookmark comes back under its new title.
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

    // The shared bookmark and one new one from each machine make 3. Had the removal won, there
    // would be 2.
    ASSERT_TRUE(
        converged([](const JournalState& state) { return bookmarksFromRecords(state.latest).bookmarks.size() == 3; }));
    std::vector<std::string> titles;
    for (const Bookmark& bookmark : bookmarksFromRecords(laptop->bookmarks().read().latest).bookmarks)
        titles.push_back(bookmark.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"From the desktop", "From the laptop", "Recipes, renamed later"}));
}

// The Vesk the test below kills, in a process of its own: its LibrarySync adds bookmarks one by one
// and merges what the other machine sends meanwhile, until it is killed.
TEST(KilledMachine, AddsBookmarksUntilKilled) {
    // In an ordinary run the variable is unset and the test is skipped; without that, the endless
    // loop below would never let the test program finish.
    if (!g_getenv(kKilledFolder)) GTEST_SKIP() << "runs only in the process AVeskKilledWhileWritingAndMerging starts";
    fs::path library = g_getenv(kKilledFolder);
    // The store's callbacks hold references to this list and to the signal. Both are declared
    // before the LibrarySync so that they outlive it.
    BookmarkCollection bookmarks;
    sigc::signal<void()> changed;
    std::vector<std::unique_ptr<SyncedStore>> stores;
    stores.push_back(bookmarkStore({[&] { return bookmarks; },
                                    [&](BookmarkCollection next) {
                                        bookmarks = std::move(next);
                                        changed.emit();
                                    },
                                    {&changed}}));
    LibrarySync sync({library, library.parent_path() / "SyncSetAside"}, g_getenv(kKilledDevice), std::move(stores),
                     LibrarySync::Start::resume);
    // The list begins empty in each new process. Waiting for a first merge lets the folder's
    // earlier bookmarks come in before new ones are added.
    ASSERT_TRUE(runUntil([&] { return sync.merges.get() > 0; }, 20'000));
    // Opened for appending, so the numbers from earlier rounds stay and the last one tells the
    // next round where to go on.
    std::ofstream made(library.parent_path() / "made", std::ios::app);
    for (int index = std::atoi(g_getenv(kKilledFirst));; ++index) {
        bookmarks.add("https://made" + std::to_string(index) + ".example/", madeTitle(index));
        changed.emit();
        // Flushed before the number is noted, so a noted number stands for a bookmark already in
        // the journal. The other way round, a kill between the two steps would look like a lost
        // bookmark. The stream is flushed as well, since data handed to the kernel survives
        // SIGKILL and data in the process's buffer does not.
        sync.flush();
        made << index << '\n' << std::flush;
        // Now and then a pause long enough for the folder's changes to be merged.
        testing::spin(index % 100 == 99 ? 400 : 0);
    }
}

TEST_F(SyncthingMachines, AVeskKilledWhileWritingAndMergingLosesNothing) {
    fs::path made = laptop->library.parent_path() / "made";
    fs::path snapshot = laptop->bookmarks().ownSnapshot(), tail_ = laptop->bookmarks().ownTail();
    // The running test program itself is started again, so the process that gets killed has the
    // same code and needs no helper binary.
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_TRUE(self);
    std::string program = self;
    g_free(self);
    int theirs = 0;
    // Killed after some bookmarks, just as it compacts its journal, then soon after it started again.
    struct Round {
        // Bookmarks to wait for in this round before the kill; not looked at when atCompaction is
        // set.
        int atLeast;
        bool atCompaction;
    } rounds[] = {{150, false}, {0, true}, {20, false}};
    for (const Round& round : rounds) {
        // A kill after the flush but before the number was noted makes the next round use that
        // number again. This does no harm to the checks, which look for titles in a set.
        int first = lastMade(made) + 1;
        std::string filter = "--gtest_filter=KilledMachine.AddsBookmarksUntilKilled";
        std::vector<const char*> command{program.c_str(), filter.c_str(), nullptr};
        // A copy of the environment, changed for the child alone. Each g_environ_setenv may move
        // the array, so its result has to replace the old pointer.
        gchar** environment = g_get_environ();
        environment = g_environ_setenv(environment, kKilledFolder, laptop->library.c_str(), true);
        environment = g_environ_setenv(environment, kKilledDevice, laptop->id.c_str(), true);
        environment = g_environ_setenv(environment, kKilledFirst, std::to_string(first).c_str(), true);
        GPid child = 0;
        GError* error = nullptr;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would not leave the child to the waitpid below,
        // which must be sure that the process has ended.
        bool spawned = g_spawn_async(nullptr, const_cast<char**>(command.data()), environment,
                                     static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                                     nullptr, nullptr, &child, &error);
        g_strfreev(environment);
        ASSERT_TRUE(spawned) << (error ? error->message : "");
        // Compaction rewrites the snapshot and empties the tail: the first sign of either.
        std::error_code none;
        // While there is no snapshot this gives the smallest file time instead of throwing, so the
        // creation of the first snapshot counts as a change too.
        auto snapshotBefore = fs::last_write_time(snapshot, none);
        std::uintmax_t tailBefore = 0;
        auto compacting = [&] {
            std::uintmax_t tail = fs::file_size(tail_, none);
            // On an error file_size returns the largest possible number. Taken as it is, the next
            // real size would look like a shrunken tail.
            if (none) tail = 0;
            bool shrank = tail < tailBefore;
            tailBefore = tail;
            return shrank || fs::last_write_time(snapshot, none) != snapshotBefore;
        };
        // Meanwhile the desktop adds bookmarks of its own, which reach the laptop and are merged there.
        bool due = runUntil(
            [&] {
                // A new collection for each bookmark, compared with no records, yields just that
                // one addition and says nothing about the desktop's earlier ones.
                BookmarkCollection one;
                one.add("https://theirs" + std::to_string(theirs) + ".example/", "Theirs " + std::to_string(theirs));
                desktop->bookmarks().append(bookmarkChanges({}, one, desktop->id, journalNow()));
                ++theirs;
                // Looks about once a millisecond between two desktop bookmarks, so that the kill
                // follows closely on the moment awaited; a compaction may be over quickly.
                for (int tick = 0; tick < 50; ++tick) {
                    if (round.atCompaction ? compacting() : lastMade(made) >= first + round.atLeast) return true;
                    testing::spin(1);
                }
                return false;
            },
            120'000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        g_spawn_close_pid(child);
        // Checked only after the child was killed and reaped, so a round that timed out leaves no
        // process behind that goes on writing to the folder.
        ASSERT_TRUE(due) << "the killed machine made " << lastMade(made) << " bookmarks";

        JournalState own = laptop->bookmarks().read();
        std::set<std::string> titles;
        for (const Bookmark& bookmark : bookmarksFromRecords(own.latest).bookmarks) titles.insert(bookmark.title);
        for (int index = 0; index <= lastMade(made); ++index)
            ASSERT_TRUE(titles.contains(madeTitle(index))) << madeTitle(index) << " was lost";
        // A line the kill tore is the last of the laptop's tail, and set aside.
        for (const JournalDamage& damage : own.damaged)
            EXPECT_EQ(damage.file, laptop->bookmarks().ownTail().filename());
        // One kill can tear one line at most. The bound is the same in each round, so a torn line
        // from an earlier round may not add up with a new one.
        EXPECT_LE(own.damaged.size(), 1u);
    }

    rescan(*laptop);
    rescan(*desktop);
    int made_ = lastMade(made);
    // Now both directions count: the desktop must have every bookmark noted by the killed process,
    // and the laptop every one the desktop added during the rounds.
    ASSERT_TRUE(converged([&](const JournalState& state) {
        std::set<std::string> titles;
        for (const Bookmark& bookmark : bookmarksFromRecords(state.latest).bookmarks) titles.insert(bookmark.title);
        for (int index = 0; index <= made_; ++index)
            if (!titles.contains(madeTitle(index))) return false;
        for (int index = 0; index < theirs; ++index)
            if (!titles.contains("Theirs " + std::to_string(index))) return false;
        return true;
    })) << "made "
        << made_ << ", theirs " << theirs;
}

TEST_F(SyncthingMachines, VisitsMadeOnBothWhilePausedEndInBothHistories) {
    HistoryVisit shared = laptop->visit("https://shared.example/", "2026-12-01T08:00:00Z");
    rescan(*laptop);
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 1; }, &Machine::visits));
    // The desktop takes the shared visit into its own history first, so that its later removal has
    // something to remove.
    desktop->mergeVisits();
    ASSERT_EQ(desktop->visited(), std::vector<std::string>{"https://shared.example/"});

    pause(*laptop, true);
    pause(*desktop, true);
    laptop->visit("https://laptop.example/morning", "2026-12-01T09:00:00Z");
    laptop->visit("https://laptop.example/evening", "2026-12-02T19:00:00Z");
    desktop->visit("https://desktop.example/noon", "2026-12-01T12:00:00Z");
    desktop->history.removeVisit(shared);
    // Removing a visit from the store and journaling the removal are separate steps here. The
    // first changes the desktop's history, the second is what reaches the laptop.
    desktop->visits().append({visitRemoval(shared, desktop->id, journalNow())});
    pause(*laptop, false);
    pause(*desktop, false);
    rescan(*laptop);
    rescan(*desktop);

    // Two visits from the laptop, one from the desktop and the shared one make 4. The removed
    // visit still counts, because its removal is kept as a record; that is how the laptop learns
    // of it.
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 4; }, &Machine::visits));
    laptop->mergeVisits();
    desktop->mergeVisits();
    std::vector<std::string> expected = {"https://desktop.example/noon", "https://laptop.example/evening",
                                         "https://laptop.example/morning"};
    EXPECT_EQ(laptop->visited(), expected);
    EXPECT_EQ(desktop->visited(), expected);
    // The laptop never opened this page. Finding it by a search shows that the text travelled in
    // the journal and was indexed by the merge.
    EXPECT_EQ(laptop->history.lexicalSearch("noon", 5).size(), 1u) << "the page's words came along";
}

TEST_F(SyncthingMachines, ASyncthingKilledMidTransferLosesNothing) {
    BookmarkCollection many;
    // Enough bookmarks to give Syncthing a file that takes some time to send.
    for (int index = 0; index < 3000; ++index)
        many.add("https://site" + std::to_string(index) + ".example/", "Site " + std::to_string(index));
    laptop->bookmarks().append(bookmarkChanges({}, many, laptop->id, 1000));
    rescan(*laptop);
    // The folder's appearance is an early sign that the transfer has begun. The comma expression
    // waits 20 ms and then gives false, so the loop tries again.
    ASSERT_TRUE(runUntil([&] { return fs::exists(desktop->library / "bookmarks") || (testing::spin(20), false); },
                         kSyncTimeoutMs));
    desktop->syncthing.kill();
    desktop->syncthing.restart();
    // The restarted process needs time before it listens again, just as at the first start.
    ASSERT_TRUE(desktop->answers());
    ASSERT_TRUE(converged([](const JournalState& state) { return state.latest.size() == 3000; }));
    // Syncthing writes an incoming file under a temporary name and renames it once complete, so
    // the kill must not leave a half-written journal under its real name.
    EXPECT_TRUE(desktop->bookmarks().read().damaged.empty());
}

}  // namespace
}  // namespace vesk

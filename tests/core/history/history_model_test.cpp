/*
 * Checks what a history model records, stores, reports and removes, by comparing its shown values
 * with what the store holds. Recording and removal are queued on the store, so tests call `settle`
 * or wait for a callback before they read the outcome. Removals also pass through the purge
 * handlers, which run one after another and must end before the caller hears the result. Storage
 * failures are provoked with a file in place of a folder, made-up errors, and a tiny file system
 * that is really full.
 */
#include "core/history/history_model.h"

#include <cstring>
#include <fstream>

#include <sys/mount.h>
#include <unistd.h>

#include "core/addressbar/address_history.h"
#include "core/base/main_loop.h"
#include "core/files/private_files.h"
#include "history_model_fixture.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace archive = history_archive;
using testing::readFile;
using testing::runUntil;
using testing::TempFolder;
using history_testing::at;
using history_testing::Fixture;
using history_testing::page;

// Each case has its own fixture, so a setting changed by one cannot affect the next. The setting
// is applied before the page is recorded, and the shown list must agree with the store whether or
// not the page was taken.
TEST(HistoryModelRecording, CaptureRules) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setUp;
        PageVisit visit;
        bool recorded;
        std::optional<VisitTransition> stored = VisitTransition::link;
    };
    auto agentTab = [] {
        // The visit arrives as typed but is stored with the agent transition: `isAgent` outweighs
        // how the page was reached.
        auto visit = page("https://docs.example/", "00000000-0000-4000-8000-00000000000B", VisitTransition::typed);
        visit.isAgent = true;
        return visit;
    };
    // An excluded address is reduced to its lower-case host. "Example.COM/some/path" becomes
    // "example.com", which covers mail.example.com but not notexample.com, since the match must
    // start at a dot or at the whole host.
    const Case cases[] = {
        {"capture off", [](Fixture& f) { f.model->setCaptureHistory(false); }, page("https://a.example/"), false},
        {"agent tab, agent capture off", [](Fixture&) {}, agentTab(), false},
        {"agent tab, agent capture on", [](Fixture& f) { f.model->setCaptureAgentVisits(true); }, agentTab(), true,
         VisitTransition::agent},
        {"file address", [](Fixture&) {}, page("file:///home/me/notes.txt"), false},
        {"capital scheme", [](Fixture&) {}, page("HTTPS://a.example/"), true},
        {"excluded subdomain", [](Fixture& f) { f.model->neverSaveHistory("Example.COM/some/path"); },
         page("https://mail.example.com/"), false},
        {"host merely containing the key", [](Fixture& f) { f.model->neverSaveHistory("example.com"); },
         page("https://notexample.com/"), true},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.setUp(f);
        f.model->record(c.visit);
        f.settle();
        auto visits = f.stored();
        ASSERT_EQ(visits.size(), c.recorded ? 1u : 0u) << c.name;
        EXPECT_EQ(f.model->visits.get().size(), visits.size()) << c.name;
        if (c.recorded) {
            EXPECT_EQ(visits[0].transition, c.stored) << c.name;
        }
    }
    Fixture f;
    // Both spellings reduce to the same host and give one entry, and the blank text gives none.
    // The preferences hold the same list as the model.
    f.model->neverSaveHistory("EXAMPLE.com/x");
    f.model->neverSaveHistory("example.com");
    f.model->neverSaveHistory("   ");
    EXPECT_EQ(f.model->excludedSites.get(), std::vector<std::string>{"example.com"});
    EXPECT_EQ(f.preferences.get<std::vector<std::string>>("VeskHistoryExcludedSites", {}),
              std::vector<std::string>{"example.com"});
}

TEST(HistoryModelRecording, ShownDayDaysAndFolds) {
    Fixture f;
    f.model->reload();
    f.model->record(page("https://a.example/"));
    f.clock = at("2025-03-01T12:05:00Z");
    f.model->record(page("https://a.example/"));
    f.clock = at("2025-03-01T12:06:00Z");
    f.model->record(page("https://b.example/"));
    f.settle();
    // The two loads of a.example, five minutes apart, fold into one visit with a count of 2. The
    // day and the total count visits and not loads, so three loads give 2.
    ASSERT_EQ(f.model->visits.get().size(), 2u);
    EXPECT_EQ(f.model->visits.get()[0].visitCount, 2);
    ASSERT_EQ(f.model->days.get().size(), 1u);
    EXPECT_EQ(f.model->days.get()[0].visitCount, 2);
    EXPECT_EQ(f.model->totalVisits(), 2);
    // The lookup takes the address without its closing slash and with a capital in the host, and
    // still finds the visit.
    auto latest = f.model->latestVisit("00000000-0000-4000-8000-00000000000A", "https://B.example");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->url, "https://b.example/");
}

// Flagging a site works backwards on visits already stored, and forwards through the file of
// remembered sites.
TEST(HistoryModelRecording, SiteFlaggedLaterLosesTextAndStaysSensitiveAfterRestart) {
    TempFolder support;
    auto sites = support / "SensitiveSites.json";
    {
        Fixture f;
        f.detector.remember(sites);
        f.model->record(page("https://login.example/start?user=me#x"));
        f.settle();
        // The page was recorded before its site was flagged. The flag must reach the stored visit,
        // strip its text, query and fragment, and also change the row on show.
        f.detector.flag(*SiteOrigin::fromURL("https://login.example/"), SensitivePageDetector::Signal::password);
        f.settle();
        auto visits = f.stored();
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_TRUE(visits[0].isSensitive());
        EXPECT_EQ(visits[0].textExcerpt, "");
        EXPECT_EQ(visits[0].url, "https://login.example/start");
        EXPECT_TRUE(f.model->visits.get()[0].isSensitive());
        // The file names sites where the user signs in, so only its owner may read or write it.
        EXPECT_EQ(testing::mode(sites), 0600u);
    }
    // This fixture has a new library and a new detector. Only the file links it to the first one,
    // so the sensitive mark and the shortened address must come from there.
    Fixture next;
    next.detector.remember(sites);
    next.model->record(page("https://login.example/other?x=1"));
    next.settle();
    auto visits = next.stored();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].isSensitive());
    EXPECT_EQ(visits[0].url, "https://login.example/other");
}

// Seconds count only for the page the tab is showing, and each report adds its whole seconds: 1.5,
// 1.5 and 0.9 give 1 + 1 + 0 = 2, not the 3 of their sum. The 30 seconds for another address are
// dropped.
TEST(HistoryModelRecording, ForegroundSecondsAreBatchedAndWrittenAtShutdown) {
    Fixture f;
    const std::string tab = "00000000-0000-4000-8000-00000000000A";
    f.model->record(page("https://a.example/"));
    f.settle();
    f.model->recordForeground(tab, "https://a.example", 1.5);
    f.model->recordForeground(tab, "https://a.example/", 1.5);
    f.model->recordForeground(tab, "https://a.example/", 0.9);
    f.model->recordForeground(tab, "https://other.example/", 30);
    auto shown = f.model->visits.get()[0];
    // The model's answer already includes seconds that are still waiting to be written.
    EXPECT_EQ(f.model->foregroundSeconds(shown), 2);
    // Shutdown must write the waiting seconds, or they would be lost with the model.
    f.model->shutdown();
    EXPECT_EQ(f.stored()[0].foregroundSeconds, 2);
}

TEST(HistoryModelStorage, ReportsOncePerMessageAndNamesAFullDisk) {
    Fixture f;
    int published = 0;
    // Counts changes of the published error. The same message reported twice must show up once, so
    // a repeated failure does not alert the user again.
    f.model->storageError.observe([&] { ++published; });
    FileError denied(EACCES, "/x");
    f.model->reportStorage("Couldn’t save this page to History.", denied);
    f.model->reportStorage("Couldn’t save this page to History.", denied);
    EXPECT_EQ(published, 1);
    // The full disk is the inner error and the outer one says nothing of it. The model has to look
    // through the nested exceptions to replace the given message with the one for a full disk.
    try {
        try {
            throw FileError(ENOSPC, "/x");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("saving failed"));
        }
    } catch (const std::exception& nested) {
        f.model->reportStorage("Couldn’t save this page to History.", nested);
    }
    EXPECT_EQ(f.model->storageError.get(), std::string(HistoryModel::kOutOfSpace));
    // An exhausted quota counts as a full disk as well.
    EXPECT_TRUE(isOutOfSpace(FileError(EDQUOT, "/x")));
}

// A removal first changes the store, then runs the handlers in the order they were added, and only
// then answers its caller. The number after "first:" is the kind of notice: 0 for a day, 3 for a
// site, 1 for a cutoff.
TEST(HistoryModelRemoval, NoticesGoOutInOrderAfterTheStore) {
    Fixture f;
    std::vector<std::string> events;
    // The first handler ends later, on the main loop: the second and the caller wait for it.
    f.model->purgeHandlers.push_back([&](const HistoryPurge& purge, std::function<void()> finished) {
        events.push_back("first:" + std::to_string(purge.value.index()));
        EXPECT_TRUE(purge.value.index() != 0 || !std::get<HistoryPurge::Day>(purge.value).visits.empty());
        // Ending later is what proves the waiting. If the chain ran on at once, "second" would
        // come before "first ended".
        main_loop::post([&events, finished] {
            events.push_back("first ended");
            finished();
        });
    });
    f.model->purgeHandlers.push_back([&](const HistoryPurge&, std::function<void()> finished) {
        events.push_back("second");
        finished();
    });
    f.model->record(page("https://a.example/"));
    // Moves to the next day, so that clearing 1 March takes one visit and leaves the other two.
    f.clock = at("2025-03-02T12:00:00Z");
    f.model->record(page("https://b.example/x"));
    f.model->record(page("https://www.c.example/"));

    std::optional<std::int64_t> cleared;
    f.model->clear(at("2025-03-01T08:00:00Z"), true, [&](std::int64_t count) {
        cleared = count;
        events.push_back("done");
    });
    ASSERT_TRUE(runUntil([&] { return cleared.has_value(); }));
    EXPECT_EQ(*cleared, 1);
    EXPECT_FALSE(fs::exists(f.root / "history" / "2025-03-01.jsonl"));

    // The host's case and the fragment do not matter for the match. This removal and its undo add
    // nothing to `events`, as the list at the end shows.
    auto undo = f.model->removeFromHistory("https://B.example/x#frag");
    f.settle();
    EXPECT_EQ(f.stored("2025-03-02T12:00:00Z").size(), 1u);
    undo();
    f.settle();
    EXPECT_EQ(f.stored("2025-03-02T12:00:00Z").size(), 2u);

    std::optional<HistoryRemoval> site;
    f.model->removeHistory("C.example", [&](auto removal, auto) {
        site = removal;
        events.push_back("done");
    });
    ASSERT_TRUE(runUntil([&] { return site.has_value(); }));
    EXPECT_EQ(site->visits, 1);

    std::optional<HistoryRemoval> all;
    // No date means the whole history. Only the visit to b.example is left by now, hence one
    // visit.
    f.model->clear(std::optional<Date>(), [&](auto removal, auto) {
        all = removal;
        events.push_back("done");
    });
    ASSERT_TRUE(runUntil([&] { return all.has_value(); }));
    EXPECT_EQ(all->visits, 1);
    EXPECT_TRUE(f.model->visits.get().empty());
    EXPECT_EQ(events, (std::vector<std::string>{"first:0", "first ended", "second", "done", "first:3", "first ended",
                                                "second", "done", "first:1", "first ended", "second", "done"}));
}

TEST(HistoryModelRemoval, OneVisitLeavesTheDayTheSuggestionsAndComesBackWithUndo) {
    Fixture f;
    // Jobs of the address index run at once on the calling thread, which leaves the store's queue
    // as the only thing to wait for.
    auto suggestions = std::make_shared<AddressHistory>([](std::function<void()> job) { job(); });
    f.model->addressHistory = suggestions;
    f.model->reload();
    f.model->record(page("https://a.example/"));
    f.clock = at("2025-03-01T12:06:00Z");
    f.model->record(page("https://bees.example/hive", "00000000-0000-4000-8000-00000000000B"));
    f.settle();
    f.model->rebuildAddressIndex();
    f.settle();
    auto suggested = [&] { return suggestions->index().matches("bees", 5).size(); };
    ASSERT_TRUE(runUntil([&] { return suggested() == 1; }));
    ASSERT_EQ(f.model->visits.get().size(), 2u);
    auto visits = f.model->visits.get();
    auto found =
        std::find_if(visits.begin(), visits.end(), [](const auto& v) { return v.url == "https://bees.example/hive"; });
    ASSERT_NE(found, visits.end());
    HistoryVisit bees = *found;

    // The row disappears within the call, before the store has done its part. The store and the
    // address suggestions follow, and the undo has to restore all three.
    auto undo = f.model->removeVisit(bees);
    EXPECT_EQ(f.model->visits.get().size(), 1u) << "the row goes at once";
    f.settle();
    EXPECT_EQ(f.stored().size(), 1u);
    EXPECT_EQ(f.stored()[0].url, "https://a.example/");
    EXPECT_TRUE(runUntil([&] { return suggested() == 0; })) << "the address field no longer offers it";
    EXPECT_FALSE(f.model->storageError.get());

    undo();
    f.settle();
    EXPECT_EQ(f.stored().size(), 2u);
    EXPECT_TRUE(runUntil([&] { return f.model->visits.get().size() == 2 && suggested() == 1; }));
}

TEST(HistoryModelRemoval, AFailedRemovalWithoutACallerIsReported) {
    TempFolder temp;
    // A file stands where a parent folder of the library is needed, so the folder cannot be
    // created and store calls that need it fail.
    testing::writeFile(temp / "blocked", "a file where the library's folder should be");
    Fixture f(temp / "blocked" / "Library");
    f.settle();
    // Drops an error left from building the model, so a later one can only come from the removal.
    f.model->storageError.set(std::nullopt);
    std::optional<std::string> handed;
    // With a callback the error goes to the caller alone, and "none" would mean that it was not
    // handed over.
    f.model->removeHistory("a.example", [&](auto, std::optional<std::string> error) { handed = error.value_or("none"); });
    ASSERT_TRUE(runUntil([&] { return handed.has_value(); }));
    EXPECT_NE(*handed, "none");
    EXPECT_FALSE(f.model->storageError.get()) << "a caller shows its own failure";
    // Without a callback the published error is the only way to learn of the failure. It is
    // cleared after each round, otherwise the second round would pass on the first one's message.
    for (bool all : {false, true}) {
        if (all) f.model->clear(std::optional<Date>());
        else f.model->removeHistory("a.example");
        ASSERT_TRUE(runUntil([&] { return f.model->storageError.get().has_value(); }));
        EXPECT_TRUE(f.model->storageError.get()->starts_with("Couldn’t")) << *f.model->storageError.get();
        f.model->storageError.set(std::nullopt);
    }
}

TEST(HistoryModelRemoval, AFailedSiteDeletionIsToldFromNoPages) {
    TempFolder temp;
    testing::writeFile(temp / "blocked", "a file where the library's folder should be");
    Fixture f(temp / "blocked" / "Library");
    f.settle();
    f.model->storageError.set(std::nullopt);
    // The outer optional tells that the callback ran, the inner one holds the count. A failure is
    // an answer without a count, which differs from an answer of zero.
    std::optional<std::optional<std::int64_t>> answered;
    f.model->removeVisits("a.example", [&](std::optional<std::int64_t> count) { answered = count; });
    ASSERT_TRUE(runUntil([&] { return answered.has_value(); }));
    EXPECT_FALSE(answered->has_value()) << "a failure is no count";
    // Unlike `removeHistory` with a callback, this call publishes the error as well as answering
    // its caller.
    EXPECT_EQ(f.model->storageError.get(), "Couldn’t delete the saved pages from a.example.");

    Fixture healthy;
    healthy.settle();
    answered.reset();
    healthy.model->removeVisits("a.example", [&](std::optional<std::int64_t> count) { answered = count; });
    ASSERT_TRUE(runUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(*answered, std::optional<std::int64_t>(0)) << "no pages is a count";
}

// The cutoff is a midnight in the user's zone. The clock reads 09:00 on 31 March in Berlin, thirty
// days back is 1 March, and its midnight is 23:00 UTC on 28 February, as winter time still held
// then although summer time holds on the 31st.
TEST(HistoryModelRetention, ThirtyDaysCutsAtLocalMidnight) {
    Fixture f;
    f.clock = at("2025-02-28T22:59:00Z");
    f.model->record(page("https://gone.example/"));
    // The clock steps back here. This visit starts earlier than the one to be deleted, yet
    // survives, because its last load at 23:05 UTC is past the cutoff. The age of a folded visit
    // is that of its latest load.
    f.clock = at("2025-02-28T22:50:00Z");
    f.model->record(page("https://stays.example/"));
    f.clock = at("2025-02-28T23:05:00Z");  // a fold moves its last visit past midnight in Berlin
    f.model->record(page("https://stays.example/"));
    f.settle();

    Fixture berlin;
    // A second model works on the same store with another calendar and clock, so the visits
    // written under UTC are judged by Berlin time.
    berlin.store = f.store;
    berlin.model = std::make_unique<HistoryModel>(
        f.store, berlin.preferences, Calendar{"Europe/Berlin"}, [] { return at("2025-03-31T07:00:00Z"); },
        std::make_shared<EmbeddingIndex>(berlin.temp / "vectors", EmbeddingModels::sentenceOnly));
    std::vector<Date> cutoffs;
    berlin.model->purgeHandlers.push_back([&](const HistoryPurge& purge, std::function<void()> finished) {
        cutoffs.push_back(std::get<HistoryPurge::Before>(purge.value).cutoff);
        finished();
    });
    berlin.model->setRetention(HistoryRetention::thirtyDays);
    ASSERT_TRUE(runUntil([&] { return !cutoffs.empty(); }));
    EXPECT_EQ(cutoffs[0], at("2025-02-28T23:00:00Z"));
    // The notice alone is not enough to go on; this also lets the work queued behind it end before
    // the store is read.
    berlin.settle();
    auto left = f.stored("2025-02-28T12:00:00Z");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].url, "https://stays.example/");
    EXPECT_EQ(berlin.preferences.get<std::string>("VeskHistoryRetention", ""), "thirtyDays");
}

// A real full disk: a 64 KiB tmpfs.
TEST(HistoryModelStorage, FullDiskKeepsEarlierLinesAndRecoversWhenSpaceIsFree) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempFolder mountPoint;
    if (mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(errno);
    // Declared after `mountPoint`, so it is destroyed first and the mount is gone before the
    // folder is deleted. The detach is lazy and does not fail on files still open.
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    {
        Fixture f(mountPoint / "Library");
        f.model->record(page("https://first.example/"));
        f.settle();
        ASSERT_EQ(f.stored().size(), 1u);
        std::string before = readFile(f.root / "history" / "2025-03-01.jsonl");
        // Fill the disk.
        {
            // Writes blocks until one fails, which uses up the file system. The stream closes at
            // the end of the block.
            std::ofstream filler(mountPoint / "filler", std::ios::binary);
            std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
        }
        PageVisit big = page("https://second.example/");
        // A short line might still fit in the free rest of the memory page that the day's file
        // already holds. The long text needs more room than that.
        big.context.text = std::string(7000, 'y');
        f.model->record(big);
        f.settle();
        EXPECT_EQ(f.model->storageError.get(), std::string(HistoryModel::kOutOfSpace));
        // The day's file must be the same byte for byte: a half-written line would damage it for
        // later reads.
        EXPECT_EQ(readFile(f.root / "history" / "2025-03-01.jsonl"), before);

        // The same model goes on after the failure. Once there is room, the page is recorded
        // normally, and the failed attempt has left no extra visit.
        fs::remove(mountPoint / "filler");
        f.model->record(big);
        f.settle();
        auto visits = f.stored();
        ASSERT_EQ(visits.size(), 2u);
        EXPECT_EQ(visits[1].url, "https://second.example/");
    }
}

}  // namespace
}  // namespace vesk

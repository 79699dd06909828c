/*
 * Drives the since-visit model over fake pages and a settable clock, with real files in a
 * temporary library. A read scans the page, compares it with the stored record for its address and
 * publishes a page state when there is something new. The list of dismissed sites is loaded by
 * start, changed in memory first and then written, with a callback at the end. Tests wait for
 * those callbacks before they look at files or build the model again.
 */
#include "core/memory/since_visit_model.h"

#include <gtest/gtest.h>

#include "since_fixture.h"

namespace vesk {
namespace {

using SinceVisitModelTest = testing::SinceFixture;
using testing::at;
using testing::topic;

TEST_F(SinceVisitModelTest, ANewReadSevenHoursOnTellsOfTheNewPosts) {
    // Without this switch a localhost page is not scanned at all, as the next test shows.
    model->readsLocalPages = true;
    const std::string url = "http://localhost:4000/t/rivers/7?utm_source=x#reply";
    auto first = tab(url, topic(2));
    read(first);
    fs::path file = library.path() / "history" / "pages" /
                    (PageFingerprints::key("http://localhost:4000/t/rivers/7") + ".json");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(model->pages.get().empty()) << "a first read has nothing to compare with";

    clock = at("2026-12-17T10:00:00Z");
    // A different tab with the same address: the record belongs to the page and not to the tab, so
    // 5 posts against the stored 2 give 3 new ones.
    auto later = tab(url, topic(5));
    read(later);
    ASSERT_TRUE(model->pages.get().contains(later->id()));
    const auto& state = model->pages.get().at(later->id());
    EXPECT_EQ(state.siteName, "Discourse");
    EXPECT_EQ(state.change.count, 3);
    EXPECT_EQ(fact(later).substr(0, 18), "3 new posts since ");
    EXPECT_EQ(model->label(state.change), "3 new posts since " + model->when(at("2026-12-17T03:00:00Z"), clock, Calendar::utc()));

    model->leavePage(*later);
    EXPECT_EQ(fact(later), "");
}

TEST_F(SinceVisitModelTest, NeverScansPagesItMayNotRead) {
    auto privateTab = tab("https://example.com/t/x/1", topic(1));
    privateTab->isPrivate = true;
    auto agentTab = tab("https://example.com/t/x/1", topic(1));
    agentTab->agentOwner = "codex";
    auto local = tab("http://localhost:4000/t/x/1", topic(1));
    auto sensitive = tab("https://bank.example/t/x/1", topic(1));
    // The flag is set on the origin, so it covers the tab's page although another address on that
    // site was flagged.
    detector.flag(*SiteOrigin::fromURL("https://bank.example/"), SensitivePageDetector::Signal::password);
    auto fileTab = tab("file:///tmp/a.html", topic(1));
    bool dismissed = false;
    model->dismiss("forum.example", [&] { dismissed = true; });
    ASSERT_TRUE(testing::runUntil([&] { return dismissed; }));
    auto off = tab("https://news.forum.example/t/x/1", topic(1));
    // It ends in the same letters as the dismissed site but is no subdomain of it. Matching needs
    // a dot before the site name, so this page is still read.
    auto lookalike = tab("https://otherforum.example/t/x/1", topic(1));
    for (const auto& t : {privateTab, agentTab, local, sensitive, fileTab, off}) {
        read(t);
        EXPECT_EQ(pagesByTab[t->id()]->scans, 0) << t->url.get();
    }
    read(lookalike);
    EXPECT_EQ(pagesByTab[lookalike->id()]->scans, 1);
}

TEST_F(SinceVisitModelTest, TheLatestDismissedListWinsAndADamagedFileIsKeptAside) {
    int written = 0;
    // The four changes are queued without waiting in between. Whatever order the writes finish in,
    // the file must end up with the last list: a, b and c are added, b is removed, and c then a
    // remain.
    for (const char* site : {"a.example", "b.example", "c.example"}) model->dismiss(site, [&] { ++written; });
    model->undismiss("b.example", [&] { ++written; });
    ASSERT_TRUE(testing::runUntil([&] { return written == 4; }));
    make();
    EXPECT_EQ(model->dismissedSites.get(), (std::vector<std::string>{"c.example", "a.example"})) << "newest first";

    fs::path file = library.path() / "history" / "pages" / "dismissed.json";
    // Two damaged lists in a row: each copy is numbered, none replaces the one before.
    for (const char* suffix : {".damaged", ".damaged-2"}) {
        // The suffix goes into the text as well, so the two damaged files differ and the last
        // check can tell that the first copy was not overwritten.
        std::string broken = std::string("[\"a.example\", broken") + suffix;
        testing::writeFile(file, broken);
        make();
        EXPECT_TRUE(model->dismissedSites.get().empty());
        ASSERT_TRUE(model->storageError.get());
        EXPECT_NE(model->storageError.get()->find(std::string("dismissed.json") + suffix), std::string::npos);
        EXPECT_EQ(testing::readFile(file.string() + suffix), broken);
    }
    EXPECT_EQ(testing::readFile(file.string() + ".damaged"), "[\"a.example\", broken.damaged");
}

TEST_F(SinceVisitModelTest, AFailedWriteOfTheDismissedListSaysSoAndKeepsTheChange) {
    // A folder where the list goes: the write cannot replace it.
    fs::path file = library.path() / "history" / "pages" / "dismissed.json";
    testing::writeFile(file / "in-the-way", "");
    bool written = false;
    model->dismiss("a.example", [&] { written = true; });
    // The callback also runs when the write fails, so a caller waiting on it is not left hanging;
    // the failure is told through storageError.
    ASSERT_TRUE(testing::runUntil([&] { return written; }));
    ASSERT_TRUE(model->storageError.get());
    EXPECT_TRUE(model->storageError.get()->starts_with("Couldn’t save the sites without what’s new. "))
        << *model->storageError.get();
    EXPECT_EQ(model->dismissedSites.get(), std::vector<std::string>{"a.example"});
}

TEST_F(SinceVisitModelTest, AStartAskedWhileTheLoadRunsWaitsForTheStoredSites) {
    int written = 0;
    model->dismiss("a.example", [&] { ++written; });
    ASSERT_TRUE(testing::runUntil([&] { return written == 1; }));
    // Built here directly so that the test makes the start calls itself, with a stored list
    // already on disk.
    model = std::make_unique<SinceVisitModel>(std::make_unique<PageFingerprints>(library.path()), filter,
                                              Calendar::utc(), [this] { return clock; });
    std::vector<std::string> seen[2];
    int done = 0;
    // Both calls are made before the loop runs. The second must join the load in progress;
    // answering it at once would show an empty list.
    for (auto& sites : seen) model->start([&] { sites = model->dismissedSites.get(), ++done; });
    ASSERT_TRUE(testing::runUntil([&] { return done == 2; }));
    for (const auto& sites : seen) EXPECT_EQ(sites, std::vector<std::string>{"a.example"});
    bool again = false;
    model->start([&] { again = true; });
    // Checked without running the loop, so the callback has to be called from inside start.
    EXPECT_TRUE(again) << "once loaded, at once";
}

TEST_F(SinceVisitModelTest, ADamagedPageRecordIsKeptAsideAndReportedOnce) {
    fs::path pages = library.path() / "history" / "pages";
    for (const char* url : {"https://forum.example/t/a/1", "https://forum.example/t/b/2"}) {
        testing::writeFile(pages / (PageFingerprints::key(url) + ".json"), "{torn");
    }
    read(tab("https://forum.example/t/a/1", topic(2)));
    ASSERT_TRUE(model->storageError.get());
    std::string aside = PageFingerprints::key("https://forum.example/t/a/1") + ".json.damaged";
    EXPECT_EQ(*model->storageError.get(), "Couldn’t read what was saved of this page for “Since you were here”. "
                                          "The file was kept as " + aside + ".");
    EXPECT_EQ(testing::readFile(pages / aside), "{torn");
    // Cleared by hand, so the check after the next read shows whether a second message was set.
    // The second file is still moved aside, just without a message.
    model->storageError.set(std::nullopt);
    read(tab("https://forum.example/t/b/2", topic(2)));
    EXPECT_FALSE(model->storageError.get()) << "once a run";
    EXPECT_TRUE(fs::exists(pages / (PageFingerprints::key("https://forum.example/t/b/2") + ".json.damaged")));
}

}  // namespace
}  // namespace vesk

#include "core/memory/page_fingerprints.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

Date at(const char* iso) { return *parseISO8601(iso); }
const std::string kPage = "https://example.com/t/topic";

PageVersion version(const char* when, std::vector<std::uint64_t> blocks, std::optional<std::string> visit = std::nullopt) {
    PageVersion out;
    out.at = at(when);
    out.blocks = std::move(blocks);
    out.visitID = std::move(visit);
    return out;
}

TEST(PageFingerprints, NamesFilesByTheAddressAndWritesSortedCompactJSON) {
    testing::TempFolder library;
    PageFingerprints store(library.path());
    PageVersion first = version("2026-12-17T03:00:00Z", {PageScan::hash("abc"), PageScan::hash("xyz")}, "0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    first.units = std::vector<std::string>{"c1"};
    auto saved = store.save(first, kPage);
    EXPECT_FALSE(saved.baseline);
    EXPECT_EQ(saved.at, first.at);
    fs::path file = library.path() / "history" / "pages" / (PageFingerprints::key(kPage) + ".json");
    EXPECT_EQ(PageFingerprints::key("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(readFile(file),
              R"({"url":"https://example.com/t/topic","versions":[{"at":"2026-12-17T03:00:00Z","blocks":"qZk+NkcGgWpmsnQX034CTA==",)"
              R"("headings":"","units":["c1"],"visitID":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6"}]})");
    EXPECT_EQ(testing::mode(file), 0600u);
    // The same bytes as jq's sorted compact form.
    std::string sorted;
    if (FILE* pipe = popen(("jq -S -c . '" + file.string() + "'").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) sorted.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_EQ(sorted, readFile(file) + "\n");
}

TEST(PageFingerprints, MergesOneVisitAndHandsBackTheBaseline) {
    testing::TempFolder library;
    PageFingerprints store(library.path());
    struct Step {
        const char* at;
        std::optional<std::string> visit;
        std::optional<const char*> baseline;
        const char* handle;
        std::size_t versions;
    } steps[] = {
        {"2026-12-17T00:00:00Z", std::nullopt, std::nullopt, "2026-12-17T00:00:00Z", 1},
        {"2026-12-17T00:10:00Z", std::nullopt, std::nullopt, "2026-12-17T00:00:00Z", 1},  // same visit by time
        {"2026-12-17T05:00:00Z", "00000000-0000-4000-8000-00000000000A", std::nullopt, "2026-12-17T05:00:00Z", 2},
        {"2026-12-17T06:00:00Z", "00000000-0000-4000-8000-00000000000B", "2026-12-17T00:00:00Z", "2026-12-17T06:00:00Z", 3},
        {"2026-12-17T14:00:00Z", "00000000-0000-4000-8000-00000000000B", "2026-12-17T06:00:00Z", "2026-12-17T06:00:00Z", 3},  // same id, 8 hours on
        {"2026-12-18T00:00:00Z", "00000000-0000-4000-8000-00000000000C", "2026-12-17T06:00:00Z", "2026-12-18T00:00:00Z", 4},
        {"2026-12-19T00:00:00Z", "00000000-0000-4000-8000-00000000000D", "2026-12-18T00:00:00Z", "2026-12-19T00:00:00Z", 4},
    };
    std::uint64_t next = 1;
    for (const auto& step : steps) {
        auto saved = store.save(version(step.at, {next++}, step.visit), kPage);
        EXPECT_EQ(saved.baseline ? iso8601(saved.baseline->at) : "", step.baseline ? *step.baseline : "") << step.at;
        EXPECT_EQ(iso8601(saved.at), step.handle) << step.at;
        EXPECT_EQ(store.read(store.file(kPage))->versions.size(), step.versions) << step.at;
    }
    auto record = store.read(store.file(kPage));
    EXPECT_EQ(iso8601(record->versions.front().at), "2026-12-17T05:00:00Z");
    store.addSeconds(30, kPage, at("2026-12-18T00:00:00Z") + std::chrono::duration<double>(0.4));
    store.addSeconds(30, kPage, at("2026-12-18T00:00:01Z"));
    EXPECT_EQ(store.read(store.file(kPage))->versions[2].seconds, 30);
}

TEST(PageFingerprints, RemovesBySiteOriginAndTestAndReadsDamagedListsAsEmpty) {
    testing::TempFolder library;
    PageFingerprints store(library.path());
    store.save(version("2026-12-17T09:59:59Z", {1}, "00000000-0000-4000-8000-00000000000A"), "https://news.example.com/a");
    store.save(version("2026-12-17T10:00:00Z", {2}, "00000000-0000-4000-8000-00000000000B"), "https://news.example.com/a");
    store.save(version("2026-12-17T10:00:00Z", {3}), "https://badexample.com/");
    EXPECT_EQ(store.removePages(*SiteOrigin::fromURL("https://news.example.com/"), at("2026-12-17T10:00:00Z") +
                                                                                   std::chrono::duration<double>(0.7)),
              1);
    EXPECT_EQ(store.removePages("Example.com"), 1);
    EXPECT_TRUE(fs::exists(store.file("https://badexample.com/")));
    EXPECT_EQ(store.removeVersions([](const PageVersion& v) { return v.blocks == std::vector<std::uint64_t>{3}; }), 1);
    EXPECT_FALSE(fs::exists(store.file("https://badexample.com/")));

    testing::writeFile(store.file(kPage), R"({"url":"x","versions":[{"blocks":"AAAA"}]})");
    EXPECT_FALSE(store.read(store.file(kPage)));
    testing::writeFile(store.file(kPage), R"({"url":"x","versions":[{"at":"2026-12-17T10:00:00Z","blocks":"AAAA"}]})");
    EXPECT_TRUE(store.read(store.file(kPage))->versions[0].blocks.empty());

    EXPECT_FALSE(store.dismissedSites());
    store.setDismissedSites({"example.com"});
    EXPECT_EQ(*store.dismissedSites(), std::vector<std::string>{"example.com"});
    testing::writeFile(store.folder() / "dismissed.json", "[broken");
    bool damaged = false;
    EXPECT_FALSE(store.dismissedSites(&damaged));
    EXPECT_TRUE(damaged);
    store.removeAll();
    EXPECT_TRUE(fs::exists(store.folder() / "dismissed.json"));
}

TEST(PageFingerprints, ADamagedRecordIsSetAsideBeforeTheNextSaveAndClearedWithTheRest) {
    testing::TempFolder library;
    PageFingerprints store(library.path());
    const std::string damaged = R"({"url":"x","versions":[{"blocks":"AAAA"}]})";
    testing::writeFile(store.file(kPage), damaged);
    auto saved = store.save(version("2026-12-17T10:00:00Z", {1}), kPage);
    ASSERT_TRUE(saved.damagedKeptAs);
    EXPECT_EQ(readFile(*saved.damagedKeptAs), damaged);
    EXPECT_EQ(store.read(store.file(kPage))->versions.size(), 1u);
    EXPECT_FALSE(store.save(version("2026-12-17T11:00:00Z", {2}), kPage).damagedKeptAs) << "a readable record is not";

    const fs::path leftovers[] = {testing::leaveTemporary(store.folder() / "dismissed.json"),
                                  testing::leaveTemporary(store.file(kPage))};
    store.removeStaleTemporaries();
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;

    store.removeAll();
    EXPECT_FALSE(fs::exists(*saved.damagedKeptAs)) << "it holds a page read, too";
}

}  // namespace
}  // namespace vesk

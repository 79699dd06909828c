/*
 * Checks the marker file that tells a clean end from an unexpected one, using real files in
 * temporary folders. `begin` judges whatever marker it finds and then writes its own; `end` takes
 * that marker away again. Process ids are made up and a callback says whether the other process
 * lives, so those results depend on no real process.
 */
#include "core/release/app_version.h"
#include "core/release/run_marker.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

constexpr pid_t kThisRun = 4242;
constexpr pid_t kOtherRun = 1717;

TEST(RunMarker, TellsWhetherThePreviousRunEndedUnexpectedly) {
    // Its version "v" differs from the one passed to `begin`, so the later file comparison shows
    // that the old record was replaced.
    auto record = [](pid_t pid) { return RunMarker::encode({pid, *parseISO8601("2026-12-01T08:00:00Z"), "v"}); };
    struct Case {
        const char* name;
        std::optional<std::string> existing;
        bool otherIsRunning;
        bool expected;
    };
    const Case cases[] = {
        {"no marker", std::nullopt, false, false},
        {"previous run gone", record(kOtherRun), false, true},
        {"another live instance owns it", record(kOtherRun), true, false},
        {"this very process", record(kThisRun), false, false},
        {"empty file", "", false, true},
        {"invalid JSON", "{", false, true},
        {"missing version", R"({"launchedAt":"2026-12-01T08:00:00Z","processID":1717})", false, true},
        {"fractional seconds", R"({"launchedAt":"2026-12-01T08:00:00.5Z","processID":1717,"version":"v"})", false,
         true},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        RunMarker marker(temp.path());
        // An empty string still creates a file, and an unreadable marker counts as an unexpected
        // end; `nullopt` creates none.
        if (c.existing) writeFile(marker.url(), *c.existing);
        auto now = *parseISO8601("2026-12-17T07:41:05Z");
        bool ended = marker.begin(kThisRun, now, "Development build", [&](pid_t) { return c.otherIsRunning; });
        EXPECT_EQ(ended, c.expected) << c.name;
        // Holds for every case, even when another live instance owned the marker: the latest start
        // takes it over.
        EXPECT_EQ(readFile(marker.url()),
                  R"({"launchedAt":"2026-12-17T07:41:05Z","processID":4242,"version":"Development build"})")
            << c.name;
        EXPECT_EQ(testing::mode(marker.url()), 0600u);
    }
}

TEST(RunMarker, EndRemovesOnlyItsOwnMarker) {
    TempFolder temp;
    RunMarker marker(temp.path());
    marker.begin(kOtherRun, now(), "v", [](pid_t) { return false; });
    marker.end(kThisRun);
    EXPECT_TRUE(std::filesystem::exists(marker.url()));
    marker.end(kOtherRun);
    EXPECT_FALSE(std::filesystem::exists(marker.url()));
    // Unreadable content names no owner, so any run may remove it. The last call finds no file and
    // must cope with that.
    writeFile(marker.url(), "garbage");
    marker.end(kThisRun);
    EXPECT_FALSE(std::filesystem::exists(marker.url()));
    marker.end(kThisRun);
}

TEST(RunMarker, BuildTreeRunsNeverCountAsAnotherInstance) {
    EXPECT_FALSE(RunMarker::isVeskProcess(::getpid()));
    EXPECT_EQ(AppVersion::displayText(AppVersion::current()), "Development build");
    EXPECT_EQ(AppVersion::displayText(AppVersion{"1.4", "212", ""}), "Version 1.4 (212)");
}

}  // namespace
}  // namespace vesk

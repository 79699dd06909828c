// The history settings as stored in the preferences and read back, the sites never saved, and the
// oldest day each retention keeps.

#include "core/history/history_settings.h"
#include "support/testing.h"

namespace vesk {
namespace {

Date at(const char* iso) { return *parseISO8601(iso); }

struct Stored {
    testing::TempFolder temp;
    Preferences preferences{temp / "preferences.json"};
};

TEST(HistorySettingsStored, ChangesAreKeptAndReadBack) {
    Stored s;
    HistorySettings settings(s.preferences);
    EXPECT_TRUE(settings.captureHistory.get());
    EXPECT_FALSE(settings.captureAgentVisits.get());
    EXPECT_TRUE(settings.autoUpdateTimeline.get());
    EXPECT_EQ(settings.retention.get(), HistoryRetention::forever);

    settings.setCaptureHistory(false);
    settings.setCaptureAgentVisits(true);
    settings.setAutoUpdateTimeline(false);
    settings.setRetention(HistoryRetention::ninetyDays);
    settings.neverSaveHistory("https://www.Example.com/page");
    HistorySettings read(s.preferences);
    EXPECT_FALSE(read.captureHistory.get());
    EXPECT_TRUE(read.captureAgentVisits.get());
    EXPECT_FALSE(read.autoUpdateTimeline.get());
    EXPECT_EQ(read.retention.get(), HistoryRetention::ninetyDays);
    EXPECT_EQ(read.excludedSites.get(), settings.excludedSites.get());
    EXPECT_EQ(s.preferences.get<std::string>("VeskHistoryRetention", ""), "ninetyDays");

    s.preferences.set("VeskHistoryRetention", std::string("fortnight"));
    EXPECT_EQ(HistorySettings(s.preferences).retention.get(), HistoryRetention::forever);
}

TEST(HistorySettingsSites, NeverSavedOnceByTheirKeyNewestFirst) {
    Stored s;
    HistorySettings settings(s.preferences);
    settings.neverSaveHistory("https://a.example/page");
    settings.neverSaveHistory("b.example");
    settings.neverSaveHistory("https://A.example/other");  // the same site
    settings.neverSaveHistory("not a site at all");
    auto sites = settings.excludedSites.get();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1], "a.example");
    EXPECT_EQ(sites[0], "b.example");

    settings.saveHistory("https://a.example/");
    settings.saveHistory("c.example");  // never excluded: nothing changes
    EXPECT_EQ(settings.excludedSites.get(), std::vector<std::string>{sites[0]});
    EXPECT_EQ(s.preferences.get<std::vector<std::string>>("VeskHistoryExcludedSites", {}),
              std::vector<std::string>{sites[0]});
}

TEST(HistorySettingsRetention, TheOldestDayEachSettingKeeps) {
    struct Case {
        HistoryRetention retention;
        std::optional<const char*> cutoff;
    };
    const Case cases[] = {
        {HistoryRetention::forever, std::nullopt},
        {HistoryRetention::oneYear, "2024-03-01T00:00:00Z"},
        {HistoryRetention::ninetyDays, "2024-12-01T00:00:00Z"},
        {HistoryRetention::thirtyDays, "2025-01-30T00:00:00Z"},
    };
    Stored s;
    HistorySettings settings(s.preferences);
    for (const auto& each : cases) {
        settings.setRetention(each.retention);
        auto cutoff = settings.retentionCutoff(Calendar::utc(), at("2025-03-01T00:00:00Z"));
        EXPECT_EQ(cutoff, each.cutoff ? std::optional(at(*each.cutoff)) : std::nullopt) << rawValue(each.retention);
    }
}

}  // namespace
}  // namespace vesk

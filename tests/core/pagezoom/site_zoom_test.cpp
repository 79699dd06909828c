#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

TEST(PageZoom, StepsStopAtTheEndsAndBetweenStepsGoToTheNext) {
    struct Case {
        double from;
        int direction;
        std::optional<double> to;
    };
    for (const Case& c : std::vector<Case>{{1.0, 1, 1.1},
                                           {1.1, 1, 1.25},
                                           {1.0, -1, 0.9},
                                           {3.0, 1, std::nullopt},
                                           {0.5, -1, std::nullopt},
                                           {1.05, 1, 1.1},
                                           {1.05, -1, 1.0},
                                           {1.0005, 1, 1.1}}) {
        EXPECT_EQ(page_zoom::step(c.from, c.direction), c.to) << c.from << " by " << c.direction;
    }
    EXPECT_EQ(page_zoom::clamped(5.0), 3.0);
    EXPECT_EQ(page_zoom::clamped(0.1), 0.5);
    EXPECT_EQ(page_zoom::percent(0.67), "67 %");
}

TEST(SiteZoom, EachHostKeepsItsLevelAndTheRestFollowTheDefault) {
    TempFolder temp;
    auto file = temp / "preferences.json";
    {
        Preferences preferences(file);
        SiteZoom zoom(preferences, true);
        EXPECT_EQ(zoom.levelFor("https://a.example/"), 1.0);
        zoom.setDefaultLevel(1.25);
        zoom.remember("https://A.example/one", 1.5);
        zoom.remember("https://b.example/", 0.8);
        zoom.remember("https://c.example/", 1.25);
        zoom.remember("about:blank", 2.0);
        struct Case {
            std::string url;
            double level;
        };
        for (const Case& c : std::vector<Case>{{"https://a.example/two?q", 1.5},
                                               {"http://a.example:8080/", 1.5},
                                               {"https://b.example/", 0.8},
                                               {"https://sub.a.example/", 1.25},
                                               {"https://c.example/", 1.25},
                                               {"about:blank", 1.25}}) {
            EXPECT_EQ(zoom.levelFor(c.url), c.level) << c.url;
        }
        EXPECT_EQ(preferences.get<Json>(SiteZoom::kSitesKey, Json()), (Json{{"a.example", 1.5}, {"b.example", 0.8}}))
            << "a level equal to the default keeps nothing";
        zoom.forget("https://b.example/page");
        preferences.flush();
    }
    Preferences reloaded(file);
    SiteZoom zoom(reloaded, true);
    EXPECT_EQ(zoom.levelFor("https://a.example/"), 1.5) << "kept across launches";
    EXPECT_EQ(zoom.levelFor("https://b.example/"), 1.25);
    EXPECT_EQ(zoom.defaultLevel(), 1.25);
}

TEST(SiteZoom, APrivateWindowReadsButKeepsNothingAndBadValuesFallBack) {
    TempFolder temp;
    Preferences preferences(temp / "preferences.json");
    SiteZoom normal(preferences, true);
    SiteZoom secret(preferences, false);
    normal.remember("https://a.example/", 1.5);
    secret.remember("https://b.example/", 2.0);
    secret.forget("https://a.example/");
    EXPECT_EQ(secret.levelFor("https://a.example/"), 1.5);
    EXPECT_EQ(normal.levelFor("https://b.example/"), 1.0);

    preferences.setJson(SiteZoom::kSitesKey, Json{{"a.example", "big"}, {"b.example", 9.0}});
    preferences.set(SiteZoom::kDefaultKey, std::string("large"));
    EXPECT_EQ(normal.levelFor("https://a.example/"), 1.0);
    EXPECT_EQ(normal.levelFor("https://b.example/"), 3.0);
    preferences.setJson(SiteZoom::kSitesKey, Json::array());
    normal.remember("https://c.example/", 1.1);
    EXPECT_EQ(normal.levelFor("https://c.example/"), 1.1) << "a damaged entry is replaced, not kept";
}

TEST(SiteZoom, ADamagedListOfLevelsIsCopiedAsideAndToldOnceBeforeAZoomReplacesIt) {
    TempFolder temp;
    const std::string stored = testing::readFile(testing::fixturesFolder() / "preferences" / "damaged-values.json");
    testing::writeFile(temp / "preferences.json", stored);
    Preferences preferences(temp / "preferences.json");
    std::vector<std::string> told;
    preferences.damagedValue().connect([&](const std::string& sentence) { told.push_back(sentence); });
    SiteZoom zoom(preferences, true);
    EXPECT_EQ(zoom.levelFor("https://a.example/"), 1.0);
    EXPECT_TRUE(told.empty()) << "reading changes nothing";

    zoom.remember("https://c.example/", 1.1);
    zoom.remember("https://d.example/", 1.25);
    preferences.flush();
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        if (entry.path().filename().string().starts_with("preferences-unreadable-")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Json::parse(testing::readFile(copies[0])).at(SiteZoom::kSitesKey), Json::parse(R"([1.5, "a.example"])"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Saved zoom levels could not be read and were left out. The settings file was kept as \u201C" +
                           copies[0].filename().string() + "\u201D.");
    EXPECT_EQ(zoom.levelFor("https://c.example/"), 1.1);
}

}  // namespace
}  // namespace vesk

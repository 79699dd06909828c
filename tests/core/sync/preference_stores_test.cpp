#include "core/sync/preference_stores.h"

#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"
#include "core/search/user_engines.h"
#include "core/sync/library_sync.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

// A machine whose zoom levels and own search engines sync through a folder both machines see.
struct PreferenceMachine {
    PreferenceMachine(const fs::path& root, const std::string& device, LibrarySync::Start how)
        : preferences(root / device / "preferences.json"),
          sync({root / "Sync", root / device / "set-aside"}, device, stores(), how) {}

    std::vector<std::unique_ptr<SyncedStore>> stores() {
        std::vector<std::unique_ptr<SyncedStore>> made;
        made.push_back(preferenceObjectStore(preferences, SiteZoom::kSitesKey, "zoom"));
        made.push_back(preferenceListStore(preferences, user_search_engines::kListKey, "engines"));
        return made;
    }
    bool merged() {
        return runUntil([&] { return sync.merges.get() >= 2; });
    }
    std::vector<std::string> engineNames() const {
        std::vector<std::string> names;
        for (const UserSearchEngine& engine : user_search_engines::all(preferences)) names.push_back(engine.name);
        return names;
    }

    Preferences preferences;
    SiteZoom zoom{preferences, true};
    LibrarySync sync;
};

UserSearchEngine engine(const std::string& name) { return {"", name, "https://" + name + ".example/?q=%s", ""}; }

TEST(PreferenceStores, ZoomLevelsAndEnginesReachTheOtherMachineInTheirOrder) {
    testing::TempFolder root;
    PreferenceMachine laptop(root.path(), "AAA", LibrarySync::Start::join);
    ASSERT_TRUE(laptop.merged());
    laptop.zoom.remember("https://recipes.example/soup", 1.25);
    for (const char* name : {"alpha", "beta", "gamma"})
        ASSERT_FALSE(user_search_engines::save(laptop.preferences, engine(name)));
    laptop.sync.flush();

    PreferenceMachine desktop(root.path(), "BBB", LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return desktop.engineNames().size() == 3; }));
    EXPECT_EQ(desktop.engineNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_DOUBLE_EQ(desktop.zoom.levelFor("https://recipes.example/"), 1.25);

    desktop.zoom.forget("https://recipes.example/");
    user_search_engines::remove(desktop.preferences, user_search_engines::all(desktop.preferences)[1].id);
    desktop.sync.flush();
    ASSERT_TRUE(runUntil([&] { return laptop.engineNames() == std::vector<std::string>{"alpha", "gamma"}; }));
    EXPECT_DOUBLE_EQ(laptop.zoom.levelFor("https://recipes.example/"), laptop.zoom.defaultLevel());
}

TEST(PreferenceStores, AMachineJoiningKeepsItsOwnValuesBesideTheOthers) {
    testing::TempFolder root;
    {
        PreferenceMachine laptop(root.path(), "AAA", LibrarySync::Start::join);
        ASSERT_TRUE(laptop.merged());
        laptop.zoom.remember("https://laptop.example/", 1.5);
        laptop.zoom.remember("https://both.example/", 0.8);
        laptop.sync.flush();
    }
    {
        Preferences before(root / "BBB" / "preferences.json");
        SiteZoom(before, true).remember("https://desktop.example/", 2.0);
        SiteZoom(before, true).remember("https://both.example/", 1.1);
    }

    PreferenceMachine desktop(root.path(), "BBB", LibrarySync::Start::join);
    ASSERT_TRUE(desktop.merged());
    desktop.sync.flush();
    EXPECT_DOUBLE_EQ(desktop.zoom.levelFor("https://laptop.example/"), 1.5);
    EXPECT_DOUBLE_EQ(desktop.zoom.levelFor("https://desktop.example/"), 2.0);
    EXPECT_DOUBLE_EQ(desktop.zoom.levelFor("https://both.example/"), 1.1)
        << "the joining machine's value is the later change";

    PreferenceMachine laptop(root.path(), "AAA", LibrarySync::Start::resume);
    ASSERT_TRUE(laptop.merged());

    EXPECT_DOUBLE_EQ(laptop.zoom.levelFor("https://desktop.example/"), 2.0);
    EXPECT_DOUBLE_EQ(laptop.zoom.levelFor("https://both.example/"), 1.1);
}

}  // namespace
}  // namespace vesk

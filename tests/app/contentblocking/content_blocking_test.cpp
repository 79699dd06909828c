#include <gtest/gtest.h>

#include "app/shell/content_blocking.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

const SiteOrigin kNews{"https", "news.example", 0};

class ContentBlockingTest : public ::testing::Test {
protected:
    ContentBlockingTest() : preferences(folder / "preferences.json") {}

    testing::TempFolder folder;
    Preferences preferences;
    std::shared_ptr<PermissionStore> permissions = PermissionStore::make();
};

TEST_F(ContentBlockingTest, PagesFollowTheSettingAndTheSitesAllowed) {
    ContentBlocking blocking(preferences, permissions);
    const auto& filters = ContentBlocking::pageFilters();
    ASSERT_TRUE(filters->allows);
    EXPECT_FALSE(filters->allows("https://news.example/today"));
    permissions->set(PermissionDecision::allow, {PermissionKind::adsAndTrackers}, kNews);
    EXPECT_TRUE(filters->allows("https://news.example/today"));
    EXPECT_FALSE(filters->allows("https://other.example/"));
    // Another kind decided for the site changes nothing.
    permissions->set(PermissionDecision::allow, {PermissionKind::camera}, SiteOrigin{"https", "other.example", 0});
    EXPECT_FALSE(filters->allows("https://other.example/"));

    EXPECT_TRUE(filters->isEnabled());
    blocking.lists().setEnabled(false);
    EXPECT_FALSE(filters->isEnabled());
    preferences.set(filter_lists::kBlockKey, true);
    ASSERT_TRUE(testing::runUntil([&] { return filters->isEnabled(); }));
}

TEST_F(ContentBlockingTest, ListsDownloadOnlyOnceTheWalkThroughIsDone) {
    const std::string list = "https://127.0.0.1:9/list.json";
    preferences.set(filter_lists::kListsKey, std::vector<std::string>{list});
    ContentBlocking blocking(preferences, permissions);
    blocking.start();
    EXPECT_TRUE(blocking.lists().updating.get().empty());
    preferences.set(OnboardingRecord::kCompletedKey, 1);
    ASSERT_TRUE(testing::runUntil([&] { return blocking.lists().updating.get().contains(list); }));
    // Nothing answers there: the list says why and nothing was compiled.
    ASSERT_TRUE(testing::runUntil([&] { return blocking.lists().updating.get().empty(); }, 70000));
    ASSERT_TRUE(blocking.lists().lists.get().at(0).problem);
    EXPECT_FALSE(blocking.lists().lists.get().at(0).compiled);
}

TEST_F(ContentBlockingTest, ATestRunNeverDownloadsTheDefaultList) {
    preferences.set(OnboardingRecord::kCompletedKey, 1);
    ContentBlocking blocking(preferences, permissions);
    blocking.start();
    EXPECT_TRUE(blocking.lists().updating.get().empty());
    EXPECT_EQ(blocking.lists().lists.get().at(0).address, filter_lists::kDefaultList);
}

}  // namespace
}  // namespace vesk

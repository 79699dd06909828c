// The held-task file: what it writes, what it reads back, and what a damaged file does.
#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/composer/held_tasks.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

HeldTask task(const std::string& project) {
    HeldTask held;
    held.id = newUUID();
    held.text = "Fix the export";
    held.draft = "Fix the export ";
    held.provider = AgentProvider::claude;
    held.access = AgentAccess::projectWrite;
    held.extraContext = "Attached link: https://a.example/x";
    held.projectPath = project;
    held.projectName = "app";
    held.heldAt = *parseISO8601("2026-03-01T09:30:00Z");
    return held;
}

class HeldStore : public ::testing::Test {
protected:
    TempFolder folder;
    HeldTaskStore store{folder / "Held"};
};

TEST_F(HeldStore, WritesSortedKeysPlainSlashesAndWholeSecondDatesAndReadsThemBack) {
    HeldTask first = task("/home/u/app");
    first.reading = SentReading{"<pages_the_user_read>…", 2};
    first.page = PageContext{"https://a.example/p", "P", "", "", {}, {}, {}, true};
    HeldTask second = task("/home/u/other");
    store.save({first, second});
    std::string text = readFile(store.file());
    EXPECT_NE(text.find("\"access\":\"projectWrite\",\"allowWebsiteInteraction\":false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"heldAt\":\"2026-03-01T09:30:00Z\""), std::string::npos);
    EXPECT_NE(text.find("/home/u/app"), std::string::npos) << "slashes are written plainly";
    EXPECT_EQ(text.find("contextLabel"), std::string::npos) << "absent keys are left out";
    auto loaded = store.load();
    EXPECT_EQ(loaded.tasks, (std::vector<HeldTask>{first, second}));
    EXPECT_FALSE(loaded.problem);
}

TEST_F(HeldStore, OneBadObjectLosesOnlyItselfAndTheFileIsKeptAside) {
    HeldTask good = task("/home/u/app");
    store.save({good});
    Json list = *json::parse(readFile(store.file()));
    Json broken = list[0];
    broken.erase("heldAt");
    list.push_back(broken);
    writeFile(store.file(), json::dump(list));
    auto loaded = store.load();
    EXPECT_EQ(loaded.tasks, std::vector<HeldTask>{good});
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), json::dump(list)) << "nothing is lost";
}

TEST_F(HeldStore, AFileThatIsNoListIsMovedAsideAndReported) {
    std::filesystem::create_directories(store.directory);
    writeFile(store.file(), "{not json");
    auto loaded = store.load();
    EXPECT_TRUE(loaded.tasks.empty());
    EXPECT_TRUE(loaded.problem);
    EXPECT_FALSE(std::filesystem::exists(store.file()));
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), "{not json");
    EXPECT_FALSE(HeldTaskStore(folder / "missing").load().problem) << "a missing file is simply empty";
}

TEST_F(HeldStore, PicturesAreCopiedPerTaskAndGoWithIt) {
    writeFile(folder / "a.png", "PNG");
    writeFile(folder / "b", "RAW");
    writeFile(folder / "c.jpg", "JPG");
    HeldTask first = task("/p");
    first.images = store.keepPictures({folder / "a.png", folder / "b", folder / "c.jpg"}, first.id);
    EXPECT_EQ(first.images, (std::vector<std::string>{"element-1.png", "element-2.png", "element-3.jpg"}));
    EXPECT_EQ(readFile(store.pictureURLs(first)[2]), "JPG");
    HeldTask second = task("/p");
    second.images = store.keepPictures({folder / "a.png"}, second.id);
    store.save({first, second});
    store.save({second});
    EXPECT_FALSE(std::filesystem::exists(store.directory / first.id)) << "a released task's pictures go";
    EXPECT_TRUE(std::filesystem::exists(store.directory / second.id));
    EXPECT_THROW(store.keepPictures({folder / "gone.png"}, second.id), std::exception);
    store.save({});
    EXPECT_FALSE(std::filesystem::exists(store.directory)) << "no task, no folder";
}

}  // namespace
}  // namespace vesk

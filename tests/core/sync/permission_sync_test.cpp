#include "core/sync/permission_sync.h"

#include <gtest/gtest.h>

#include "core/privacy/permission_store.h"
#include "core/sync/library_sync.h"
#include "core/sync/sync_journal.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

struct PermissionMachine {
    PermissionMachine(const fs::path& root, const std::string& device, LibrarySync::Start how)
        : permissions(PermissionStore::make(root / device / "permissions.json")),
          sync({root / "Sync", root / device / "set-aside"}, device, stores(), how) {}
    std::vector<std::unique_ptr<SyncedStore>> stores() {
        std::vector<std::unique_ptr<SyncedStore>> made;
        made.push_back(permissionSyncStore(permissions));
        return made;
    }
    PermissionDecision camera(const std::string& url) const {
        return permissions->decision(PermissionKind::camera, *SiteOrigin::fromURL(url));
    }
    std::shared_ptr<PermissionStore> permissions;
    LibrarySync sync;
};

TEST(PermissionSync, ADecisionOnOneMachineHoldsOnTheOtherAndARemovalToo) {
    testing::TempFolder root;
    PermissionMachine laptop(root.path(), "AAA", LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    laptop.permissions->set(PermissionDecision::allow, {PermissionKind::camera},
                            *SiteOrigin::fromURL("https://meet.example/"));
    laptop.permissions->set(PermissionDecision::deny, {PermissionKind::camera},
                            *SiteOrigin::fromURL("https://ads.example/"));
    laptop.sync.flush();

    PermissionMachine desktop(root.path(), "BBB", LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return desktop.camera("https://meet.example/") == PermissionDecision::allow; }));
    EXPECT_EQ(desktop.camera("https://ads.example/"), PermissionDecision::deny);

    desktop.permissions->remove(*SiteOrigin::fromURL("https://ads.example/"));
    desktop.sync.flush();
    ASSERT_TRUE(runUntil([&] { return laptop.camera("https://ads.example/") == PermissionDecision::ask; }));
    EXPECT_EQ(laptop.camera("https://meet.example/"), PermissionDecision::allow);
}

TEST(PermissionSync, ARecordOfAnotherSiteOrOfNoShapeIsLeftOut) {
    testing::TempFolder root;
    SyncJournal theirs(root / "Sync" / "permissions", "BBB");
    Json meet{{"origin", "https://meet.example"},
              {"camera", "allow"},
              {"microphone", "ask"},
              {"updatedAt", "2027-01-01T10:00:00Z"}};
    theirs.append({{"https://other.example", 5, "BBB", false, meet},
                   {"https://broken.example", 5, "BBB", false, Json{{"camera", 3}}},
                   {"https://meet.example", 5, "BBB", false, meet}});
    PermissionMachine laptop(root.path(), "AAA", LibrarySync::Start::resume);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    ASSERT_EQ(laptop.permissions->sites.get().size(), 1u);
    EXPECT_EQ(laptop.camera("https://meet.example/"), PermissionDecision::allow);
}

}  // namespace
}  // namespace vesk

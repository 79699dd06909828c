#pragma once
// The site permissions the user set, as the store "permissions": one record per site, keyed by its
// origin. A machine joining keeps its own decision for a site both have decided.

#include <memory>

#include "core/sync/synced_store.h"

namespace vesk {

class PermissionStore;

std::unique_ptr<SyncedStore> permissionSyncStore(std::shared_ptr<PermissionStore> permissions);

}  // namespace vesk

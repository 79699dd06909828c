#pragma once
// The running profile's mark on the walls.

#include "core/base/lifetime.h"
#include "core/profiles/profiles.h"

namespace vesk::profile_views {

// Walls made from now on show the running profile's mark while the profiles show one, and follow
// each change of the profiles.
void markWalls(Profiles& profiles, Subscriptions& observations);

}  // namespace vesk::profile_views

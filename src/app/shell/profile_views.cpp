#include "app/shell/profile_views.h"

#include "ui/wall/wall_view.h"

namespace vesk::profile_views {

namespace {

void mark(const Profiles& profiles) {
    WallView::markProfile(profiles.showsMark() ? std::optional(profiles.runningMark()) : std::nullopt);
}

}  // namespace

void markWalls(Profiles& profiles, Subscriptions& observations) {
    mark(profiles);
    observations += profiles.changed().connect([&profiles] { mark(profiles); });
}

}  // namespace vesk::profile_views

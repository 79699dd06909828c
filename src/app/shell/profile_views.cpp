#include "app/shell/app_delegate.h"
#include "ui/wall/wall_view.h"

namespace vesk {

namespace {

void markWalls(const Profiles& profiles) {
    WallView::markProfile(profiles.showsMark() ? std::optional(profiles.runningMark()) : std::nullopt);
}

}  // namespace

Profiles& VeskAppDelegate::profiles() {
    if (!profiles_) {
        auto options = Profiles::standard(life_.guard([this] { newWindowCommand(); }));
        options.support = supportFolder();
        profiles_ = std::make_unique<Profiles>(std::move(options));
        markWalls(*profiles_);
        observations_ += profiles_->changed().connect([this] { markWalls(*profiles_); });
    }
    return *profiles_;
}

}  // namespace vesk

/*
 * Measures how long one page stays in view. A change of the active flag is stored first and then
 * passed on to update, which compares the page now in view with the open stretch. The same tab and
 * address let it run on; otherwise it is reported and the next begins, if a page is in view.
 */
#include "core/browser/foreground_time.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr double kLongestStretch = 1800;

}  // namespace

AppActivity& AppActivity::shared() {
    static AppActivity activity;
    return activity;
}

void ForegroundTime::followAppActivity() {
    activity_ += AppActivity::shared().becameActive.connect([this] { setAppActive(true); });
    activity_ += AppActivity::shared().resignedActive.connect([this] { setAppActive(false); });
}

void ForegroundTime::setAppActive(bool active) {
    bool was = isAppActive;
    isAppActive = active;
    if (was != active) update();
}

void ForegroundTime::update() {
    std::optional<Page> inView;
    if (isAppActive && isFrontWindow) inView = host_.pageInView();
    if (stretch_ && inView && stretch_->tabID == inView->tabID && stretch_->url == inView->url) return;
    Date moment = clock();
    if (stretch_) {
        // One stretch counts for at most 1800 seconds, so 2400 elapsed seconds are told as 1800.
        double seconds = std::min((moment - stretch_->since).count(), kLongestStretch);
        if (seconds > 0 && onForeground) onForeground(stretch_->tabID, stretch_->url, seconds);
    }
    if (inView) {
        stretch_ = Stretch{inView->tabID, inView->url, moment};
    } else {
        stretch_.reset();
    }
}

}  // namespace vesk

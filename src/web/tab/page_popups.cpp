/*
 * Decides whether the page may open a window and counts those refused. committed clears the count
 * and the kept address for each document; allow stores the permission, then opens the address that
 * blocked kept last.
 */
#include "web/tab/page_popups.h"

#include <utility>

#include "core/site/site_origin.h"
#include "web/popups/popup_watch.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using tab_addresses::shownAddress;

void PagePopups::install() {
    // The callback may outlast the page, so it locks alive before it touches anything.
    popup_watch::install(page_.contentManager(), [this, alive = page_.alive()](const std::string& url) {
        if (auto page = alive.lock()) blocked(url);
    });
}

void PagePopups::watchPresses() { gestures_ = std::make_unique<PopupGestures>(GTK_WIDGET(page_.view())); }

bool PagePopups::mayOpen() {
    // The press is asked for last, so a site allowed pop-ups uses none up.
    return popup_watch::pagesOpenWindows(page_.view()) || (gestures_ && gestures_->takePopup());
}

void PagePopups::blocked(const std::string& url) {
    BrowserTab& tab = page_.tab();
    tab.blockedPopups.set(tab.blockedPopups.get() + 1);
    if (!url.empty()) lastBlocked_ = url;
}

void PagePopups::committed(const std::string& uri) {
    BrowserTab& tab = page_.tab();
    tab.blockedPopups.set(0);
    lastBlocked_.reset();
    popup_watch::letPagesOpenWindows(page_.view(), popup_watch::allowed(tab.permissions.get(), uri));
}

void PagePopups::allow() {
    BrowserTab& tab = page_.tab();
    auto origin = SiteOrigin::fromURL(shownAddress(tab, page_.view()));
    if (!origin || !tab.permissions) return;
    tab.permissions->set(PermissionDecision::allow, {PermissionKind::popups}, *origin);
    // committed applies the permission just to new documents; the one already shown needs it now.
    popup_watch::letPagesOpenWindows(page_.view(), true);
    tab.blockedPopups.set(0);
    // The pop-up just blocked opens now, as the page asked.
    auto url = std::exchange(lastBlocked_, std::nullopt);
    if (url && tab.openTab) {
        if (auto opened = tab.openTab(*url)) opened->load(*url, VisitTransition::link);
    }
}

}  // namespace vesk::web

// Reader view and pop-ups of a web tab.

#include "web/popups/popup_watch.h"
#include "web/tab/tab_addresses.h"
#include "web/tab/web_tab.h"

namespace vesk::web {

using namespace tab_addresses;

void WebTab::installReaderAndPopups() {
    std::weak_ptr<WebTab> weak = weak_from_this();
    reader_ = std::make_unique<ReaderPage>(manager_, [weak](bool readable, const std::string& href) {
        auto self = weak.lock();
        if (!self || viewURI(self->view_) != href) return;
        self->tab_.isReadable.set(readable || self->tab_.showsReader.get());
    });
    popup_watch::install(manager_, [weak](const std::string& url) {
        if (auto self = weak.lock()) self->popupBlocked(url);
    });
}

bool WebTab::mayOpenPopup() {
    return popup_watch::pagesOpenWindows(view_) || (popupGestures_ && popupGestures_->takePopup());
}

void WebTab::popupBlocked(const std::string& url) {
    tab_.blockedPopups.set(tab_.blockedPopups.get() + 1);
    if (!url.empty()) lastBlockedPopup_ = url;
}

void WebTab::readerAndPopupsCommitted(const std::string& uri) {
    reader_->documentChanged();
    tab_.showsReader.set(false);
    tab_.isReadable.set(false);
    tab_.blockedPopups.set(0);
    lastBlockedPopup_.reset();
    popup_watch::letPagesOpenWindows(view_, popup_watch::allowed(tab_.permissions.get(), uri));
}

void WebTab::toggleReader(const ReaderLook& look) {
    std::weak_ptr<WebTab> weak = weak_from_this();
    auto serial = navigationSerial_;
    auto answered = [weak, serial](ReaderPage::Outcome outcome) {
        auto self = weak.lock();
        if (self && self->navigationSerial_ == serial) self->readerAnswered(outcome);
    };
    if (tab_.showsReader.get()) return reader_->hide(view_, answered);
    reader_->show(view_, look, answered);
}

void WebTab::restyleReader(const ReaderLook& look) {
    if (tab_.showsReader.get()) reader_->restyle(look);
}

void WebTab::readerAnswered(ReaderPage::Outcome outcome) {
    using Outcome = ReaderPage::Outcome;
    switch (outcome) {
        case Outcome::shown:
            tab_.showsReader.set(true);
            return;
        case Outcome::hidden:
            tab_.showsReader.set(false);
            return;
        case Outcome::hasPassword:
            tab_.isReadable.set(false);
            return postNotice("Reader View leaves pages with a password field as they are.");
        case Outcome::notReadable:
            tab_.isReadable.set(false);
            return postNotice("This page has no article to show in Reader View.");
        case Outcome::failed:
            return postNotice("Reader View could not read this page. Reload it, then try again.");
    }
}

void WebTab::allowPopups() {
    auto origin = SiteOrigin::fromURL(tab_.committedURL.value_or(viewURI(view_)));
    if (!origin || !tab_.permissions) return;
    tab_.permissions->set(PermissionDecision::allow, {PermissionKind::popups}, *origin);
    popup_watch::letPagesOpenWindows(view_, true);
    tab_.blockedPopups.set(0);
    // The pop-up just blocked opens now, as the page asked.
    auto url = std::exchange(lastBlockedPopup_, std::nullopt);
    if (url && tab_.openTab) {
        if (auto opened = tab_.openTab(*url)) opened->load(*url, VisitTransition::link);
    }
}

}  // namespace vesk::web

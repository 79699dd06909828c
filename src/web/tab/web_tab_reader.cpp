// Reader view and pop-ups of a web tab.

#include "web/popups/popup_watch.h"
#include "web/tab/tab_addresses.h"
#include "web/tab/web_tab.h"

namespace vesk::web {

using namespace tab_addresses;

// Switches a tab in and out of the reader and keeps track of blocked pop-ups. toggleReader has the
// page read, and readerAnswered loads the resulting document under the page's address. Both
// directions set readerAsked_ before starting the load; loadChanged moves it to readerLoad_, and
// readerAndPopupsCommitted settles the tab's state from that. Blocked pop-ups are counted per
// document, and the last address is kept so allowPopups can open it.
void WebTab::installReaderAndPopups() {
    std::weak_ptr<WebTab> weak = weak_from_this();
    reader_ = std::make_unique<ReaderPage>(manager_, [weak](bool readable, const std::string& href) {
        auto self = weak.lock();
        // An answer about a page the view has since left is dropped by comparing addresses.
        if (!self || viewURI(self->view_) != href) return;
        self->tab_.isReadable.set(readable || self->tab_.showsReader.get());
    });
    popup_watch::install(manager_, [weak](const std::string& url) {
        if (auto self = weak.lock()) self->popupBlocked(url);
    });
}

bool WebTab::mayOpenPopup() {
    // The user's gesture is asked about only when the site may not already open windows.
    return popup_watch::pagesOpenWindows(view_) || (popupGestures_ && popupGestures_->takePopup());
}

void WebTab::popupBlocked(const std::string& url) {
    tab_.blockedPopups.set(tab_.blockedPopups.get() + 1);
    if (!url.empty()) lastBlockedPopup_ = url;
}

void WebTab::readerAndPopupsCommitted(const std::string& uri) {
    const bool entering = readerLoad_ == ReaderLoad::entering;
    if (entering) reader_->entered();
    else reader_->left();
    tab_.showsReader.set(entering);
    tab_.isReadable.set(entering);
    tab_.blockedPopups.set(0);
    lastBlockedPopup_.reset();
    popup_watch::letPagesOpenWindows(view_, popup_watch::allowed(tab_.permissions.get(), uri));
}

// The reader is a document of its own loaded in the page's place, under the page's address: the
// page's scripts stop with its document. Leaving it loads the page again.
void WebTab::toggleReader(const ReaderLook& look) {
    if (tab_.showsReader.get()) {
        // Set before the reload, so that its start takes this mark and the finish records no new
        // visit.
        readerAsked_ = ReaderLoad::leaving;
        webkit_web_view_reload(view_);
        return;
    }
    std::weak_ptr<WebTab> weak = weak_from_this();
    auto serial = load_.navigation();
    reader_->read(view_, look, [weak, serial](ReaderPage::Outcome outcome, std::string document) {
        auto self = weak.lock();
        // Reading takes time; if another navigation began meanwhile, the answer belongs to an
        // older page and must not replace the new one.
        if (self && self->load_.navigation() == serial) self->readerAnswered(outcome, document);
    });
}

void WebTab::restyleReader(const ReaderLook& look) {
    if (tab_.showsReader.get()) reader_->restyle(look);
}

void WebTab::readerAnswered(ReaderPage::Outcome outcome, const std::string& document) {
    using Outcome = ReaderPage::Outcome;
    switch (outcome) {
        case Outcome::shown: {
            std::string address = viewURI(view_);
            readerAsked_ = ReaderLoad::entering;
            // The page's address is given both as the address to show and as the base, so relative
            // links in the reader's document resolve as they did in the page.
            webkit_web_view_load_alternate_html(view_, document.c_str(), address.c_str(), address.c_str());
            return;
        }
        case Outcome::hasPassword:
            tab_.isReadable.set(false);
            return postNotice("Reader View leaves pages with a password field as they are.", std::nullopt);
        case Outcome::notReadable:
            tab_.isReadable.set(false);
            return postNotice("This page has no article to show in Reader View.", std::nullopt);
        case Outcome::failed:
            // isReadable is left as it was, unlike in the two cases above, since the failure does
            // not show that the page has no article.
            return postNotice("Reader View could not read this page. Reload it, then try again.", std::nullopt);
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

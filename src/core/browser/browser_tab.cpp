#include "core/browser/browser_tab.h"

#include "core/base/identifiers.h"
#include "core/browser/address.h"

namespace vesk {

BrowserTab::BrowserTab(const SavedTab& saved)
    : url(saved.url),
      title(saved.title),
      pinned(saved.pinned),
      openerID(saved.openerID),
      createdAt(saved.createdAt.value_or(now())),
      lastActivatedAt(saved.lastActivatedAt.value_or(now())),
      urlChangedAt(saved.urlChangedAt.value_or(now())),
      id_(saved.id) {}

BrowserTab::BrowserTab(const BackgroundAgentTab& agentTab)
    : url(agentTab.url),
      title(agentTab.title),
      createdAt(now()),
      lastActivatedAt(now()),
      urlChangedAt(now()),
      agentOwner(agentTab.owner),
      webView(agentTab.view),
      id_(agentTab.id) {}

bool BrowserTab::isEmptyStartTab() const {
    return url.get().empty() && !pinned.get() && !agentOwner && !failed && !requestedURL && !loading.get();
}

SavedTab BrowserTab::saved() const {
    return SavedTab{id_, url.get(), title.get(), pinned.get(), openerID, createdAt, lastActivatedAt, urlChangedAt};
}

PageView* BrowserTab::materialize() {
    if (!webView && makePageView) webView = makePageView(*this);
    return webView.get();
}

void BrowserTab::navigate(const std::string& text) {
    auto target = Address::resolve(text);
    if (!target) {
        post({newUUID(), "Enter a web address, or words to search for."});
        return;
    }
    load(*target, VisitTransition::typed);
}

void BrowserTab::load(const std::string& target, VisitTransition transition) {
    requestedURL = target;
    pendingTransition = transition;
    discarded = false;
    if (PageView* view = materialize()) view->load(target, transition);
}

void BrowserTab::stopLoading() {
    if (webView) webView->stopLoading();
}

void BrowserTab::reloadAfterCrash() {
    reloadsWhenShown = false;
    if (webView) webView->reloadQuietly();
}

void BrowserTab::presentNextSignIn() {
    if (webView) webView->presentNextSignIn();
}

void BrowserTab::endSignIns() {
    if (webView) webView->endSignIns();
}

void BrowserTab::post(TabNotice notice) {
    notices.update([&](auto& list) { list.push_back(std::move(notice)); });
}

void BrowserTab::hibernate() {
    if (agentOwner || isSourceView || !webView) return;
    webView->endSignIns();
    webView->stopLoading();
    webView.reset();
    discarded = true;
}

void BrowserTab::countMatches(const std::string& query, std::function<void(int)> done) {
    if (!webView || url.get().empty() || query.empty()) return done(0);
    webView->countMatches(query, std::move(done));
}

void BrowserTab::findMatch(const std::string& query, bool backwards, std::function<void(bool)> done) {
    if (!webView || url.get().empty() || query.empty()) return done(false);
    webView->findMatch(query, backwards, std::move(done));
}

void BrowserTab::reportChange() {
    if (changed) changed();
}

void BackgroundBrowser::close(const std::string& tabID) {
    tabs.update([&](auto& list) {
        for (auto& tab : list) {
            if (tab.id == tabID && tab.view) tab.view->stopLoading();
        }
        std::erase_if(list, [&](const auto& tab) { return tab.id == tabID; });
    });
}

}  // namespace vesk

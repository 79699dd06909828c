#include "core/browser/browser_tab.h"

#include "core/base/identifiers.h"
#include "core/browser/address.h"

#include <algorithm>

#include <glib.h>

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
    return url.get().empty() && !pinned.get() && !agentOwner && !failed && !pageFailure.get() && !requestedURL &&
           !loading.get();
}

SavedTab BrowserTab::saved() const {
    return SavedTab{id_, url.get(), title.get(), pinned.get(), openerID, createdAt, lastActivatedAt, urlChangedAt};
}

PageView* BrowserTab::materialize(bool loadSavedPage) {
    if (webView || !makePageView) return webView.get();
    webView = makePageView(*this);
    discarded = false;
    auto kept = std::move(hibernatedState);
    hibernatedState.reset();
    if (!webView || !loadSavedPage) return webView.get();
    std::string scheme = url.get().substr(0, url.get().find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "http" || scheme == "https") {
        requestedURL = url.get();
        pendingTransition = VisitTransition::restored;
        if (kept) {
            webView->restore(*kept);
        } else {
            webView->load(url.get(), VisitTransition::restored);
        }
    }
    return webView.get();
}

void BrowserTab::showAddress(const std::string& address) {
    if (address.empty() || address == url.get() || isSourceView || pageFailure.get()) return;
    auto before = Address::host(url.get());
    url.set(address);
    urlChangedAt = now();
    if (Address::host(address) != before) favicon.set(cachedIcon ? cachedIcon(address) : nullptr);
    if (changed) changed();
}

void BrowserTab::setZoom(double factor) {
    if (!webView) return;
    double clamped = std::clamp(factor, 0.5, 3.0);
    webView->setZoom(clamped);
    zoom.set(clamped);
}

void BrowserTab::stepZoom(int direction) {
    static constexpr double kSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    double current = zoom.get();
    if (direction >= 1) {
        for (double step : kSteps) {
            if (step > current + 0.001) return setZoom(step);
        }
        return;
    }
    for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step) {
        if (*step < current - 0.001) return setZoom(*step);
    }
}

void BrowserTab::toggleAudioMuted() {
    if (!webView || agentOwner) return;
    audioMuted.set(!audioMuted.get());
    webView->setMuted(audioMuted.get());
}

void BrowserTab::needsToStayAwake(std::function<void(bool)> done) {
    if (!webView) return done(false);
    if (isPlayingAudio.get() || isCapturingCamera.get() || isCapturingMicrophone.get()) return done(true);
    webView->needsToStayAwake(std::move(done));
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
    reloadsWhenShown = false;
    hibernatedState = pageFailure.get() ? std::nullopt : webView->interactionState();
    webView->stopLoading();
    webView.reset();
    requestedURL.reset();
    loading.set(false);
    progress.set(0);
    zoom.set(1.0);
    discarded = true;
    canGoBack.set(false);
    canGoForward.set(false);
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

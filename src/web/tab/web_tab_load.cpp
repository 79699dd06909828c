// Loading in a web tab: loads asked for, the engine's load events, failures and an ended web process.

#include "web/tab/web_tab.h"

#include <utility>

#include "core/base/next_turn.h"
#include "core/browser/failure_codes.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "web/runtime/page_scripts.h"
#include "web/tab/load_errors.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using namespace tab_addresses;

// Takes a load from the request to a committed page or a failure. load turns away javascript and
// data addresses, prefers an https address where the HTTPS rule gives one, and hands the request
// to askAfterFirstAnswer, which may hold it for a while. The engine then reports through
// loadChanged, failed, failedWithCertificate or processEnded. httpsTry_ and pageHTTPSTries_
// remember the http address behind an https try until a commit or a failure, when endsHTTPSTry can
// put the HTTPS-Only page in its place. navigationPending_ is true from the start of a load until
// it finishes or fails.
void WebTab::load(const std::string& url, std::optional<VisitTransition>) {
    std::string scheme = schemeOf(url);
    if (scheme == "javascript" || scheme == "data") {
        // The next decideAction would otherwise take this transition for a navigation it does not
        // belong to.
        tab_.pendingTransition.reset();
        tab_.requestedURL.set(std::nullopt);
        return offerExternalApp(url);
    }
    // A try left from an earlier load would make this load's failure show the earlier http
    // address.
    httpsTry_.reset();
    publishHTTPSRule();
    std::string target = url;
    if (auto secure = context_.httpsOnly ? context_.httpsOnly->upgraded(url) : std::nullopt) {
        httpsTry_ = HTTPSTry{url, *secure};
        target = *secure;
    }
    beginLoad(target);
    // Used up by the next decideAction, which then counts that navigation as the user's own.
    browserLoad_ = true;
    askAfterFirstAnswer([this, target] {
        WebKitURIRequest* request = webkit_uri_request_new(target.c_str());
        webkit_web_view_load_request(view_, request);
        g_object_unref(request);
    });
    updateHistory();
}

void WebTab::askAfterFirstAnswer(std::function<void()> ask) {
    // One load is held at most: a newer request drops the one still waiting.
    heldLoad_.reset();
    if (!processGroups().waitsForFirstAnswer(view_)) return ask();
    HeldLoad& held = heldLoad_.emplace();
    held.ask = std::move(ask);
    // Asked from the main loop, outside the signal that told.
    held.answers += processGroups().whenAnswered([this, watch = held.life.watch()] {
        if (!processGroups().waitsForFirstAnswer(view_)) main_loop::soon(watch, [this] { askHeldLoad(); });
    });
    // A first load the server is slow to answer holds the rest no longer than this.
    main_loop::after(held.life, kFirstAnswerWait, [this] { askHeldLoad(); });
}

void WebTab::askHeldLoad() {
    if (!heldLoad_) return;
    // Both the answer and the time limit lead here. The request is moved out and the field emptied
    // before it runs, so the later of the two finds nothing to ask.
    auto ask = std::move(heldLoad_->ask);
    heldLoad_.reset();
    ask();
}

void WebTab::loadFile(const std::string& file, const std::string&) {
    beginLoad(file);
    webkit_web_view_load_uri(view_, file.c_str());
    updateHistory();
}

void WebTab::prepareFilters(const std::string& url) {
    if (!context_.contentFilters) return;
    // A private window's own permissions: allowed on its blocked page, and gone with the window.
    auto origin = tab_.isPrivate && tab_.permissions ? SiteOrigin::fromURL(url) : std::nullopt;
    // Outside a private window origin is empty, so allowedHere is false whatever the tab's
    // permissions say.
    bool allowedHere =
        origin && tab_.permissions->decision(PermissionKind::adsAndTrackers, *origin) == PermissionDecision::allow;
    context_.contentFilters->willLoad(manager_, url, allowedHere);
}

void WebTab::beginLoad(const std::string& url) {
    processGroups().began(view_);
    // Before the engine asks for the document: its element hiding is chosen with that request.
    prepareFilters(url);
    // Kept only while the view has no page and no failure shows, for failed to put back if the
    // load is cancelled. It must be read before showAddress replaces the tab's address.
    if (viewURI(view_).empty() && !tab_.pageFailure.get()) addressBeforeLoad_ = tab_.url.get();
    tab_.pageFailure.set(std::nullopt);
    if (!url.empty()) tab_.showAddress(url);
}

void WebTab::stopLoading() {
    // A held load has not reached the engine, so stopping the view alone would let it start later.
    heldLoad_.reset();
    webkit_web_view_stop_loading(view_);
}

void WebTab::reloadQuietly() {
    // processEnded reads this time: if the process ends again soon after, the tab shows a failure
    // instead of waiting for another quiet reload.
    quietReloadStarted_ = now();
    processGroups().began(view_);
    tab_.requestedURL.set(tab_.url.get());
    prepareFilters(tab_.url.get());
    // A view without an address has nothing to reload, so the tab's own address is loaded instead,
    // for http and https only.
    if (!viewURI(view_).empty()) {
        webkit_web_view_reload(view_);
    } else if (auto scheme = schemeOf(tab_.url.get()); scheme == "http" || scheme == "https") {
        askAfterFirstAnswer([this, url = tab_.url.get()] { webkit_web_view_load_uri(view_, url.c_str()); });
    }
}

void WebTab::reload() {
    if (auto failure = tab_.pageFailure.get(); failure && failure->code == failure_code::formNotResent) {
        // The form's page is the engine's current item: going to it asks before sending the form.
        WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
        if (WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list)) {
            return webkit_web_view_go_to_back_forward_list_item(view_, current);
        }
        return tab_.load(failure->url, std::nullopt);
    }
    // A failure is checked before the view, which may still hold the page from before the failed
    // load; reloading that would bring back the wrong page.
    if (tab_.pageFailure.get()) return tab_.retry();
    prepareFilters(viewURI(view_));
    if (!viewURI(view_).empty()) return webkit_web_view_reload(view_);
    if (!tab_.url.get().empty()) tab_.load(tab_.url.get(), std::nullopt);
}

void WebTab::reloadIgnoringCache() {
    // With a failure or an empty view there is no page to fetch past the cache, so the plain
    // reload chooses what to do.
    if (tab_.pageFailure.get()) return reload();
    prepareFilters(viewURI(view_));
    if (!viewURI(view_).empty()) return webkit_web_view_reload_bypass_cache(view_);
    reload();
}

void WebTab::goBack() {
    auto failure = tab_.pageFailure.get();
    std::string shown = viewURI(view_);
    // A failed load leaves the earlier page in the view. If A is shown and loading B fails, going
    // back only clears the failure and shows A's address; moving the engine too would skip A. When
    // the failure is about the shown page itself, the engine does go back.
    if (failure && !shown.empty() && shown != failure->url) {
        tab_.pageFailure.set(std::nullopt);
        tab_.requestedURL.set(std::nullopt);
        tab_.showAddress(shown);
        syncTitle();
        updateHistory();
        return;
    }
    webkit_web_view_go_back(view_);
}

void WebTab::loadChanged(WebKitLoadEvent event) {
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        // The page is in its process now.
        releaseProcessStarter();
        prepareFilters(viewURI(view_));
        navigationPending_ = true;
        hasCompletedDocument_ = false;
        // The reader's request is taken once, so the load after this one counts as ordinary unless
        // the reader asks again.
        readerLoad_ = std::exchange(readerAsked_, ReaderLoad::none);
        ++navigationSerial_;
        visits_.cancel();
        // Links and history moves start here without passing through beginLoad, so an old failure
        // has to be cleared in this place too.
        if (tab_.pageFailure.get()) tab_.pageFailure.set(std::nullopt);
        if (auto uri = viewURI(view_); !uri.empty()) tab_.requestedURL.set(uri);
        syncAddress(false);
        updateHistory();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        prepareFilters(viewURI(view_));
        break;
    case WEBKIT_LOAD_COMMITTED: {
        // A page has arrived, so the https tries are over; a later failure must not be blamed on
        // them.
        httpsTry_.reset();
        pageHTTPSTries_.clear();
        std::string uri = viewURI(view_);
        tab_.committedURL = uri;
        processGroups().answered(view_);
        processGroups().showed(view_, uri);
        blockedLoads_ = 0;
        refreshBlockedFact();
        saving_.committed();
        // The reader's document came from the page, not over a connection: the page's stand.
        if (readerLoad_ != ReaderLoad::entering) {
            auto host = hostOf(uri);
            // Set before verifiedOrigin, because verifiedConnection reads it: a host whose
            // certificate warning was accepted does not count as verified.
            tab_.passedCertificateWarning.set(schemeOf(uri) == "https" && host && tab_.siteTrust->hasAccepted(*host));
            tab_.verifiedOrigin.set(verifiedConnection(uri) ? SiteOrigin::fromURL(uri) : std::nullopt);
        }
        tab_.isSensitivePage.set(SensitivePageDetector::shared().isSensitive(uri));
        tab_.requestedURL.set(std::nullopt);
        mediaAudible_ = mediaPlaying_ = false;
        syncAudio();
        tab_.searchEngineOffer.set(std::nullopt);
        addressBeforeLoad_.reset();
        if (highlighter_) highlighter_->documentChanged();
        // These facts about editable fields belonged to the document just replaced.
        topEditable_ = topFocusInFrame_ = false;
        editableFrames_.clear();
        syncAddress(false);
        syncTitle();
        tab_.passwordsCommitted(uri.empty() ? std::nullopt : std::optional<std::string>(uri));
        readerAndPopupsCommitted(uri);
        if (tab_.pageEvents && readerLoad_ != ReaderLoad::entering) tab_.pageEvents(PageEvent::committed);
        break;
    }
    case WEBKIT_LOAD_FINISHED: {
        // The engine also reports a finish after a failed load. failed has cleared the flag by
        // then, so a failure is not recorded as a completed page.
        if (!navigationPending_) break;
        navigationPending_ = false;
        hasCompletedDocument_ = true;
        ++documentSerial_;
        tab_.requestedURL.set(std::nullopt);
        syncAddress(false);
        // Entering or leaving the reader is no new visit; the reader's document is no new page.
        const auto reader = std::exchange(readerLoad_, ReaderLoad::none);
        if (reader == ReaderLoad::entering) break;
        // Leaving the reader skips only the visit; the icon, search engine offer and scroll
        // position are still handled.
        if (reader == ReaderLoad::none) scheduleVisitCapture();
        refreshFavicon();
        findSearchEngineOffer();
        // Taken out as it is used, so the position is restored once and not on later loads.
        if (auto offset = std::exchange(tab_.scrollToRestore, std::nullopt)) {
            callScript(view_, "window.scrollTo(0, y); return window.scrollY;", {{"y", *offset}}, kScriptWorld,
                       [](auto, auto) {});
        }
        if (tab_.pageEvents) tab_.pageEvents(PageEvent::finished);
        break;
    }
    }
}

bool WebTab::verifiedConnection(const std::string& uri) const {
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = G_TLS_CERTIFICATE_NO_FLAGS;
    return schemeOf(uri) == "https" && !tab_.passedCertificateWarning.get() &&
           webkit_web_view_get_tls_info(view_, &certificate, &errors) && certificate &&
           errors == G_TLS_CERTIFICATE_NO_FLAGS;
}

void WebTab::failed(const std::string& uri, const GError* error, bool committed) {
    processGroups().answered(view_);
    navigationPending_ = false;
    visits_.cancel();
    LoadError mapped = loadError(error);
    // The engine's address comes first, then the requested one, then the tab's. It has to be
    // worked out before requestedURL is cleared.
    std::string address = !uri.empty() ? uri : tab_.requestedURL.get().value_or(tab_.url.get());
    tab_.requestedURL.set(std::nullopt);
    // A quiet error, or one after the page was committed, does not bring up the HTTPS-Only page.
    if (!committed && !mapped.isQuiet() && endsHTTPSTry(address)) return;
    if (mapped.isQuiet()) {
        std::string shown = viewURI(view_);
        // Without a page in the view, the address from before the load comes back. A new tab whose
        // first load is quietly ended thus returns to an empty address and the title "New tab".
        if (shown.empty()) shown = addressBeforeLoad_.value_or(tab_.url.get());
        addressBeforeLoad_.reset();
        if (shown != tab_.url.get()) {
            tab_.url.set(shown);
            if (tab_.changed) tab_.changed();
        }
        if (shown.empty() && tab_.title.get() != "New tab") {
            tab_.title.set("New tab");
            if (tab_.changed) tab_.changed();
        }
        syncTitle();
        updateHistory();
        return;
    }
    // Part of the page is already in view, so it stays and a notice offers to reload it.
    if (committed) {
        postNotice("This page did not finish loading. " + mapped.message, TabNotice::Reload{});
        syncAddress(false);
        syncTitle();
        updateHistory();
        return;
    }
    tab_.verifiedOrigin.set(std::nullopt);
    PageFailure failure{address, mapped.message, mapped.code, false, std::nullopt, mapped.domain, mapped.domainCode};
    if (mapped.code == failure_code::blockedByContentFilter) failure.filterLists = filterListNames();
    tab_.pageFailure.set(std::move(failure));
    if (address != tab_.url.get()) tab_.url.set(address);
    syncTitle();
    updateHistory();
    if (tab_.changed) tab_.changed();
}

void WebTab::failedWithCertificate(const std::string& uri, GTlsCertificate* certificate, GTlsCertificateFlags errors) {
    processGroups().answered(view_);
    navigationPending_ = false;
    visits_.cancel();
    tab_.requestedURL.set(std::nullopt);
    // Comes before the certificate is examined: if https was only tried for an http address, the
    // HTTPS-Only page is shown rather than a certificate warning.
    if (endsHTTPSTry(uri)) return;
    LoadError mapped = tlsLoadError(errors);
    std::optional<CertificateProblem> problem;
    if (auto host = hostOf(uri)) {
        problem = CertificateProblem::make(*host, certificate, errors, tab_.siteTrust->isStrict(*host));
        if (problem) {
            problem->issues = CertificateProblem::issuesOf(errors, CertificateProblem::isSelfIssued(certificate),
                                                           problem->notBefore, problem->notAfter, now());
            // With no issue to name and only a general connection failure, the page is shown
            // without certificate details.
            if (problem->issues.empty() && mapped.code == failure_code::secureConnectionFailed) problem.reset();
        }
    }
    tab_.verifiedOrigin.set(std::nullopt);
    tab_.pageFailure.set(PageFailure{uri, mapped.message, mapped.code, false, problem, mapped.domain, mapped.domainCode});
    if (uri != tab_.url.get()) tab_.url.set(uri);
    syncTitle();
    updateHistory();
    if (tab_.changed) tab_.changed();
}

// The https try of an http address failed: the HTTPS-Only page stands for it, and nothing went over http.
bool WebTab::endsHTTPSTry(const std::string& failedURI) {
    if (schemeOf(failedURI) != "https") return false;
    std::string http;
    // The tab's own try is matched by being there, not by address, so a failure after a redirect
    // to another https address still leads back to the http address first asked for. A page's try
    // must match the failed address exactly.
    if (httpsTry_) {
        http = std::exchange(httpsTry_, std::nullopt)->http;
    } else if (auto tried = pageHTTPSTries_.find(failedURI); tried != pageHTTPSTries_.end()) {
        http = tried->second;
    } else {
        return false;
    }
    // http is a copy, so clearing the map that tried points into does not affect it.
    pageHTTPSTries_.clear();
    tab_.verifiedOrigin.set(std::nullopt);
    tab_.pageFailure.set(PageFailure{http, "No secure connection to " + failedURI + ".", failure_code::httpsUnavailable,
                                     false, std::nullopt});
    if (http != tab_.url.get()) tab_.url.set(http);
    syncTitle();
    updateHistory();
    if (tab_.changed) tab_.changed();
    return true;
}

std::string WebTab::filterListNames() const {
    if (!context_.contentFilters) return "";
    auto& filters = *context_.contentFilters;
    std::string joined;
    // Names are preferred and identifiers stand in when no listNames is set; two lists give "A,
    // B".
    for (const auto& name : filters.listNames ? filters.listNames() : filters.identifiers()) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

void WebTab::allowContentOnSite() {
    auto failure = tab_.pageFailure.get();
    if (!failure || failure->code != failure_code::blockedByContentFilter) return;
    auto origin = SiteOrigin::fromURL(failure->url);
    if (!origin || !tab_.permissions) return;
    // Stored before the retry, so the new load can find the permission.
    tab_.permissions->set(PermissionDecision::allow, {PermissionKind::adsAndTrackers}, *origin);
    tab_.retry();
}

void WebTab::continueOverHTTP() {
    auto failure = tab_.pageFailure.get();
    if (!failure || failure->code != failure_code::httpsUnavailable) return;
    // Must come before the load, which asks httpsOnly about the same address again.
    if (context_.httpsOnly) context_.httpsOnly->allowHTTP(failure->url);
    tab_.load(failure->url, std::nullopt);
}

void WebTab::processEnded() {
    processGroups().answered(view_);
    // The request was meant for the process that ended; left held, it could still start later over
    // the state set here.
    heldLoad_.reset();
    navigationPending_ = false;
    hasCompletedDocument_ = false;
    visits_.cancel();
    // A count of 14 since the quiet reload is recent and 15 is not. The time is cleared after this
    // check, so each quiet reload is weighed against one ending.
    bool recentQuietReload = quietReloadStarted_ && (now() - *quietReloadStarted_).count() < 15;
    quietReloadStarted_.reset();
    // A tab out of sight is only marked to reload when shown. The selected tab, one with an agent
    // owner, a source view, one without an address or one that just reloaded quietly gets the
    // failure page.
    if (!isSelected() && !recentQuietReload && !tab_.agentOwner && !tab_.url.get().empty() && !tab_.isSourceView) {
        tab_.reloadsWhenShown = true;
        tab_.requestedURL.set(std::nullopt);
        tab_.loading.set(false);
        updateHistory();
        return;
    }
    tab_.reloadsWhenShown = false;
    tab_.pageFailure.set(PageFailure{tab_.url.get(), "The page stopped responding.", 0, true, std::nullopt});
    syncTitle();
    updateHistory();
}

}  // namespace vesk::web

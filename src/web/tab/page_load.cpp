/*
 * Takes a tab's loads from the request to their outcome. load, loadFile and the reload methods
 * choose the content filters and then hand the address to the engine. Its events come back through
 * started, redirected, committed and finished, or through a failure method or processEnded, and
 * change the tab's fields. navigationPending_ marks the span from started to the end of a
 * navigation, and loadAsked_ the wait for a document. An uncommitted failure is offered to
 * endsHTTPSTry before an error page of its own is made.
 */
#include "web/tab/page_load.h"

#include <utility>

#include "core/browser/failure_codes.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "web/tab/load_errors.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using namespace tab_addresses;

void PageLoad::load(const std::string& url) {
    std::string scheme = schemeOf(url);
    BrowserTab& tab = page_.tab();
    // These addresses never reach the engine from here. The transition and requested address kept
    // for the load are dropped, so neither is left over for a later one.
    if (scheme == "javascript" || scheme == "data") {
        tab.pendingTransition.reset();
        tab.requestedURL.set(std::nullopt);
        return page_.offerExternalApp(url);
    }
    https_.publishRule();
    // begin may return another address than the one asked for, so the filters, the shown address
    // and the request all use target from here on.
    std::string target = https_.begin(url);
    beginLoad(target);
    browserLoad_ = true;
    // The request may be made later, so the closure keeps its own copy of target.
    page_.askAfterFirstAnswer([view = page_.view(), target] {
        WebKitURIRequest* request = webkit_uri_request_new(target.c_str());
        webkit_web_view_load_request(view, request);
        g_object_unref(request);
    });
    page_.updateHistory();
}

// Takes the engine's address, not the tab's, and goes through load, so the https rule and the
// filters are applied afresh.
bool PageLoad::loadWaitingAgain() {
    WebKitWebView* view = page_.view();
    std::string uri = viewURI(view);
    if (!webkit_web_view_is_loading(view) || uri.empty()) return false;
    load(uri);
    return true;
}

// A file needs no https try and is not held back: it goes straight to the engine, and browserLoad_
// stays as it was.
void PageLoad::loadFile(const std::string& file) {
    beginLoad(file);
    webkit_web_view_load_uri(page_.view(), file.c_str());
    page_.updateHistory();
}

void PageLoad::prepareFilters(const std::string& url) {
    if (!filters_) return;
    // A private window's own permissions: allowed on its blocked page, and gone with the window.
    BrowserTab& tab = page_.tab();
    // The permission is looked up just for a private tab that has permissions. In other tabs
    // origin stays empty and willLoad is told false.
    auto origin = tab.isPrivate && tab.permissions ? SiteOrigin::fromURL(url) : std::nullopt;
    bool allowedHere =
        origin && tab.permissions->decision(PermissionKind::adsAndTrackers, *origin) == PermissionDecision::allow;
    filters_->willLoad(page_.contentManager(), url, allowedHere);
}

void PageLoad::beginLoad(const std::string& url) {
    page_.loadBegins();
    loadAsked_ = std::chrono::steady_clock::now();
    // Before the engine asks for the document: its element hiding is chosen with that request.
    prepareFilters(url);
    BrowserTab& tab = page_.tab();
    // Kept just while the view has no address and no failure shows, for a quiet failure to return
    // to. It has to be read before the failure is cleared and the new address shown below.
    if (viewURI(page_.view()).empty() && !tab.pageFailure.get()) addressBeforeLoad_ = tab.url.get();
    tab.pageFailure.set(std::nullopt);
    if (!url.empty()) tab.showAddress(url);
}

void PageLoad::stopLoading() {
    page_.dropHeldLoad();
    webkit_web_view_stop_loading(page_.view());
}

void PageLoad::reloadQuietly() {
    // processEnded reads this time to tell a process that ends again soon after a quiet reload.
    quietReloadStarted_ = now();
    page_.loadBegins();
    loadAsked_ = std::chrono::steady_clock::now();
    BrowserTab& tab = page_.tab();
    WebKitWebView* view = page_.view();
    tab.requestedURL.set(tab.url.get());
    prepareFilters(tab.url.get());
    // A view that has loaded nothing has nothing to reload, so the tab's address is loaded into it
    // instead, for http and https.
    if (!viewURI(view).empty()) {
        webkit_web_view_reload(view);
    } else if (auto scheme = schemeOf(tab.url.get()); scheme == "http" || scheme == "https") {
        page_.askAfterFirstAnswer([view, url = tab.url.get()] { webkit_web_view_load_uri(view, url.c_str()); });
    }
}

void PageLoad::reload() {
    BrowserTab& tab = page_.tab();
    WebKitWebView* view = page_.view();
    // Tested before the general failure below, whose retry would otherwise take this case too.
    if (auto failure = tab.pageFailure.get(); failure && failure->code == failure_code::formNotResent) {
        // The form's page is the engine's current item: going to it asks before sending the form.
        WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
        if (WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list)) {
            return webkit_web_view_go_to_back_forward_list_item(view, current);
        }
        return tab.load(failure->url, std::nullopt);
    }
    if (tab.pageFailure.get()) return tab.retry();
    prepareFilters(viewURI(view));
    // The engine reloads what it holds; an empty view falls back to the tab's address, and with
    // neither nothing happens.
    if (!viewURI(view).empty()) return webkit_web_view_reload(view);
    if (!tab.url.get().empty()) tab.load(tab.url.get(), std::nullopt);
}

void PageLoad::reloadIgnoringCache() {
    BrowserTab& tab = page_.tab();
    WebKitWebView* view = page_.view();
    // A failure page or an empty view has no engine document to fetch past the cache, so both take
    // the plain reload.
    if (tab.pageFailure.get()) return reload();
    prepareFilters(viewURI(view));
    if (!viewURI(view).empty()) return webkit_web_view_reload_bypass_cache(view);
    reload();
}

void PageLoad::goBack() {
    BrowserTab& tab = page_.tab();
    WebKitWebView* view = page_.view();
    auto failure = tab.pageFailure.get();
    std::string shown = viewURI(view);
    // Say the view still holds page A while the failure is for page B: dropping the failure
    // uncovers A, with no engine load. If the failure is for A itself, or the view is empty, the
    // history is used.
    if (failure && !shown.empty() && shown != failure->url) {
        tab.pageFailure.set(std::nullopt);
        tab.requestedURL.set(std::nullopt);
        tab.showAddress(shown);
        page_.syncTitle();
        page_.updateHistory();
        return;
    }
    webkit_web_view_go_back(view);
}

void PageLoad::started() {
    BrowserTab& tab = page_.tab();
    std::string uri = viewURI(page_.view());
    prepareFilters(uri);
    navigationPending_ = true;
    hasCompletedDocument_ = false;
    // Lets a late answer be matched to its navigation: PageReader drops an article read under an
    // earlier number.
    ++navigationSerial_;
    visits_.cancel();
    if (tab.pageFailure.get()) tab.pageFailure.set(std::nullopt);
    if (!uri.empty()) tab.requestedURL.set(uri);
}

// The new address may belong to a site with another permission, so the filters are chosen again.
void PageLoad::redirected() { prepareFilters(viewURI(page_.view())); }

void PageLoad::committed(const std::string& uri, bool readerDocument) {
    loadAsked_.reset();
    BrowserTab& tab = page_.tab();
    // The reader's document came from the page, not over a connection: the page's stand.
    if (!readerDocument) {
        auto host = hostOf(uri);
        // Set before verifiedOrigin, because verifiedConnection reads it: an accepted host gives
        // true here and therefore no verified origin below.
        tab.passedCertificateWarning.set(schemeOf(uri) == "https" && host && tab.siteTrust->hasAccepted(*host));
        tab.verifiedOrigin.set(verifiedConnection(uri) ? SiteOrigin::fromURL(uri) : std::nullopt);
    }
    tab.isSensitivePage.set(SensitivePageDetector::shared().isSensitive(uri));
    tab.requestedURL.set(std::nullopt);
    addressBeforeLoad_.reset();
}

bool PageLoad::finished() {
    // A failure has already cleared navigationPending_, so a finish event after it is not counted
    // as a document.
    if (!navigationPending_) return false;
    navigationPending_ = false;
    hasCompletedDocument_ = true;
    ++documentSerial_;
    page_.tab().requestedURL.set(std::nullopt);
    return true;
}

bool PageLoad::verifiedConnection(const std::string& uri) const {
    // The view keeps ownership of the certificate it returns, so it is not released here.
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = G_TLS_CERTIFICATE_NO_FLAGS;
    return schemeOf(uri) == "https" && !page_.tab().passedCertificateWarning.get() &&
           webkit_web_view_get_tls_info(page_.view(), &certificate, &errors) && certificate &&
           errors == G_TLS_CERTIFICATE_NO_FLAGS;
}

void PageLoad::failed(const std::string& uri, const GError* error, bool committed) {
    BrowserTab& tab = page_.tab();
    navigationPending_ = false;
    loadAsked_.reset();
    visits_.cancel();
    LoadError mapped = loadError(error);
    // The engine's address comes first, then the requested one, then the tab's. It must be worked
    // out before requestedURL is cleared below.
    std::string address = !uri.empty() ? uri : tab.requestedURL.get().value_or(tab.url.get());
    tab.requestedURL.set(std::nullopt);
    // Once a document has committed, or when the failure is quiet, the https try is not ended
    // here.
    if (!committed && !mapped.isQuiet() && endsHTTPSTry(address)) return;
    // A quiet failure makes no error page: the tab returns to the address the view still shows. In
    // a new tab whose view and earlier address are both empty, the address becomes empty again and
    // the title "New tab".
    if (mapped.isQuiet()) {
        std::string shown = viewURI(page_.view());
        if (shown.empty()) shown = addressBeforeLoad_.value_or(tab.url.get());
        addressBeforeLoad_.reset();
        if (shown != tab.url.get()) {
            tab.url.set(shown);
            if (tab.changed) tab.changed();
        }
        if (shown.empty() && tab.title.get() != "New tab") {
            tab.title.set("New tab");
            if (tab.changed) tab.changed();
        }
        page_.syncTitle();
        page_.updateHistory();
        return;
    }
    // Part of the page is already showing, so it stays, with a notice that offers a reload.
    if (committed) {
        page_.postNotice("This page did not finish loading. " + mapped.message, TabNotice::Reload{});
        page_.syncAddress(false);
        page_.syncTitle();
        page_.updateHistory();
        return;
    }
    tab.verifiedOrigin.set(std::nullopt);
    PageFailure failure{address, mapped.message, mapped.code, false, std::nullopt, mapped.domain, mapped.domainCode};
    if (mapped.code == failure_code::blockedByContentFilter) failure.filterLists = filterListNames();
    tab.pageFailure.set(std::move(failure));
    if (address != tab.url.get()) tab.url.set(address);
    page_.syncTitle();
    page_.updateHistory();
    if (tab.changed) tab.changed();
}

void PageLoad::failedWithCertificate(const std::string& uri, GTlsCertificate* certificate,
                                     GTlsCertificateFlags errors) {
    BrowserTab& tab = page_.tab();
    navigationPending_ = false;
    visits_.cancel();
    tab.requestedURL.set(std::nullopt);
    // Comes before the certificate page: a bad certificate met during an https try gives the
    // HTTPS-Only page instead.
    if (endsHTTPSTry(uri)) return;
    LoadError mapped = tlsLoadError(errors);
    std::optional<CertificateProblem> problem;
    if (auto host = hostOf(uri)) {
        problem = CertificateProblem::make(*host, certificate, errors, tab.siteTrust->isStrict(*host));
        if (problem) {
            problem->issues = CertificateProblem::issuesOf(errors, CertificateProblem::isSelfIssued(certificate),
                                                           problem->notBefore, problem->notAfter, now());
            // With no issue to name and just the general error code, the failure carries no
            // certificate details.
            if (problem->issues.empty() && mapped.code == failure_code::secureConnectionFailed) problem.reset();
        }
    }
    tab.verifiedOrigin.set(std::nullopt);
    tab.pageFailure.set(
        PageFailure{uri, mapped.message, mapped.code, false, problem, mapped.domain, mapped.domainCode});
    if (uri != tab.url.get()) tab.url.set(uri);
    page_.syncTitle();
    page_.updateHistory();
    if (tab.changed) tab.changed();
}

// The https try of an http address failed: the HTTPS-Only page stands for it, and nothing went over http.
bool PageLoad::endsHTTPSTry(const std::string& failedURI) {
    auto failedHTTP = https_.failed(failedURI);
    if (!failedHTTP) return false;
    const std::string& http = *failedHTTP;
    BrowserTab& tab = page_.tab();
    tab.verifiedOrigin.set(std::nullopt);
    // The failure holds the http address, not the https one tried, because continueOverHTTP takes
    // its address from here.
    tab.pageFailure.set(PageFailure{http, "No secure connection to " + failedURI + ".", failure_code::httpsUnavailable,
                                    false, std::nullopt});
    if (http != tab.url.get()) tab.url.set(http);
    page_.syncTitle();
    page_.updateHistory();
    if (tab.changed) tab.changed();
    return true;
}

std::string PageLoad::filterListNames() const {
    if (!filters_) return "";
    auto& filters = *filters_;
    std::string joined;
    // listNames may be unset; the identifiers then stand in. Two lists "A" and "B" give "A, B".
    for (const auto& name : filters.listNames ? filters.listNames() : filters.identifiers()) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

void PageLoad::allowContentOnSite() {
    BrowserTab& tab = page_.tab();
    auto failure = tab.pageFailure.get();
    if (!failure || failure->code != failure_code::blockedByContentFilter) return;
    auto origin = SiteOrigin::fromURL(failure->url);
    if (!origin || !tab.permissions) return;
    // Stored before the retry, so that the new load already finds the site allowed.
    tab.permissions->set(PermissionDecision::allow, {PermissionKind::adsAndTrackers}, *origin);
    tab.retry();
}

void PageLoad::continueOverHTTP() {
    BrowserTab& tab = page_.tab();
    auto failure = tab.pageFailure.get();
    if (!failure || failure->code != failure_code::httpsUnavailable) return;
    // The host is allowed first, so that the load after it may stay on http.
    https_.allowHTTP(failure->url);
    tab.load(failure->url, std::nullopt);
}

void PageLoad::processEnded() {
    BrowserTab& tab = page_.tab();
    navigationPending_ = false;
    hasCompletedDocument_ = false;
    visits_.cancel();
    // A difference of 10 is recent, 15 is not. A page that ends its process again right after a
    // quiet reload gets the failure page, not another reload.
    bool recentQuietReload = quietReloadStarted_ && (now() - *quietReloadStarted_).count() < 15;
    quietReloadStarted_.reset();
    // A background tab is just marked to load again when shown. A selected tab, one with an agent
    // owner, a source view or a tab with no address goes on to the failure page.
    if (!tab.selection.isSelected.get() && !recentQuietReload && !tab.agentOwner && !tab.url.get().empty() &&
        !tab.isSourceView) {
        tab.reloadsWhenShown = true;
        tab.requestedURL.set(std::nullopt);
        tab.loading.set(false);
        page_.updateHistory();
        return;
    }
    tab.reloadsWhenShown = false;
    tab.pageFailure.set(PageFailure{tab.url.get(), "The page stopped responding.", 0, true, std::nullopt});
    page_.syncTitle();
    page_.updateHistory();
}

}  // namespace vesk::web

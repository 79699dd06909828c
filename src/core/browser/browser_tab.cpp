#include "core/browser/browser_tab.h"

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/browser/failure_codes.h"
#include "core/pagezoom/site_zoom.h"
#include "core/release/incoming_item.h"
#include "core/search/typed_address.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

#include <algorithm>
#include <utility>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>

namespace vesk {
namespace {

std::optional<std::string> folderOf(const std::string& file) {
    auto slash = file.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return file.substr(0, slash + 1);
}

std::string withoutQueryAndFragment(std::string url) {
    return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

namespace {

// What the password flow sees of its tab.
class BrowserPasswordTab : public PasswordTab {
public:
    explicit BrowserPasswordTab(BrowserTab& tab) : tab_(tab) {}
    bool isPrivate() const override { return tab_.isPrivate; }
    bool isDrivenByAgent() const override { return tab_.agentOwner.has_value(); }
    bool hasPage() const override { return tab_.webView != nullptr; }
    void postNotice(const std::string& message) override { tab_.post(TabNotice::make(message, std::nullopt)); }
    void fill(const PasswordFill& fill, std::shared_ptr<PasswordFrame> frame, std::function<void(bool)> done) override {
        if (!tab_.fillPassword || !tab_.webView) return done(false);
        tab_.fillPassword(fill, std::move(frame), std::move(done));
    }
    void focusPage() override {
        if (tab_.focusPage) tab_.focusPage();
    }

private:
    BrowserTab& tab_;
};

}  // namespace

TabPasswords& BrowserTab::passwords() {
    if (!passwords_) {
        passwordHost_ = std::make_unique<BrowserPasswordTab>(*this);
        passwords_ = std::make_unique<TabPasswords>(*passwordHost_, PasswordManager::shared(), AddressBook::shared());
    }
    return *passwords_;
}

void BrowserTab::passwordsCommitted(const std::optional<std::string>& address) { passwords().mainFrameCommitted(address); }

TabNotice TabNotice::make(std::string message, std::optional<Action> action) {
    return TabNotice{newUUID(), std::move(message), std::move(action)};
}

std::optional<std::string> TabNotice::actionTitle() const {
    if (!action) return std::nullopt;
    if (std::holds_alternative<Reload>(*action)) return "Reload";
    if (auto* external = std::get_if<OpenExternally>(&*action)) return "Open in " + external->appName;
    if (auto* run = std::get_if<RunApp>(&*action)) return "Open in " + run->appName;
    return "Open in " + std::get<OpenInApp>(*action).appName;
}

void runOutsideBrowser(const std::vector<std::string>& command) {
    if (command.empty()) return;
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
        g_warning("Could not start %s: %s", command.front().c_str(), error->message);
        g_error_free(error);
    }
}

void openOutsideBrowser(const std::string& url, const std::optional<std::string>& app) {
    GError* error = nullptr;
    if (!app) {
        g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    } else if (GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(app->c_str())) {
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        g_app_info_launch_uris(G_APP_INFO(info), &uris, nullptr, &error);
        g_object_unref(info);
    } else {
        g_warning("No application at %s", app->c_str());
    }
    if (error) {
        g_warning("Could not open an address outside Vesk: %s", error->message);
        g_error_free(error);
    }
}

BrowserTab::BrowserTab(const SavedTab& saved)
    : url(saved.url),
      title(saved.title),
      pinned(saved.pinned),
      openerID(saved.openerID),
      createdAt(saved.createdAt.value_or(now())),
      lastActivatedAt(saved.lastActivatedAt.value_or(now())),
      urlChangedAt(saved.urlChangedAt.value_or(now())),
      hibernatedState(saved.sessionState),
      id_(saved.id),
      observedURL_(url.get()) {
    url.observe([this] { addressChanged(); });
}

BrowserTab::BrowserTab(const BackgroundAgentTab& agentTab)
    : url(agentTab.url),
      title(agentTab.title),
      createdAt(now()),
      lastActivatedAt(now()),
      urlChangedAt(now()),
      agentOwner(agentTab.owner),
      webView(agentTab.view),
      id_(agentTab.id),
      observedURL_(url.get()) {
    url.observe([this] { addressChanged(); });
    followAgentTab(agentTab);
}

BrowserTab::~BrowserTab() { webView.reset(); }

bool BrowserTab::isEmptyStartTab() const {
    return url.get().empty() && !pinned.get() && !agentOwner && !failed && !pageFailure.get() && !requestedURL.get() &&
           !loading.get();
}

SavedTab BrowserTab::saved() const {
    return SavedTab{id_,       url.get(),       title.get(),  pinned.get(), openerID,
                    createdAt, lastActivatedAt, urlChangedAt, pageState()};
}

std::optional<std::string> BrowserTab::pageState() const {
    // A page made ahead of its waiting load has nothing of its own to keep yet.
    if (!webView || waitingLoad_) return hibernatedState;
    return pageFailure.get() ? std::nullopt : webView->interactionState();
}

PageView* BrowserTab::materialize(bool loadSavedPage) {
    if (waitingLoad_) {
        startWaitingLoad();
        return webView.get();
    }
    if (webView || !makePageView) {
        // A page made ahead of its load has a history of its own once the load starts.
        if (webView) hibernatedState.reset();
        return webView.get();
    }
    makePage();
    auto kept = std::move(hibernatedState);
    hibernatedState.reset();
    if (!webView || !loadSavedPage) return webView.get();
    std::string scheme = url.get().substr(0, url.get().find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "http" || scheme == "https") {
        requestedURL.set(url.get());
        pendingTransition = VisitTransition::restored;
        if (kept) {
            webView->restore(*kept);
        } else {
            webView->load(url.get(), VisitTransition::restored);
        }
    } else if (IncomingItem::isLocalPage(url.get())) {
        loadLocalFile(url.get());
    }
    return webView.get();
}

void BrowserTab::showAddress(const std::string& address) {
    if (address.empty() || address == url.get() || isSourceView || pageFailure.get()) return;
    url.set(address);
    if (changed) changed();
}

void BrowserTab::addressChanged() {
    std::string before = std::exchange(observedURL_, url.get());
    if (before == observedURL_) return;
    urlChangedAt = now();
    if (Address::host(before) == Address::host(observedURL_)) return;
    favicon.set(cachedIcon ? cachedIcon(observedURL_) : nullptr);
    applySiteZoom();
}

void BrowserTab::setCachedIcons(std::function<SiteIconPointer(const std::string& url)> lookup) {
    cachedIcon = std::move(lookup);
    if (favicon.get()) return;
    favicon.set(cachedIcon && !url.get().empty() ? cachedIcon(url.get()) : nullptr);
}

void BrowserTab::followAgentTab(const BackgroundAgentTab& agentTab) {
    if (!agentOwner) return;
    BackgroundAgentTab mirrored = agentTab;
    mirrored.view.reset();
    this->agentTab.set(std::move(mirrored));
    title.set(agentTab.title);
    if (!agentTab.failure) pageFailure.set(std::nullopt);
    url.set(agentTab.url);
    agentTaskEnded.set(agentTab.ended);
    if (agentTab.failure) pageFailure.set(PageFailure{agentTab.url, *agentTab.failure, 0, false, std::nullopt});
    bool finished = loading.get() && !agentTab.loading;
    loading.set(agentTab.loading);
    if (finished) favicon.set(cachedIcon ? cachedIcon(url.get()) : nullptr);
}

void BrowserTab::setZoom(double factor) {
    if (!webView) return;
    double clamped = page_zoom::clamped(factor);
    webView->setZoom(clamped);
    zoom.set(clamped);
    if (siteZoom) siteZoom->remember(url.get(), clamped);
}

void BrowserTab::resetZoom() {
    if (!webView) return;
    if (siteZoom) siteZoom->forget(url.get());
    applySiteZoom();
}

double BrowserTab::defaultZoom() const { return siteZoom ? siteZoom->defaultLevel() : 1.0; }

void BrowserTab::applySiteZoom() {
    if (!webView || agentOwner) return;
    double level = siteZoom ? siteZoom->levelFor(url.get()) : 1.0;
    webView->setZoom(level);
    zoom.set(level);
}

void BrowserTab::setAddressFact(AddressChipFact fact) {
    addressFacts.update([&fact](std::vector<AddressChipFact>& facts) {
        std::erase_if(facts, [&fact](const AddressChipFact& other) { return other.kind == fact.kind; });
        facts.push_back(std::move(fact));
        std::stable_sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
    });
}

void BrowserTab::removeAddressFact(AddressChipFact::Kind kind) {
    const auto& facts = addressFacts.get();
    if (std::none_of(facts.begin(), facts.end(), [kind](const AddressChipFact& fact) { return fact.kind == kind; })) return;
    addressFacts.update([kind](std::vector<AddressChipFact>& all) {
        std::erase_if(all, [kind](const AddressChipFact& fact) { return fact.kind == kind; });
    });
}

void BrowserTab::stepZoom(int direction) {
    if (auto next = page_zoom::step(zoom.get(), direction)) setZoom(*next);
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
        post(TabNotice::make("Enter a web address, or words to search for."));
        return;
    }
    if (agentOwner) return navigateAgentTab(*target);
    load(*target, VisitTransition::typed);
}

void BrowserTab::navigateAgentTab(const std::string& target) {
    if (!webView) return;
    if (auto refusal = webView->beginNavigation(target)) post(TabNotice::make(*refusal));
}

void BrowserTab::loadLater(const std::string& target, VisitTransition transition) {
    if (agentOwner || !makePageView) return load(target, transition);
    waitingLoad_ = WaitingLoad{target, transition};
    isSourceView = false;
    isDiscarded.set(false);
    clearNotice();
    if (title.get() == "New tab") {
        if (auto shownHost = Address::host(target)) title.set(*shownHost);
    }
    url.set(target);
}

void BrowserTab::loadFileLater(const std::string& address) {
    if (agentOwner) return;
    auto file = Address::standardizedFile(address);
    if (!makePageView || !file) return loadLocalFile(address);
    waitingLoad_ = WaitingLoad{*file, std::nullopt};
    isSourceView = false;
    isDiscarded.set(false);
    clearNotice();
    if (title.get() == "New tab") title.set(Address::lastPathComponent(*file));
    url.set(*file);
}

void BrowserTab::makePage() {
    webView = makePageView(*this);
    isDiscarded.set(false);
    applySiteZoom();
    if (webView && audioMuted.get()) webView->setMuted(true);  // a muted tab wakes muted
}

void BrowserTab::prepareWaitingLoad() {
    if (waitingLoad_ && !webView && makePageView) makePage();
}

void BrowserTab::startWaitingLoad() {
    auto waiting = std::exchange(waitingLoad_, std::nullopt);
    if (!waiting) return;
    if (waiting->transition) {
        load(waiting->target, *waiting->transition);
    } else {
        loadLocalFile(waiting->target);
    }
}

void BrowserTab::load(const std::string& target, std::optional<VisitTransition> transition) {
    waitingLoad_.reset();
    if (agentOwner) return navigateAgentTab(target);
    isSourceView = false;
    pendingTransition = transition;
    isDiscarded.set(false);
    PageView* view = materialize();
    clearNotice();
    requestedURL.set(target.empty() ? std::nullopt : std::optional<std::string>(target));
    if (title.get() == "New tab") {
        if (auto shownHost = Address::host(target)) title.set(*shownHost);
    }
    if (view) view->load(target, transition);
}

void BrowserTab::loadLocalFile(const std::string& address) {
    waitingLoad_.reset();
    if (agentOwner) return;
    auto file = Address::standardizedFile(address);
    auto folder = file ? folderOf(withoutQueryAndFragment(*file)) : std::nullopt;
    if (!folder) return;
    localFileAccess = folder;
    localFileRequest = file;
    pendingTransition.reset();
    isSourceView = false;
    isDiscarded.set(false);
    PageView* view = materialize();
    clearNotice();
    requestedURL.set(file);
    if (title.get() == "New tab") title.set(Address::lastPathComponent(*file));
    if (view) view->loadFile(*file, *folder);
}

bool BrowserTab::mayShowLocalFile(const std::string& address) const {
    if (!localFileAccess) return false;
    auto file = Address::standardizedFile(address);
    return file && withoutQueryAndFragment(*file).starts_with(*localFileAccess);
}

void BrowserTab::inheritLocalFileAccess(const BrowserTab& opener, const std::optional<std::string>& address) {
    if (!address || !opener.mayShowLocalFile(*address)) return;
    localFileAccess = opener.localFileAccess;
    localFileRequest = Address::standardizedFile(*address);
}

void BrowserTab::reload() {
    if (PageView* view = materialize()) view->reload();
}

void BrowserTab::retry() {
    // The engine still holds the form's page; reloading it asks before sending the form again.
    if (auto failure = pageFailure.get(); failure && failure->code == failure_code::formNotResent && webView) {
        return webView->reload();
    }
    std::string target = pageFailure.get() ? pageFailure.get()->url : requestedURL.get().value_or(url.get());
    if (target.empty()) return;
    if (agentOwner) return navigateAgentTab(target);
    if (Address::standardizedFile(target)) return loadLocalFile(target);
    load(target, std::nullopt);
}

void BrowserTab::reloadIgnoringCache() {
    if (PageView* view = materialize()) view->reloadIgnoringCache();
}

void BrowserTab::goBack() {
    if (webView) webView->goBack();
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

void BrowserTab::post(TabNotice posted) {
    std::string id = posted.id;
    auto lifetime = posted.action ? actionNoticeLifetime : noticeLifetime;
    notice.set(std::move(posted));
    noticeTask_.once(lifetime, [this, id] {
        if (notice.get() && notice.get()->id == id) notice.set(std::nullopt);
    });
}

void BrowserTab::clearNotice() {
    noticeTask_.cancel();
    if (notice.get()) notice.set(std::nullopt);
}

void BrowserTab::performNoticeAction() {
    auto shown = notice.get();
    if (!shown || !shown->action) return;
    clearNotice();
    if (std::holds_alternative<TabNotice::Reload>(*shown->action)) return reload();
    if (auto* external = std::get_if<TabNotice::OpenExternally>(&*shown->action)) {
        if (openOutside) openOutside(external->url, std::nullopt);
        return;
    }
    if (auto* run = std::get_if<TabNotice::RunApp>(&*shown->action)) {
        if (runOutside) runOutside(run->command);
        return;
    }
    const auto& inApp = std::get<TabNotice::OpenInApp>(*shown->action);
    if (openOutside) openOutside(inApp.url, inApp.app);
}

void BrowserTab::hibernate() {
    if (agentOwner || isSourceView || !webView) return;
    if (passwords_) passwords_->hideAutofill();
    webView->endSignIns();
    reloadsWhenShown = false;
    hibernatedState = pageState();
    webView->stopLoading();
    webView->endProcessWithPage();
    webView.reset();
    requestedURL.set(std::nullopt);
    loading.set(false);
    progress.set(0);
    zoom.set(1.0);
    isDiscarded.set(true);
    canGoBack.set(false);
    canGoForward.set(false);
    reportChange();  // hosts holding the page's widget let it go
}

bool PagePrintLimit::allows(const std::vector<Date>& recent, std::optional<Date> lastEnded, Date now) {
    if (lastEnded && (now - *lastEnded).count() < 2) return false;
    auto inLastMinute = std::count_if(recent.begin(), recent.end(), [&](Date d) { return (now - d).count() < 60; });
    return inLastMinute < 3;
}

void BrowserTab::printFinished(Date at) {
    isPrinting = false;
    lastPrintEnded = at;
    if (std::exchange(closeAfterPrinting, false)) pageRequestedClose();
}

void BrowserTab::pageRequestedClose() {
    if (isPrinting) {
        closeAfterPrinting = true;
    } else if (closeRequested) {
        main_loop::post([close = closeRequested] { close(); });
    }
}

void BrowserTab::countMatches(const std::string& query, FindOptions options, std::function<void(int)> done) {
    if (!webView || url.get().empty() || query.empty()) return done(0);
    webView->countMatches(query, options, std::move(done));
}

void BrowserTab::findMatch(const std::string& query, FindOptions options, bool backwards,
                           std::function<void(bool)> done) {
    if (!webView || url.get().empty() || query.empty()) return done(false);
    webView->findMatch(query, options, backwards, std::move(done));
}

void BrowserTab::endFind() {
    if (webView) webView->endFind();
}

void BrowserTab::reportChange() {
    if (changed) changed();
}

}  // namespace vesk

namespace vesk {

void BrowserTab::consoleErrorLogged(const std::string& text) {
    std::string line(unicode::trimmed(text));
    if (line.empty()) return;
    line = std::string(graphemes::prefix(line, 400));
    auto list = consoleErrors.get();
    list.push_back(std::move(line));
    if (list.size() > kConsoleErrorLimit) list.erase(list.begin(), list.end() - kConsoleErrorLimit);
    consoleErrors.set(std::move(list));
}

}  // namespace vesk

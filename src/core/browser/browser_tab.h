#pragma once
// One tab of a window as the window model sees it. Its page lives behind `PageView`, which the
// web layer implements and tests replace with a fake.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/address_chip_fact.h"
#include "core/browser/agent_tab_feed.h"
#include "core/browser/page_view.h"
#include "core/browser/session_records.h"
#include "core/downloads/downloads_model.h"
#include "core/favicons/favicon_link.h"
#include "core/passwords/tab_passwords.h"
#include "core/privacy/permission_prompt_queue.h"
#include "core/records/page_visit.h"
#include "core/search/opensearch.h"
#include "core/site/site_origin.h"
#include "core/trust/site_trust.h"

namespace vesk {

class SiteZoom;

enum class LinkDisposition { currentTab, backgroundTab, foregroundTab };
enum class PageEvent { committed, finished, sameDocument, scrollEnded };

struct PagePoint {
    double x = 0;
    double y = 0;
};

// The one-line notice a tab shows in its card, with an optional button.
struct TabNotice {
    // Opens the address with the application the system uses for it.
    struct OpenExternally {
        std::string url;
        std::string appName;
        bool operator==(const OpenExternally&) const = default;
    };
    // Opens the address with the application whose desktop file is `app`.
    struct OpenInApp {
        std::string url;
        std::string app;
        std::string appName;
        bool operator==(const OpenInApp&) const = default;
    };
    struct Reload {
        bool operator==(const Reload&) const = default;
    };
    // Runs a program of the system, such as its settings on one page.
    struct RunApp {
        std::vector<std::string> command;
        std::string appName;
        bool operator==(const RunApp&) const = default;
    };
    using Action = std::variant<OpenExternally, OpenInApp, Reload, RunApp>;

    std::string id;
    std::string message;
    std::optional<Action> action;

    // A notice with a new id.
    static TabNotice make(std::string message, std::optional<Action> action = std::nullopt);
    // The button's title: "Reload", or "Open in " and the application's name; none without an action.
    std::optional<std::string> actionTitle() const;
    bool operator==(const TabNotice&) const = default;
};

// Opens an address outside the browser: with the application file `app`, else the system's choice.
void openOutsideBrowser(const std::string& url, const std::optional<std::string>& app);
// Starts a program with its arguments, searched on the path; a failure is logged.
void runOutsideBrowser(const std::vector<std::string>& command);

// What a tab shows in place of a page that failed to load or whose page process ended.
struct PageFailure {
    std::string url;
    std::string message;
    int code = 0;  // a `failure_code`
    bool crashed = false;
    std::optional<CertificateProblem> certificate;
    // The engine's own error: its GLib domain and code; empty when the engine reported none.
    std::string domain;
    int domainCode = 0;
    // For a page a content filter blocked: the lists in use, joined by ", ".
    std::string filterLists;
    bool operator==(const PageFailure&) const = default;
};

// At most three accepted page prints in any 60 s, none within 2 s of the last print's end.
struct PagePrintLimit {
    static bool allows(const std::vector<Date>& recent, std::optional<Date> lastEnded, Date now);
};

struct TabSelectionState {
    Published<bool> isSelected{false};
    Published<bool> hasUnread{false};
};

class BrowserTab {
public:
    // A tab from a saved record; absent dates become the current time. No page until shown.
    explicit BrowserTab(const SavedTab& saved);
    // A tab that mirrors an agent's background tab, sharing its id and page.
    explicit BrowserTab(const BackgroundAgentTab& agentTab);
    // Its page goes first, while what the page reports back into is still whole.
    ~BrowserTab();
    BrowserTab(const BrowserTab&) = delete;
    BrowserTab& operator=(const BrowserTab&) = delete;

    const std::string& id() const { return id_; }

    Published<std::string> url;
    Published<std::string> title;
    Published<bool> pinned{false};
    Published<bool> loading{false};
    std::optional<std::string> openerID;
    Date createdAt;
    Date lastActivatedAt;
    Date urlChangedAt;
    std::optional<Date> hiddenSince;
    std::optional<std::string> agentOwner;
    TabSelectionState selection;
    bool reloadsWhenShown = false;
    bool isSourceView = false;
    bool failed = false;
    // The tab sleeps: hibernate released its web view; making one again wakes it.
    Published<bool> isDiscarded{false};
    Published<std::optional<std::string>> requestedURL;
    std::optional<VisitTransition> pendingTransition;
    std::shared_ptr<PageView> webView;
    Published<std::optional<TabNotice>> notice;
    std::chrono::milliseconds noticeLifetime{6000};
    std::chrono::milliseconds actionNoticeLifetime{15000};
    // The folder whose files this tab may show, and the file it was last asked to show (file addresses).
    std::optional<std::string> localFileAccess;
    std::optional<std::string> localFileRequest;
    Published<double> progress{0};
    Published<bool> canGoBack{false};
    Published<bool> canGoForward{false};
    Published<std::optional<PageFailure>> pageFailure;
    Published<SiteIconPointer> favicon;
    Published<double> zoom{1.0};
    Published<bool> isPlayingAudio{false};
    Published<bool> audioMuted{false};
    Published<bool> isCapturingCamera{false};
    Published<bool> isCapturingMicrophone{false};
    Published<bool> isSensitivePage{false};
    Published<bool> passedCertificateWarning{false};
    // The origin of the shown document when it arrived over a TLS connection the engine verified.
    Published<std::optional<SiteOrigin>> verifiedOrigin;
    Published<bool> agentTaskEnded{false};
    // The page's recent console errors, newest last, at most 20.
    Published<std::vector<std::string>> consoleErrors;
    static constexpr std::size_t kConsoleErrorLimit = 20;
    // How far down the page was last scrolled (CSS pixels, local pages only), and the offset to put
    // back when the next load finishes.
    std::optional<double> lastScrollY;
    std::optional<double> scrollToRestore;
    // Reader view: the shown document reads as an article, and it is shown as one.
    Published<bool> isReadable{false};
    Published<bool> showsReader{false};
    // Pop-ups the shown document's scripts tried to open without a user action, blocked.
    Published<int> blockedPopups{0};
    // The window's site permissions; none leaves every site's pop-ups blocked.
    std::shared_ptr<PermissionStore> permissions;
    // Facts the chip beside the address tells, at most one per kind, ordered by kind.
    Published<std::vector<AddressChipFact>> addressFacts;
    // The agent's tab this tab mirrors (without its page), for agent tabs.
    Published<std::optional<BackgroundAgentTab>> agentTab;
    // The search engine the page links to, once it finished loading.
    Published<std::optional<SearchEngineOffer>> searchEngineOffer;
    // Back/forward list and position of the page while the tab has none (asleep, restored, reopened).
    std::optional<std::string> hibernatedState;
    // A print dialog runs for the tab; the page's accepted print requests; the end of the last print.
    bool isPrinting = false;
    std::vector<Date> pagePrintRequests;
    std::optional<Date> lastPrintEnded;
    // The page asked to close while printing: it closes when the print ends.
    bool closeAfterPrinting = false;
    std::optional<std::string> committedURL;
    std::shared_ptr<SiteTrust> siteTrust = SiteTrust::shared();
    // The window's icon store lookup; set it through `setCachedIcons`.
    std::function<SiteIconPointer(const std::string& url)> cachedIcon;
    // The default zoom and each site's own; none shows every page at actual size.
    std::shared_ptr<SiteZoom> siteZoom;

    // Installed by the window that holds the tab.
    PageViewMaker makePageView;
    std::function<void()> changed;
    std::function<void()> closeRequested;
    std::function<void(PageEvent)> pageEvents;
    std::function<void()> keepPassageRequested;
    // The page asked to print.
    std::function<void()> printRequested;
    // A captured page arrival, once per settled page.
    std::function<void(const PageVisit&)> didVisit;
    std::function<void(const PagePoint&)> sendElementToTask;
    // The function that opens an address in a new window, when the window has one.
    std::function<std::function<void(const std::string&)>()> newWindowOpener;
    bool isPrivate = false;
    // The window's answer to the page's camera, microphone and location requests; none denies.
    MediaCaptureHandler mediaCaptureHandler;
    // Asked once a site may have the location; none asks the system's location service.
    SystemLocationAccess systemLocationAccess;
    // Looked at before a site is asked about the location; none looks on the system bus.
    SystemLocationPresence systemLocationPresence;
    // When the tab last told that screen sharing is not offered.
    std::optional<Date> lastScreenCaptureNotice;
    // Where the tab's downloads go; none refuses them.
    std::shared_ptr<DownloadsModel> downloads;
    std::function<void(const std::string& url, LinkDisposition)> openLink;
    // The page asks for a new window; answers the tab that shows it.
    std::function<std::shared_ptr<BrowserTab>(const std::optional<std::string>& url)> openTab;
    // How a notice's button opens an address outside the browser, and runs a program.
    std::function<void(const std::string& url, const std::optional<std::string>& app)> openOutside = openOutsideBrowser;
    std::function<void(const std::vector<std::string>& command)> runOutside = runOutsideBrowser;

    // Blank start page: no address, not pinned, no agent, no failure, nothing requested, not loading.
    bool isEmptyStartTab() const;
    // Its start page's field holds text the user typed (shown, or kept while another tab shows):
    // a new tab is not this one.
    bool holdsStartText = false;
    SavedTab saved() const;

    // Typed text: an address is loaded, other text searched; text that resolves to nothing posts a notice.
    void navigate(const std::string& text);
    // `transition` says what caused the load; none when the caller names no cause.
    void load(const std::string& url, std::optional<VisitTransition> transition);
    // Shows a local file, letting the page read the files beside it.
    void loadLocalFile(const std::string& url);
    // A tab opened by `opener` for `url` may read the opener's folder when the address lies in it.
    void inheritLocalFileAccess(const BrowserTab& opener, const std::optional<std::string>& url);
    // Whether a file address lies in this tab's folder (sub-folders too).
    bool mayShowLocalFile(const std::string& url) const;
    void reload();
    // Loads again what failed, else what was asked for last, else the shown address.
    void retry();
    void reloadIgnoringCache();
    void goBack();
    void stopLoading();
    void reloadAfterCrash();
    void presentNextSignIn();
    void endSignIns();
    // Shows the notice in place of any other, for 6 s (15 s with a button) unless replaced or cleared.
    void post(TabNotice notice);
    void clearNotice();
    // Clears the notice and does what its button says.
    void performNoticeAction();
    // Releases the page of a tab of the user's own that has one.
    void hibernate();
    void countMatches(const std::string& query, FindOptions options, std::function<void(int)> done);
    void findMatch(const std::string& query, FindOptions options, bool backwards, std::function<void(bool)> done);
    void endFind();
    // Keeps the address for later: the tab shows its title and icon now (and any page it has), and
    // loads the address when `startWaitingLoad` runs or its page is asked for.
    void loadLater(const std::string& target, VisitTransition transition);
    void loadFileLater(const std::string& address);
    bool isWaitingToLoad() const { return waitingLoad_.has_value(); }
    // Makes the page of a tab waiting to load without loading it, so that the start is the load alone.
    void prepareWaitingLoad();
    void startWaitingLoad();
    // The page, made when missing; a new page shows the saved address (or kept state) when asked.
    PageView* materialize(bool loadSavedPage);
    // Whether showing the tab shows a web page: it has an address, a page or a failure.
    bool showsPage() const { return !url.get().empty() || webView || pageFailure.get(); }
    // A tab with an address whose page is not made (asleep, or restored and not yet shown).
    bool isHibernated() const { return !webView && !url.get().empty() && !agentOwner; }
    // Copies the page's address into `url` unless a failure or a source view is shown.
    void showAddress(const std::string& address);
    // Takes the window's icon lookup; a tab without an icon shows the cached one of its address.
    void setCachedIcons(std::function<SiteIconPointer(const std::string& url)> lookup);
    // An agent tab takes the title, address, failure, end and loading state of its agent's tab.
    void followAgentTab(const BackgroundAgentTab& agentTab);
    // Replaces the fact of the same kind.
    void setAddressFact(AddressChipFact fact);
    void removeAddressFact(AddressChipFact::Kind kind);
    // The user's zoom: kept for the page's site.
    void stepZoom(int direction);
    void setZoom(double factor);
    // The site's zoom forgotten: the page shows at the default zoom.
    void resetZoom();
    double defaultZoom() const;
    void toggleAudioMuted();
    // Whether the tab may not sleep now; false without a page.
    void needsToStayAwake(std::function<void(bool)> done);
    // A print ended: records when, and closes the tab when the page asked to close meanwhile.
    void printFinished(Date at);
    // The page asked to close: after the print running, else at once.
    void pageRequestedClose();

    // One console error of the page: trimmed, cut to 400 characters, the newest 20 kept.
    void consoleErrorLogged(const std::string& text);

    // The page's side reports a change of address, title or load state.
    void reportChange();

    // The tab's password flow, made on first use with the shared password manager.
    TabPasswords& passwords();
    // A main-frame navigation committed with the page's address (none without one).
    void passwordsCommitted(const std::optional<std::string>& url);
    // Installed by the page's side: fills a login field of a frame and answers whether it did.
    std::function<void(const PasswordFill&, std::shared_ptr<PasswordFrame>, std::function<void(bool)>)> fillPassword;
    // Installed by the page's side: gives the page the keyboard focus.
    std::function<void()> focusPage;

private:
    PageView* materialize() { return materialize(false); }
    // Every change of `url` stamps `urlChangedAt`; a change of host shows that host's cached icon.
    void addressChanged();
    // Shows the page at its site's zoom.
    void applySiteZoom();
    void makePage();
    // What the page's back/forward list keeps when it goes, else what was kept before.
    std::optional<std::string> pageState() const;
    // An agent's tab loads through the agent's page, which may refuse the address.
    void navigateAgentTab(const std::string& target);
    struct WaitingLoad {
        std::string target;
        std::optional<VisitTransition> transition;  // none for a local file
    };
    std::optional<WaitingLoad> waitingLoad_;
    std::string id_;
    std::string observedURL_;
    OwnedTimer noticeTask_;
    std::unique_ptr<PasswordTab> passwordHost_;
    std::unique_ptr<TabPasswords> passwords_;
};

using TabPointer = std::shared_ptr<BrowserTab>;

}  // namespace vesk

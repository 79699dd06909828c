#pragma once
// One tab of a window as the window model sees it. Its page lives behind `PageView`, which the
// web layer implements and tests replace with a fake.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/browser/session_records.h"
#include "core/favicons/favicon_link.h"
#include "core/trust/site_trust.h"

namespace vesk {

enum class VisitTransition { link, typed, form, backForward, reload, restored, agent };
enum class LinkDisposition { currentTab, backgroundTab, foregroundTab };
enum class PageEvent { committed, finished, sameDocument, scrollEnded };

struct PagePoint {
    double x = 0;
    double y = 0;
};

struct TabNotice {
    std::string id;
    std::string message;
};

// What a tab shows in place of a page that failed to load or whose page process ended.
struct PageFailure {
    std::string url;
    std::string message;
    int code = 0;
    bool crashed = false;
    std::optional<CertificateProblem> certificate;
    bool operator==(const PageFailure&) const = default;
};

// The web side of one tab.
class PageView {
public:
    virtual ~PageView() = default;
    virtual void load(const std::string& url, VisitTransition transition) = 0;
    virtual void stopLoading() = 0;
    virtual void reloadQuietly() = 0;
    // Case-insensitive occurrences in the visible text, at most 9999.
    virtual void countMatches(const std::string& query, std::function<void(int)> done) = 0;
    // Selects and reveals the next (or previous) occurrence, wrapping around.
    virtual void findMatch(const std::string& query, bool backwards, std::function<void(bool)> done) = 0;
    virtual void presentNextSignIn() = 0;
    // Refuses waiting sign-in requests and ends an open sign-in sheet.
    virtual void endSignIns() = 0;
    // The page's back/forward list and position, kept while the tab sleeps.
    virtual std::optional<std::string> interactionState() { return std::nullopt; }
    // Shows a kept interaction state without a new request.
    virtual void restore(const std::string& /*state*/) {}
    virtual void reload() {}
    virtual void goBack() {}
    virtual void setZoom(double /*factor*/) {}
    virtual void setMuted(bool /*muted*/) {}
    // Whether the page plays media, captures, or holds typed text; answers within 2 s.
    virtual void needsToStayAwake(std::function<void(bool)> done) { done(false); }
};

class BrowserTab;
using PageViewMaker = std::function<std::shared_ptr<PageView>(BrowserTab&)>;

// A tab of the background browser that an agent drives.
struct BackgroundAgentTab {
    std::string id;
    std::string owner;
    std::string url;
    std::string title;
    std::shared_ptr<PageView> view;
    bool operator==(const BackgroundAgentTab&) const = default;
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
    bool discarded = false;
    std::optional<std::string> requestedURL;
    std::optional<VisitTransition> pendingTransition;
    std::shared_ptr<PageView> webView;
    Published<std::vector<TabNotice>> notices;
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
    // Back/forward list and position of the page while the tab sleeps.
    std::optional<std::string> hibernatedState;
    std::optional<std::string> committedURL;
    std::shared_ptr<SiteTrust> siteTrust = SiteTrust::shared();
    // The window's icon store lookup; the tab shows the icon of its address at once.
    std::function<SiteIconPointer(const std::string& url)> cachedIcon;

    // Installed by the window that holds the tab.
    PageViewMaker makePageView;
    std::function<void()> changed;
    std::function<void()> closeRequested;
    std::function<void(PageEvent)> pageEvents;
    std::function<void()> keepPassageRequested;
    std::function<void(const PagePoint&)> sendElementToTask;
    // The function that opens an address in a new window, when the window has one.
    std::function<std::function<void(const std::string&)>()> newWindowOpener;
    bool isPrivate = false;
    std::function<void(const std::string& url, LinkDisposition)> openLink;
    // The page asks for a new window; answers the tab that shows it.
    std::function<std::shared_ptr<BrowserTab>(const std::optional<std::string>& url)> openTab;

    // Blank start page: no address, not pinned, no agent, no failure, nothing requested, not loading.
    bool isEmptyStartTab() const;
    SavedTab saved() const;

    // Typed text: an address is loaded, other text searched; text that resolves to nothing posts a notice.
    void navigate(const std::string& text);
    void load(const std::string& url, VisitTransition transition);
    void stopLoading();
    void reloadAfterCrash();
    void presentNextSignIn();
    void endSignIns();
    void post(TabNotice notice);
    // Releases the page of a tab of the user's own that has one.
    void hibernate();
    void countMatches(const std::string& query, std::function<void(int)> done);
    void findMatch(const std::string& query, bool backwards, std::function<void(bool)> done);
    // The page, made when missing; a new page shows the saved address (or kept state) when asked.
    PageView* materialize(bool loadSavedPage);
    // A tab with an address whose page is not made (asleep, or restored and not yet shown).
    bool isHibernated() const { return !webView && !url.get().empty() && !agentOwner; }
    // Copies the page's address into `url` when it changed; the icon follows a change of host.
    void showAddress(const std::string& address);
    void stepZoom(int direction);
    void setZoom(double factor);
    void toggleAudioMuted();
    // Whether the tab may not sleep now; false without a page.
    void needsToStayAwake(std::function<void(bool)> done);

    // The page's side reports a change of address, title or load state.
    void reportChange();

private:
    PageView* materialize() { return materialize(false); }
    std::string id_;
};

using TabPointer = std::shared_ptr<BrowserTab>;

// The agents' background tabs, as windows follow them.
class BackgroundBrowser {
public:
    virtual ~BackgroundBrowser() = default;
    Published<std::vector<BackgroundAgentTab>> tabs;
    // Stops the tab's page and removes every tab with the id; publishes the list even when none had it.
    virtual void close(const std::string& tabID);
};

}  // namespace vesk

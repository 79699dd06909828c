#pragma once
// The model of one browser window, the owner of its parts: the tab order with its groups, the
// selection, the splits, the closed tabs, the folded groups, the agents' tabs, the chrome,
// foreground time, bookmarks and find in page, each with its own state; the model wires them
// and opens, closes and moves tabs across them. Main thread only.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/agent_tabs.h"
#include "core/browser/background_loads.h"
#include "core/browser/browser_chrome.h"
#include "core/browser/browser_session.h"
#include "core/browser/browser_tab.h"
#include "core/browser/closed_tabs.h"
#include "core/browser/find_in_page.h"
#include "core/browser/folded_groups.h"
#include "core/browser/foreground_time.h"
#include "core/browser/tab_order.h"
#include "core/browser/tab_selection.h"
#include "core/browser/tab_splits.h"
#include "core/browser/window_bookmarks.h"
#include "core/privacy/permission_prompt_queue.h"
#include "core/privacy/permission_store.h"

namespace vesk {

class Preferences;

enum class BrowsingMode { normal, private_ };
enum class BrowserSurface { browse, projects, history };

class BrowserModel : public std::enable_shared_from_this<BrowserModel>,
                     public PermissionPromptWindow,
                     private TabOrder::Host,
                     private TabSelection::Host,
                     private TabSplits::Host,
                     private AgentTabs::Host,
                     private BrowserChrome::Host,
                     private ForegroundTime::Host,
                     private FindInPage::Host {
    // The parts come first: the state below names theirs.
    std::shared_ptr<BrowserSession> session_;
    Preferences* preferences_;
    TabOrder order_{*this};
    TabSelection selection_{order_, *this};
    TabSplits splits_{order_, selection_, *this};
    ClosedTabs closed_;
    FoldedGroups folded_;
    AgentTabs agents_{order_, selection_, *this};
    BrowserChrome chrome_{*preferences_, *this};
    ForegroundTime foreground_{*this};
    WindowBookmarks bookmarks_;
    FindInPage finder_{*this};

public:
    struct Options {
        std::optional<SessionFile> file;
        Preferences* preferences = nullptr;  // Preferences::shared() when none
        BrowsingMode mode = BrowsingMode::normal;
        std::shared_ptr<BrowserSession> session;
        std::optional<SavedWindow> restoring;
        std::shared_ptr<PermissionPromptQueue> permissionPrompts;
        PageViewMaker pageViews;
        // The window's site-icon store: the stored icon of an address, if any.
        std::function<SiteIconPointer(const std::string& url)> cachedIcons;
    };

    static std::shared_ptr<BrowserModel> make(Options options);
    // A private window over the shared session, with the chrome of the window it came from.
    static std::shared_ptr<BrowserModel> makePrivate(const std::shared_ptr<BrowserSession>& session, Preferences* preferences,
                                                     std::optional<TabLayout> tabLayout, bool wallVisible,
                                                     PageViewMaker pageViews = nullptr,
                                                     std::function<SiteIconPointer(const std::string& url)> cachedIcons = nullptr);
    ~BrowserModel();
    BrowserModel(const BrowserModel&) = delete;
    BrowserModel& operator=(const BrowserModel&) = delete;

    // State: the tab order's, the selection's, the closed tabs', the folded groups' and the splits'.
    Published<std::vector<TabPointer>>& tabs = order_.tabs;
    Published<std::optional<std::string>>& selected = selection_.selected;
    Published<std::vector<ManualTabGroup>>& manualGroups = order_.manualGroups;
    Published<std::int64_t> tabsRevision{0};
    Published<std::int64_t>& layoutRevision = order_.layoutRevision;
    TabSelectionMark& selectionMark = selection_.mark;
    std::function<std::any()>& selectionAnimation = selection_.animation;
    std::optional<std::string>& lastPersonalSelection = selection_.lastPersonal;
    Published<std::vector<ClosedTabSummary>>& recentlyClosed = closed_.summaries;
    Published<std::vector<FoldedTabGroup>>& foldedGroups = folded_.groups;
    // Pairs of tabs shown side by side; a tab is in one split at most.
    Published<std::vector<TabSplit>>& splits = splits_.splits;
    // The selected tab is one side of a split.
    Published<bool>& showsSplit = splits_.showsSplit;

    // The chrome's.
    Published<TabLayout>& tabLayout = chrome_.tabLayout;
    Published<bool>& sidebarVisible = chrome_.sidebarVisible;
    Published<std::optional<double>>& wallWidth = chrome_.wallWidth;
    Published<bool>& compact = chrome_.compact;
    std::weak_ptr<PlatformWindow>& window = chrome_.window;
    std::optional<SavedFrame>& lastFrame = chrome_.lastFrame;

    // The window's own.
    Published<bool> threadsPanelVisible{false};
    Published<BrowserSurface> surface{BrowserSurface::browse};
    Published<std::string> focusAddress;
    Published<std::string> focusStart;
    bool addressFocusPending = false;
    Published<std::optional<std::string>> storageError;

    // The find bar's, kept by `finder_`.
    Published<bool>& showFind = finder_.shown;
    Published<std::string>& findFocus = finder_.focus;
    Published<std::optional<FindStatus>>& findStatus = finder_.status;
    Published<FindOptions>& findOptions = finder_.options;

    // The session's bookmarks, kept by `bookmarks_`.
    Published<std::vector<Bookmark>>& bookmarks = bookmarks_.bookmarks;
    Published<std::vector<std::string>>& bookmarkFolders = bookmarks_.folders;
    Published<std::vector<BookmarkPlace>>& bookmarkPlaces = bookmarks_.places;
    BookmarkEditorState& bookmarkEditor = bookmarks_.editor;

    // History: every captured visit of the window's tabs (never in a private window), and foreground time.
    std::function<void(const PageVisit&)> onVisit;
    std::function<void(const std::string& tabID, const std::string& url, double seconds)>& onForeground =
        foreground_.onForeground;
    bool& isAppActive = foreground_.isAppActive;
    bool& isFrontWindow = foreground_.isFrontWindow;
    std::function<Date()>& foregroundClock = foreground_.clock;
    std::function<Date()> sleepClock = [] { return now(); };
    std::function<double()>& mediaClock = selection_.mediaClock;  // monotonic seconds

    // Hooks installed by the rest of the application.
    std::function<void(const TabPointer&)> moveToNewWindow;
    std::function<void(const std::string& url)> openInNewWindow;
    std::function<void(const TabPointer&)> keepPassage;
    std::function<void(const TabPointer&, const PagePoint&)> sendElementHandler;
    // Page events of the tabs of a normal window.
    sigc::signal<void(const TabPointer&, PageEvent)> pageEvents;
    std::function<void()> newGroupHandler;
    std::function<void(const std::vector<std::string>&)> compareHandler;
    std::function<bool()> toggleWallHandler;

    // Services.
    const std::shared_ptr<BrowserSession>& session() const { return session_; }
    BrowsingMode mode() const { return mode_; }
    const std::string& windowID() const { return windowID_; }
    // Certificate exceptions and strict hosts of the window's tabs; a private window's stay its own.
    const std::shared_ptr<SiteTrust>& siteTrust() const { return siteTrust_; }
    // The session's shared list for a normal window; a private window's own, kept in memory.
    const std::shared_ptr<DownloadsModel>& downloads() const { return downloads_; }
    // The session's site permissions for a normal window; a private window's own store over them,
    // kept in memory, so its decisions end with it.
    const std::shared_ptr<PermissionStore>& permissions() const { return permissions_; }
    PermissionPromptQueue& permissionPrompts() { return *permissionPrompts_; }

    // PermissionPromptWindow
    bool showsBrowsing() const override;
    std::optional<std::string> selectedTabID() const override { return selected.get(); }
    std::vector<PermissionPromptTab> promptTabs() const override;
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) override {
        return chrome_.beginPermissionAlert(alert, std::move(ended));
    }
    void endPermissionAlert() override { chrome_.endPermissionAlert(); }

    // Derived lists, computed on every read.
    TabPointer active() const { return selection_.active(); }
    // The window's stored site icon of an address, if any.
    SiteIconPointer cachedIcon(const std::string& url) const { return cachedIcons_ ? cachedIcons_(url) : nullptr; }
    std::vector<TabPointer> pinnedTabs() const { return order_.pinnedTabs(); }
    std::vector<TabPointer> looseTabs() const { return order_.looseTabs(); }
    std::vector<TabPointer> orderedTabs() const { return order_.orderedTabs(); }
    std::vector<TabPointer> visibleTabs() const { return selection_.visibleTabs(); }
    std::set<std::string> groupedTabIDs() const { return order_.groupedTabIDs(); }
    TabPointer tab(const std::string& id) const { return order_.tab(id); }

    // Selection and chrome with their side effects.
    void setSelected(const std::optional<std::string>& id);
    void setTabLayout(TabLayout layout) { chrome_.setTabLayout(layout); }
    void setSidebarVisible(bool visible) { chrome_.setSidebarVisible(visible); }
    void setWallWidth(std::optional<double> width) { chrome_.setWallWidth(width); }
    void setSurface(BrowserSurface next);

    // Opening, placing and selecting. Commands that can change `tabs` take the tab by value: a caller's
    // tab is often an element of `tabs`, which they replace.
    void newTab(const std::optional<std::string>& text = std::nullopt);
    TabPointer openLink(const std::string& url, TabPointer opener, bool selecting);
    TabPointer tabForIncomingPage();
    // As many tabs for incoming pages, in order, the last one selected; empty until given loads.
    std::vector<TabPointer> tabsForIncomingPages(std::size_t count);
    // Tabs just opened with waiting loads (`BrowserTab::loadLater`): the selected one loads now,
    // the others a few at a time in the given order.
    void startLoads(const std::vector<TabPointer>& opened);
    void select(TabPointer tab);
    void selectRelative(int offset) { select(selection_.relative(offset)); }
    void selectNumber(int number) { select(selection_.numbered(number)); }

    // Split view. The selected tab is the active side: the card's bars follow it.
    std::optional<TabSplit> splitOf(const std::string& tabID) const { return splits_.splitOf(tabID); }
    // Whether `openInSplit(tab)` would make a split: neither it nor the selected tab is in one.
    bool canOpenInSplit(const TabPointer& tab) const;
    // Shows `tab` beside the selected tab and selects it; the selected tab itself gets a new tab
    // beside it.
    void openInSplit(TabPointer tab);
    // The split of the tab ends; both stay open.
    void separate(const std::string& tabID) { splits_.separate(tabID); }
    // View > Split View: ends the selected tab's split, or opens a new tab beside it.
    void toggleSplitView();
    void setSplitRatio(const std::string& tabID, double ratio) { splits_.setRatio(tabID, ratio); }

    // Closing and the closed-tab stack.
    void close(TabPointer tab, bool preferOpener = false);
    bool isLastTab(const TabPointer& tab) const { return order_.isLastOwnTab(tab); }
    void reopenClosedTab();
    void reopenClosedTab(const std::string& entryID);
    std::optional<Date> lastClosedTabAt() const { return closed_.lastClosedAt(); }
    int closedTabCount() const { return closed_.count(); }
    void forgetClosedTabs() { closed_.clear(); }

    // Pins and manual groups.
    void togglePin(TabPointer tab) { order_.togglePin(std::move(tab)); }
    std::optional<std::string> createGroup(const std::optional<std::string>& name, std::optional<SealPigment> color,
                                           const std::vector<std::string>& tabIDs) {
        return order_.createGroup(name, color, tabIDs);
    }
    void newGroupFromSelection();
    void renameGroup(const std::string& groupID, const std::string& name) { order_.renameGroup(groupID, name); }
    void setGroupColor(const std::string& groupID, SealPigment color) { order_.setGroupColor(groupID, color); }
    void setGroupCollapsed(const std::string& groupID, bool collapsed) { order_.setGroupCollapsed(groupID, collapsed); }
    void toggleGroupCollapsed(const std::string& groupID) { order_.toggleGroupCollapsed(groupID); }
    void ungroup(const std::string& groupID) { order_.ungroup(groupID); }
    void closeGroup(const std::string& groupID);

    // Moving tabs and groups.
    void move(const std::string& tabID, const TabDestination& destination) { order_.move(tabID, destination); }
    void moveGroup(const std::string& groupID, int position) { order_.moveGroup(groupID, position); }
    void addTabs(const std::vector<std::string>& tabIDs, const std::string& groupID) {
        order_.addTabs(tabIDs, groupID);
    }
    void removeFromGroup(const std::string& tabID) { order_.removeFromGroup(tabID); }

    // Folded groups.
    std::optional<std::string> foldAway(const std::vector<std::string>& tabIDs, const std::string& name, const std::string& summary);
    void restoreFolded(const std::string& groupID);
    void restoreFolded(const std::string& groupID, const std::string& tabID);
    void discardFolded(const std::string& groupID);

    // The window's record for the session file; refreshes `lastFrame` from the live window.
    SavedWindow windowSnapshot();

    // Tabs between windows.
    TabPointer detach(TabPointer tab);
    void adopt(TabPointer tab);
    TabPointer takeOver(TabPointer agentTab);
    void hibernate(const std::string& tabID);
    void closeWindow();
    // A private window's end: prompts answered no, downloads cancelled, tabs released and the
    // closed-tab stack emptied. Nothing for a normal window.
    void endPrivateSession();

    // Agent tabs.
    void attachBackgroundBrowser(const std::shared_ptr<AgentTabFeed>& browser,
                                 std::function<bool(const std::string&)> shows) {
        agents_.attach(browser, std::move(shows));
    }
    void detachBackgroundBrowser() { agents_.detach(); }
    void reconcileAgentTabs(const std::vector<BackgroundAgentTab>& agentTabs) { agents_.reconcile(agentTabs); }

    // Foreground time.
    void updateForeground() { foreground_.update(); }

    // Surfaces and chrome.
    void toggleSurface(BrowserSurface target);
    void toggleWall();
    void openLocation();
    void toggleCompactWindow() { chrome_.toggleCompactWindow(); }
    // A page's own titles settle for `titleDelay` first, so a burst of them sets the window's once.
    void setWindowTitle(const std::string& title) { chrome_.setWindowTitle(title); }
    std::chrono::milliseconds& titleDelay = chrome_.titleDelay;
    // A switch of tab or surface shows its title at once, with the frame that shows the switch.
    void showWindowTitle(const std::string& title) { chrome_.showWindowTitle(title); }
    TabPointer zoomTarget() const;

    // Find in page.
    void showFindBar();
    void hideFindBar() { finder_.hide(); }
    void find(const std::string& query) { finder_.find(query); }
    void findNext(const std::string& query, bool backwards) { finder_.findNext(query, backwards); }
    void findAgain(bool backwards);
    // New options find the last query again with them.
    void setFindOptions(FindOptions options) { finder_.setOptions(options); }
    // The last query given to `find` or `findNext`.
    const std::string& findQuery() const { return finder_.query(); }

    // Printing. A page's request prints only the selected tab of the browse surface, with no failure
    // shown, no print running, no sheet on the window, and within the page-print limit.
    void pagePrintRequested(const TabPointer& tab, Date now);
    // Shows the print dialog for the tab unless one already runs for it.
    void runPrint(const TabPointer& tab);

    // A download of one of this window's tabs failed: the tab shows why.
    void downloadDidFail(const std::optional<std::string>& tabID, const std::string& filename, const std::string& message);

    // Bookmark commands.
    void openBookmark(const std::string& url, LinkDisposition disposition);
    Preferences& preferences() const { return *preferences_; }
    void bookmarkPage();
    void removeBookmark(const std::string& bookmarkID) { bookmarks_.remove(bookmarkID); }

private:
    explicit BrowserModel(Options& options);
    void start(Options& options);

    void requestSave();
    void tabDidChange();
    TabPointer appendEmptyTab();
    // A new blank tab at the head of the loose tabs, not selected.
    TabPointer addLooseTab();
    TabPointer freshTab(const std::optional<std::string>& openerID = std::nullopt);
    void restore(const ClosedTab& entry);
    // Takes the tab out of the order, its split and the selection.
    void takeOut(TabPointer tab, const std::vector<TabPointer>& visible, bool preferOpener);
    void insertRestored(const std::vector<SavedTab>& records);

    // TabOrder::Host, BrowserChrome::Host, TabSplits::Host
    void orderChanged() override { requestSave(); }
    void chromeChanged() override { requestSave(); }
    void splitsChanged() override { requestSave(); }
    // TabSelection::Host, TabSplits::Host
    bool showsTabs() const override { return surface.get() == BrowserSurface::browse; }
    Date hiddenTime() const override { return sleepClock(); }
    void selectionMoved() override { updateForeground(); }
    // AgentTabs::Host; `connect` gives every tab of the window its links back to it.
    void connect(const TabPointer& tab) override;
    void mirrorsChanged(AgentTabs::Change change) override;
    // ForegroundTime::Host
    std::optional<ForegroundTime::Page> pageInView() const override;
    // FindInPage::Host
    TabPointer findTarget() const override { return active(); }

    BrowsingMode mode_;
    std::string windowID_;
    std::shared_ptr<SiteTrust> siteTrust_;
    std::shared_ptr<DownloadsModel> downloads_;
    std::shared_ptr<PermissionStore> permissions_;
    std::shared_ptr<SiteZoom> siteZoom_;
    std::shared_ptr<PermissionPromptQueue> permissionPrompts_;
    PageViewMaker pageViews_;
    std::function<SiteIconPointer(const std::string& url)> cachedIcons_;

    bool revisionScheduled_ = false;
    OwnedTimer revisionTimer_;

    BackgroundLoads backgroundLoads_{BackgroundLoads::kTimeLimit, BackgroundLoads::kEveryLoad,
                                     BackgroundLoads::kMadeAtOnce};
};

}  // namespace vesk

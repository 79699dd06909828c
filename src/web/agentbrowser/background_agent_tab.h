#pragma once
// One isolated page an agent task drives: loaded, read as text with numbered elements, clicked
// and typed into. Its web view is never shown on its own; it lays out at 1280×900 in a window
// that is realized but never presented. Browser windows may show it by moving the web view.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>
#include <webkit/webkit.h>

#include "core/base/async.h"
#include "core/base/published.h"
#include "web/agentbrowser/browser_failure.h"

namespace vesk::web {

class BackgroundAgentTab : public std::enable_shared_from_this<BackgroundAgentTab> {
public:
    using SteadyClock = std::chrono::steady_clock;

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 900;
    static constexpr std::size_t kMaxAddressBytes = 8192;
    static constexpr int kMaxElements = 200;

    // A new tab that loads nothing yet, in the task's own network session.
    static std::shared_ptr<BackgroundAgentTab> create(std::string connectionID, std::string owner,
                                                      std::optional<std::string> agentName,
                                                      std::optional<std::string> projectPath,
                                                      WebKitNetworkSession* dataStore);
    ~BackgroundAgentTab();
    BackgroundAgentTab(const BackgroundAgentTab&) = delete;
    BackgroundAgentTab& operator=(const BackgroundAgentTab&) = delete;

    const std::string id;  // upper-case UUID
    const std::string connectionID;
    const std::string owner;
    const std::optional<std::string> agentName;
    const std::optional<std::string> projectPath;

    WebKitWebView* webView() const { return webView_; }

    Published<std::string> title{"Agent tab"};
    Published<std::string> url;
    Published<std::string> status{"Ready"};
    Published<std::optional<std::string>> failure;
    Published<bool> ended{false};
    sigc::signal<void()> navigationStarted;
    sigc::signal<void()> navigationFinished;

    // True while a tool command runs on the tab.
    bool busy = false;

    bool navigationInFlight() const { return navigationInFlight_; }
    int navigationCount() const { return navigationCount_; }

    // The address in absolute form when it is an http(s) address with a host and no credentials.
    // Throws BackgroundBrowserFailure.
    static std::string destination(const std::string& address);

    // Starts loading `address`; throws as destination() does, leaving the tab unchanged.
    void beginNavigation(const std::string& address);

    // Succeeds once the page is complete and no navigation is in flight; fails after `timeout`.
    void waitUntilReady(std::chrono::milliseconds timeout, CancelToken cancelled, Then done);
    // Reports true once no navigation is in flight, false when the deadline passed first.
    void waitForNavigation(SteadyClock::time_point deadline, CancelToken cancelled, std::function<void(bool)> done);
    // After a click or type: waits for the page to be quiet, or for the navigation it started.
    void waitForInteractionToSettle(int since, CancelToken cancelled, Then done);

    // The read result: title, url, text, elements, tab, loading, contentTrust.
    void snapshot(Then done);
    // Clicks (no text) or types into an element reference of the latest read.
    void interact(const std::string& element, std::optional<std::string> text, CancelToken cancelled, Then done);

    void stopLoading();
    // The owning task ended: stop, release every waiter, keep the tab for review.
    void endTask();

private:
    BackgroundAgentTab(std::string connectionID, std::string owner, std::optional<std::string> agentName,
                       std::optional<std::string> projectPath, WebKitNetworkSession* dataStore);

    GtkWidget* host_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    WebKitNetworkSession* session_ = nullptr;
    bool navigationInFlight_ = false;
    int navigationCount_ = 0;
    bool loadFailed_ = false;
    int nextWaiter_ = 0;
    std::map<int, std::function<void()>> settleWaiters_;

    void connectSignals();
    void settle();
    void resumeWaiters();
    void resumeWaiter(int key);
    void adoptPageState();
    void setStatus(const std::string& text);
    void readyStep(SteadyClock::time_point deadline, CancelToken cancelled, Then done);
    void settleStep(SteadyClock::time_point start, int since, CancelToken cancelled, Then done);

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer);
    static gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
    static gboolean onColorChooser(WebKitWebView*, WebKitColorChooserRequest*, gpointer);
    static gboolean onPrint(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static void onDownloadStarted(WebKitNetworkSession*, WebKitDownload*, gpointer);
};

}  // namespace vesk::web

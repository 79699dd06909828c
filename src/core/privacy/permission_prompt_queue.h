#pragma once
// A window's waiting camera, microphone and location questions: answered from the window's store
// when it has decided, otherwise kept until the user answers in an alert on the window.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/privacy/permission_request.h"
#include "core/privacy/permission_store.h"

namespace vesk {

// One request as a tab hands it over.
struct MediaCaptureAsk {
    std::string tabID;
    SiteOrigin origin;
    // The page shown in the tab, when it differs from `origin`.
    std::optional<SiteOrigin> topOrigin;
    std::vector<PermissionKind> kinds;
    // A sentence to tell with the question, as that the computer has no location service.
    std::optional<std::string> note;
};

using PermissionReply = std::function<void(bool allow)>;
// What a tab calls with each ask; a tab without one denies.
using MediaCaptureHandler = std::function<void(const MediaCaptureAsk&, PermissionReply)>;

// The system's answer on sharing the computer's position: `unavailable` when it has no location service.
enum class SystemLocationAnswer { granted, refused, unavailable };
using SystemLocationAccess = std::function<void(std::function<void(SystemLocationAnswer)>)>;
// Whether the computer has a location service to ask, told before the user is.
using SystemLocationPresence = std::function<void(std::function<void(bool present)>)>;

// The alert a window shows for one request.
struct PermissionAlert {
    std::string requestID;
    std::string message;
    std::string informative;
    std::string rememberTitle;  // "Remember for <site>"
};

enum class PermissionAlertResponse { allow, deny, other };
using PermissionAlertEnded = std::function<void(PermissionAlertResponse, bool remember)>;

// A tab as the queue sees it.
struct PermissionPromptTab {
    std::string id;
    bool hasPage = false;
    std::string url;
};

// The window a queue asks through.
class PermissionPromptWindow {
public:
    virtual ~PermissionPromptWindow() = default;
    // The window exists, is visible and shows the browsing surface.
    virtual bool showsBrowsing() const = 0;
    virtual std::optional<std::string> selectedTabID() const = 0;
    virtual std::vector<PermissionPromptTab> promptTabs() const = 0;
    // Shows the alert on the window; `ended` runs once, also after `endPermissionAlert`. False when
    // the window cannot show it.
    virtual bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) = 0;
    virtual void endPermissionAlert() = 0;
};

// Main thread only. The virtual operations let tests stand in for the queue.
class PermissionPromptQueue : public std::enable_shared_from_this<PermissionPromptQueue> {
public:
    static std::shared_ptr<PermissionPromptQueue> make(std::shared_ptr<PermissionStore> store,
                                                       std::function<Date()> now = nullptr);
    virtual ~PermissionPromptQueue() = default;

    // Waiting requests, oldest first.
    Published<std::vector<PermissionRequest>> requests;
    // Prompts shown inside the content card rather than as alerts.
    Published<bool> presentsInline{false};

    void setWindow(std::weak_ptr<PermissionPromptWindow> window) { window_ = std::move(window); }
    void setPresentsInline(bool value);

    // Answers at once from a decision, else queues the request (or joins an equal waiting one).
    virtual void handle(const MediaCaptureAsk& ask, PermissionReply reply);
    std::vector<PermissionRequest> requestsForTab(const std::string& tabID) const;
    // `remember` keeps the answer for the origin and settles that origin's other requests it decides;
    // an answer on automatic downloads is always kept.
    // An id of no waiting request is ignored.
    virtual void respond(const std::string& requestID, bool allow, bool remember);
    virtual void presentNextAlert();
    // Answers no to requests whose page is gone or shows another origin.
    virtual void prune();
    virtual void cancel(const std::string& tabID);
    virtual void cancelAll();

protected:
    PermissionPromptQueue() = default;

private:
    // Keeps alerts back while a batch of requests is finished.
    struct Hold {
        explicit Hold(PermissionPromptQueue& queue) : queue_(&queue) { ++queue_->holding_; }
        ~Hold() { release(); }
        void release() {
            if (queue_) --queue_->holding_;
            queue_ = nullptr;
        }
        PermissionPromptQueue* queue_;
    };

    void finish(const std::string& requestID, bool allow);
    void dismissAlert();
    void alertEnded(const std::string& requestID, PermissionAlertResponse response, bool remember);

    std::shared_ptr<PermissionStore> store_;
    std::weak_ptr<PermissionPromptWindow> window_;
    std::function<Date()> now_;
    std::map<std::string, std::vector<PermissionReply>> replies_;
    std::optional<std::string> alert_;  // the request whose alert is on screen
    int holding_ = 0;
};

}  // namespace vesk

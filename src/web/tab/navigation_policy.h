#pragma once
// Which of a web tab's navigations and responses go ahead, which open a tab, a download or another
// application, the view a page's new window gets, and a form about to be sent again, held while
// the user is asked.

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "web/tab/https_tries.h"
#include "web/tab/page_load.h"
#include "web/tab/page_saving.h"
#include "web/tab/page_sleep.h"
#include "web/tab/tab_part.h"
#include "web/tab/visit_recorder.h"

namespace vesk::web {

class NavigationPolicy : TabPart {
public:
    // The tab's other parts the decisions read and tell.
    struct Parts {
        PageLoad& load;
        HTTPSTries& https;
        PageSaving& saving;
        PageSleep& sleep;
        VisitRecorder& visits;
    };
    // The display name of the application the system opens an address with, if any.
    using AppName = std::function<std::optional<std::string>(const std::string& url)>;

    // Without `defaultAppName` the system's choice for the address's scheme is named.
    NavigationPolicy(TabPage& page, Parts parts, AppName defaultAppName)
        : TabPart(page), parts_(parts), defaultAppName_(std::move(defaultAppName)) {}
    // A form held for the user's answer is not sent.
    void end() { answerResentForm(false); }

    bool decideAction(WebKitNavigationPolicyDecision* decision, bool newWindow);
    bool decideResponse(WebKitResponsePolicyDecision* decision);
    WebKitWebView* createView(WebKitNavigationAction* action);
    // A notice that the address opens in another application, with the command to, where one takes it.
    void offerExternalApp(const std::string& url);

private:
    // A navigation that would send a form again: a restored page stays unsent, any other waits for
    // the user's answer. False for every other navigation.
    bool holdsResentForm(WebKitNavigationPolicyDecision* decision);
    void answerResentForm(bool send);
    // Shows the restored page without its form's answer, offering to send the form again.
    void showUnsentForm(const std::string& url);
    void notePageHTTPSTry(const std::string& url);
    bool upgradesResponse(WebKitResponsePolicyDecision* decision, const std::string& url);

    Parts parts_;
    AppName defaultAppName_;
    WebKitPolicyDecision* heldResend_ = nullptr;  // while the user is asked to send a form again
};

}  // namespace vesk::web

#pragma once
// The password page script in every frame of a tab, its message handler, and the fill: the browser
// answers a frame's pending focus report with what to fill, and the script posts the outcome.

#include <functional>
#include <memory>

#include <webkit/webkit.h>

#include "core/base/timer.h"
#include "core/passwords/tab_passwords.h"

namespace vesk {
class BrowserTab;
}

namespace vesk::web {

class PasswordPage : public std::enable_shared_from_this<PasswordPage> {
public:
    static constexpr const char* handlerName = "veskPasswords";
    // A fill the script does not confirm within this time did not happen.
    static constexpr int fillTimeoutMs = 2000;

    using PresenterMaker = std::function<std::unique_ptr<AutofillPresenting>(BrowserTab&)>;

    // Installs the script and its handler into `manager` (once) and the tab's fill hook; the tab's
    // password flow gets its account list from `presenter` when it first hears from the page.
    static std::shared_ptr<PasswordPage> install(WebKitUserContentManager* manager, BrowserTab& tab,
                                                 PresenterMaker presenter = {});

    void fill(const PasswordFill& fill, std::shared_ptr<PasswordFrame> frame, std::function<void(bool)> done);
    void received(JSCValue* value, WebKitScriptMessageReply* reply);

    PasswordPage(BrowserTab& tab, PresenterMaker presenter) : tab_(tab), presenter_(std::move(presenter)) {}

private:
    void finishFill(bool filled);

    BrowserTab& tab_;
    PresenterMaker presenter_;
    std::function<void(bool)> pendingFill_;
    OwnedTimer fillTimeout_;
};

}  // namespace vesk::web

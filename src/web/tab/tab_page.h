#pragma once
// What the parts of a web tab ask of the page they belong to.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"

namespace vesk::web {

class TabPage {
public:
    virtual WebKitWebView* view() const = 0;
    virtual BrowserTab& tab() const = 0;
    // Alive while the page is: a part's late answer holds it while it runs, and none runs once the page is going.
    virtual std::weak_ptr<void> alive() = 0;
    // The window the page's questions and sheets go on; none before the tab is in one.
    virtual GtkWindow* window() const = 0;
    virtual void postNotice(const std::string& message, std::optional<TabNotice::Action> action) = 0;
    // The page's title, address and back and forward follow into the tab.
    virtual void syncTitle() = 0;
    // `sameDocumentPossible`: the address may have moved within the document (a fragment, a history state).
    virtual void syncAddress(bool sameDocumentPossible) = 0;
    virtual void updateHistory() = 0;
    // Tells the user the address opens in another application.
    virtual void offerExternalApp(const std::string& url) = 0;
    // Whether a window the page asks for may open; a refused one counts with the blocked pop-ups.
    virtual bool mayOpenPopup() = 0;
    virtual void popupBlocked(const std::string& url) = 0;
    // Loads go through the page's process group: the group hears of each, and a load beside the
    // group's first is asked for once that one is answered.
    virtual void loadBegins() = 0;
    virtual void askAfterFirstAnswer(std::function<void()> ask) = 0;
    virtual void dropHeldLoad() = 0;
    virtual WebKitUserContentManager* contentManager() const = 0;

protected:
    ~TabPage() = default;
};

}  // namespace vesk::web

#pragma once
// What the parts of a web tab ask of the page they belong to.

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

protected:
    ~TabPage() = default;
};

}  // namespace vesk::web

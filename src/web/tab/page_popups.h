#pragma once
// The pop-ups of a web tab's page: a window the page asks for opens on a site allowed pop-ups, else
// one for each press of the user's; the refused ones are counted, and the last of them opens when
// the site is allowed.

#include <memory>
#include <optional>
#include <string>

#include "web/popups/popup_gestures.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PagePopups : TabPart {
public:
    using TabPart::TabPart;

    // Watches the page's scripts for the windows they were refused.
    void install();
    // Watches the page's view, once it is made, for the user's presses.
    void watchPresses();
    bool mayOpen();
    void blocked(const std::string& url);
    // A new document: no pop-ups counted, the site's permission applied.
    void committed(const std::string& uri);
    // The site may open pop-ups from now on, kept in the site permissions.
    void allow();

private:
    std::unique_ptr<PopupGestures> gestures_;
    std::optional<std::string> lastBlocked_;  // of the shown document
};

}  // namespace vesk::web

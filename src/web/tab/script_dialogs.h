#pragma once
// The script dialogs of a web tab's page (alerts, confirmations, prompts): they wait while the tab
// is not selected and are shown one at a time.

#include <cstddef>
#include <functional>
#include <vector>

#include <webkit/webkit.h>

#include "web/tab/tab_part.h"

namespace vesk::web {

class ScriptDialogs : TabPart {
public:
    // Shows a dialog and calls `closed` once it is answered.
    using Presenter = std::function<void(WebKitScriptDialog*, std::function<void()> closed)>;

    // `present` is read at each dialog; without it a modal question goes on the tab's window.
    ScriptDialogs(TabPage& page, const Presenter& present) : TabPart(page), present_(present) {}

    void add(WebKitScriptDialog* dialog);
    // Shows the first waiting dialog, unless one is shown or the tab is not selected.
    void presentNext();
    // The page is going: each waiting dialog closes unanswered.
    void closeAll();
    std::size_t waiting() const { return waiting_.size(); }

private:
    const Presenter& present_;
    std::vector<WebKitScriptDialog*> waiting_;
    bool shown_ = false;
};

}  // namespace vesk::web

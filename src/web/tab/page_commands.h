#pragma once
// Page commands of a tab: the context menu's own items, printing, saving and the page source.

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"
#include "core/pagesave/page_save_format.h"

namespace vesk::web {

class WebTab;

// The context menu's items, given the link and image under the pointer.
struct ContextMenuTarget {
    std::optional<std::string> link;
    std::optional<std::string> image;
    std::optional<PagePoint> point;  // CSS pixels of the viewport
};

namespace page_commands {

// Replaces the engine's new-window and download items with the tab's own, adds the application's
// Save Page As…, Print… and View Source after the page's navigation items, "Keep passage" and,
// outside private windows, "Send this element to a task…" in a group of its own above Inspect Element;
// the spelling items read "Add to Dictionary" and "Ignore".
void editMenu(WebTab& tab, WebKitContextMenu* menu, const ContextMenuTarget& target);

// The file name a page is saved under, without extension: its title, or its host for an untitled page.
std::string suggestedFileName(const std::string& title, const std::string& url);

}  // namespace page_commands
}  // namespace vesk::web

/*
 * Rewrites the engine's context menu for a tab and derives the file name a page is saved under.
 * The menu is changed in place: an engine item is found by its stock action, then swapped for
 * items with the tab's own callbacks, relabelled or removed. Indexes go stale with every insertion
 * or removal, so each step looks its position up again. Link and image items are settled first,
 * then the page items and spelling, and last the items that depend on what the tab offers.
 * Callbacks run after the menu is built, so they carry copies of addresses rather than references
 * to the target.
 */
#include "web/tab/page_commands.h"

#include <algorithm>

#include "core/base/main_loop.h"
#include "core/downloads/downloads_model.h"
#include "core/text/unicode.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"
#include "web/tab/page_rules.h"
#include "web/tab/web_tab.h"

namespace vesk::web {
namespace {

std::string schemeOf(const std::optional<std::string>& url) {
    if (!url) return {};
    const char* scheme = g_uri_peek_scheme(url->c_str());
    return scheme ? scheme : "";
}

bool opensInTab(const std::optional<std::string>& url) {
    auto scheme = schemeOf(url);
    return scheme == "http" || scheme == "https";
}

// Wider than the test for opening in a tab: data and blob addresses can be downloaded, yet get no
// new-tab item of the tab's own.
bool downloads(const std::optional<std::string>& url) {
    auto scheme = schemeOf(url);
    return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob";
}

// Finds the first item with the action, or -1. Where an action can occur several times, as
// spelling guesses do, the caller has to search again after each removal.
int indexOf(WebKitContextMenu* menu, WebKitContextMenuAction action) {
    GList* items = webkit_context_menu_get_items(menu);
    int index = 0;
    for (GList* item = items; item; item = item->next, ++index) {
        if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) == action) return index;
    }
    return -1;
}

// The index must lie within the menu: g_list_nth_data gives null past the end, and a negative
// index turns into a huge unsigned one.
WebKitContextMenuItem* itemAt(WebKitContextMenu* menu, int index) {
    return WEBKIT_CONTEXT_MENU_ITEM(g_list_nth_data(webkit_context_menu_get_items(menu), guint(index)));
}

// An item of the tab's own; its action holds the tab weakly.
WebKitContextMenuItem* ownItem(const char* name, const char* label, std::function<void()> activate, bool enabled = true) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    g_simple_action_set_enabled(action, enabled);
    // The callback lives on the heap as the signal's user data; the closure's destroy notify
    // deletes it when the handler goes away with the action.
    auto* callback = new std::function<void()>(std::move(activate));
    g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                              (*static_cast<std::function<void()>*>(data))();
                          }),
                          callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                          GConnectFlags{});
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action), label, nullptr);
    // Drops the reference from g_simple_action_new; the menu item holds its own, so this must come
    // after the item is made.
    g_object_unref(action);
    return item;
}

// Removes first, so the new items start at the same index in the order given: two items at index 2
// end up at 2 and 3. An empty list simply removes the item.
void replaceAt(WebKitContextMenu* menu, int index, std::vector<WebKitContextMenuItem*> items) {
    webkit_context_menu_remove(menu, itemAt(menu, index));
    for (size_t i = 0; i < items.size(); ++i) webkit_context_menu_insert(menu, items[i], index + int(i));
}

// The engine's spelling items in Vesk's words; none while spell checking is off, when the engine
// still offers its guesses in text fields.
void editSpelling(WebKitContextMenu* menu) {
    if (webkit_web_context_get_spell_checking_enabled(webkit_web_context_get_default())) {
        for (auto [action, label] : {std::pair{WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "Add to Dictionary"},
                                     std::pair{WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "Ignore"}}) {
            if (int at = indexOf(menu, action); at >= 0) {
                // The stock action stays, so the engine still does the work and only the wording
                // changes.
                replaceAt(menu, at, {webkit_context_menu_item_new_from_stock_action_with_label(action, label)});
            }
        }
        return;
    }
    bool removed = false;
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
                        WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING}) {
        for (int at = indexOf(menu, action); at >= 0; at = indexOf(menu, action)) {
            replaceAt(menu, at, {});
            removed = true;
        }
    }
    // A menu that lost nothing keeps its separators exactly as the engine placed them.
    if (!removed) return;
    // The separators that stood between them go too.
    bool afterSeparator = true;
    // Starting as if after a separator also drops one at the top. The index stays put after a
    // removal, because the next item has moved into that place: Cut, separator, separator, Copy
    // becomes Cut, separator, Copy.
    for (int at = 0; at < int(webkit_context_menu_get_n_items(menu));) {
        bool separator = webkit_context_menu_item_is_separator(itemAt(menu, at));
        if (separator && afterSeparator) {
            replaceAt(menu, at, {});
            continue;
        }
        afterSeparator = separator;
        ++at;
    }
}

// Places `item` in a group of its own just above Inspect Element, or last.
void insertAboveInspector(WebKitContextMenu* menu, WebKitContextMenuItem* item) {
    int at = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
    if (at < 0) at = int(webkit_context_menu_get_n_items(menu));
    // With nothing above, no separator is needed, and looking at the item before would use index
    // -1.
    if (at == 0) {
        webkit_context_menu_insert(menu, item, 0);
        return;
    }
    // Reuses the separator above Inspect Element as the one below the new item. For Copy,
    // separator, Inspect the index drops from 2 to 1, the item goes in there, and a second
    // separator before it gives Copy, separator, item, separator, Inspect.
    if (webkit_context_menu_item_is_separator(itemAt(menu, at - 1))) {
        --at;
        webkit_context_menu_insert(menu, item, at);
        if (at == 0) return;
    } else {
        webkit_context_menu_insert(menu, item, at);
    }
    if (!webkit_context_menu_item_is_separator(itemAt(menu, at - 1)))
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), at);
}

// The index after the page's own navigation items (Back, Forward, Stop, Reload); -1 when the
// menu has none, as over a link, an image or a selection.
int afterNavigation(WebKitContextMenu* menu) {
    // Takes the highest position found, since some of the four may be absent. Back at 0, Forward
    // at 1 and Reload at 2, without Stop, give 3.
    int last = -1;
    for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
        last = std::max(last, indexOf(menu, action));
    }
    return last < 0 ? -1 : last + 1;
}

// An item that runs one of the application's commands, as its menu bar item does.
WebKitContextMenuItem* commandItem(WebKitWebView* view, const char* name, const char* label) {
    GtkWidget* widget = GTK_WIDGET(view);
    // The name serves twice: as the item's own action name and, prefixed with "app.", as the
    // application action looked up from the view's widget. It must therefore match a registered
    // application action exactly.
    return ownItem(name, label, [widget, detailed = std::string("app.") + name] {
        gtk_widget_activate_action(widget, detailed.c_str(), nullptr);
    });
}

// Save Page As…, Print… and View Source, in a group after the navigation items, for a page loaded
// from the web or a file.
void addPageItems(WebTab& tab, WebKitContextMenu* menu) {
    int at = afterNavigation(menu);
    auto scheme = schemeOf(tab.tab().url.get());
    // A tab showing a failure gets none of these items, even though its address may still be a web
    // one.
    if (at < 0 || (scheme != "http" && scheme != "https" && scheme != "file") || tab.tab().pageFailure.get()) return;
    std::vector<WebKitContextMenuItem*> items{
        webkit_context_menu_item_new_separator(), commandItem(tab.view(), "savePage", "Save Page As\u2026"),
        commandItem(tab.view(), "print", "Print\u2026"), commandItem(tab.view(), "viewSource", "View Source")};
    // The index advances with each insertion, which keeps the order and leaves it just past the
    // group: starting at 3, the four items take 3 to 6 and the index ends at 7. A separator
    // follows only if another item stands there.
    for (auto* item : items) webkit_context_menu_insert(menu, item, at++);
    if (at < int(webkit_context_menu_get_n_items(menu)) && !webkit_context_menu_item_is_separator(itemAt(menu, at)))
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), at);
}

}  // namespace

namespace page_commands {

void editMenu(WebTab& tab, WebKitContextMenu* menu, const ContextMenuTarget& target) {
    // The callbacks hold the tab weakly and lock it when activated, so an open menu does not keep
    // a closed tab alive.
    std::weak_ptr<WebTab> weak = tab.weak_from_this();
    auto openInTab = [weak](std::string url) {
        return [weak, url] {
            if (auto self = weak.lock(); self && self->tab().openLink) self->tab().openLink(url, LinkDisposition::backgroundTab);
        };
    };
    auto download = [weak](std::string url, std::optional<bool> ask) {
        return [weak, url, ask] {
            if (auto self = weak.lock()) self->startDownload(url, ask);
        };
    };
    if (int at = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW); at >= 0) {
        if (opensInTab(target.link)) {
            std::vector<WebKitContextMenuItem*> items{ownItem("open-link-in-new-tab", "Open Link in New Tab", openInTab(*target.link))};
            if (tab.tab().newWindowOpener) {
                // The opener is fetched while the menu is built, and an empty one leaves the item
                // out. The one fetched is what the item later calls.
                if (auto opener = tab.tab().newWindowOpener()) {
                    items.push_back(ownItem("open-link-in-new-window", "Open Link in New Window",
                                            [opener, url = *target.link] { opener(url); }));
                }
            }
            replaceAt(menu, at, items);
        } else {
            // For other schemes the engine's own action stays, under the same wording as the tab's
            // item.
            replaceAt(menu, at, {webkit_context_menu_item_new_from_stock_action_with_label(
                                    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "Open Link in New Tab")});
        }
    }
    if (int at = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK); at >= 0) {
        std::vector<WebKitContextMenuItem*> items;
        if (downloads(target.link)) {
            items.push_back(ownItem("download-linked-file", "Download Linked File", download(*target.link, std::nullopt)));
        }
        // An address that cannot be downloaded, such as a mailto link, leaves the list empty, so
        // the engine's item disappears.
        replaceAt(menu, at, items);
    }
    if (int at = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW); at >= 0) {
        replaceAt(menu, at,
                  {opensInTab(target.image)
                       ? ownItem("open-image-in-new-tab", "Open Image in New Tab", openInTab(*target.image))
                       : webkit_context_menu_item_new_from_stock_action_with_label(
                             WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "Open Image in New Tab")});
    }
    if (int at = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK); at >= 0) {
        std::vector<WebKitContextMenuItem*> items;
        if (downloads(target.image)) {
            items.push_back(ownItem("download-image", "Download Image", download(*target.image, std::nullopt)));
            items.push_back(ownItem("save-image-as", "Save Image As\u2026", download(*target.image, true)));
        }
        replaceAt(menu, at, items);
    }
    addPageItems(tab, menu);
    editSpelling(menu);
    // "Keep passage" follows Copy, and only Copy: without a selection there is nothing to keep.
    if (tab.tab().keepPassageRequested) {
        int copy = indexOf(menu, WEBKIT_CONTEXT_MENU_ACTION_COPY);
        if (copy >= 0) {
            // In private and agent tabs the item stays visible but disabled, unlike the element
            // item below, which is left out there.
            bool enabled = !tab.tab().isPrivate && !tab.tab().agentOwner;
            auto keep = [weak] {
                // The handler is checked again on activation, because it may have been cleared
                // since the menu was built.
                if (auto self = weak.lock(); self && self->tab().keepPassageRequested) self->tab().keepPassageRequested();
            };
            webkit_context_menu_insert(menu, ownItem("keep-passage", "Keep passage", keep, enabled), copy + 1);
        }
    }
    if (target.point && tab.tab().sendElementToTask && !tab.tab().isPrivate && !tab.tab().agentOwner) {
        auto send = [weak, point = *target.point] {
            if (auto self = weak.lock(); self && self->tab().sendElementToTask) self->tab().sendElementToTask(point);
        };
        insertAboveInspector(menu, ownItem("send-element-to-task", "Send this element to a task\u2026", send));
    }
}

std::string suggestedFileName(const std::string& title, const std::string& url) {
    std::string name(unicode::trimmed(title));
    if (name.empty() || name == "New tab") {
        name = "Page";
        if (GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
            if (const char* host = g_uri_get_host(uri); host && *host) name = host;
            g_uri_unref(uri);
        }
    }
    // A title is no path: its slashes become dashes instead of cutting it to its last part.
    std::replace(name.begin(), name.end(), '/', '-');
    return DownloadsModel::safeFilename(name);
}

}  // namespace page_commands
}  // namespace vesk::web

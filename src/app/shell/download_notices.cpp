/*
 * Shows the progress of downloads in the window they belong to and hands new WebKit downloads to
 * their tab's list. Each callback calls `find` at the moment it runs, so it uses the window the
 * tab is in then, and a missing window means no notice.
 */
#include "app/shell/download_notices.h"

#include <glib.h>

#include "web/downloads/engine_download.h"

namespace vesk::download_notices {

void install(DownloadsModel& downloads, std::function<std::optional<Target>(const std::optional<std::string>&)> find) {
    // The list stores the callback that captures this pointer; a strong one would make the list
    // keep itself alive.
    std::weak_ptr<DownloadsModel> weak = downloads.weak_from_this();
    downloads.onFailure = [find](DownloadItem& item, const std::string& message) {
        auto target = find(item.tabID);
        if (!target) return;
        // The tab's own notice does not depend on the toasts, so it is given even when the target
        // has none.
        target->model->downloadDidFail(item.tabID, item.filename.get(), message);
        if (target->toasts) {
            target->toasts->show(item.filename.get() + " did not finish downloading. " + message, ToastCenter::Kind::error,
                                 ToastCenter::Icon::symbol("exclamationmark.circle"));
        }
    };
    downloads.onFinish = [find, weak](DownloadItem& item) {
        auto target = find(item.tabID);
        if (!target || !target->toasts) return;
        // The string is allocated by GLib and must be freed once copied into `text`; 1500000 bytes
        // reads as about 1.5 MB, in decimal units.
        gchar* size = g_format_size(static_cast<guint64>(item.receivedBytes.get()));
        std::string text = item.filename.get() + " \u2014 " + size;
        g_free(size);
        std::weak_ptr<DownloadItem> shown = item.weak_from_this();
        target->toasts->show(text, ToastCenter::Kind::info, ToastCenter::Icon::symbol("arrow.down.circle"), "Show in Files",
                             [weak, shown] {
                                 auto list = weak.lock();
                                 auto finished = shown.lock();
                                 if (list && finished) list->reveal(*finished);
                             });
    };
    downloads.chooseDestination = [find](const std::filesystem::path& proposed, DownloadItem* item,
                                         std::function<void(std::optional<std::filesystem::path>)> done) {
        // Without an item there is no tab ID to search by, and without a window the save dialog
        // opens with no parent.
        auto target = find(item ? item->tabID : std::nullopt);
        web::askWithSavePanel(proposed, target && target->window ? target->window->gobj() : nullptr, std::move(done));
    };
}

void adopt(WebKitDownload* download, BrowserTab& tab, std::optional<bool> asksWhereToSave) {
    if (!tab.downloads) {
        // With no list to take it, the download is stopped rather than left running untracked.
        webkit_download_cancel(download);
        return;
    }
    // The committed URL is preferred as the page the download came from; the tab's current URL
    // stands in when nothing is committed, and an empty one counts as no page.
    std::optional<std::string> page = tab.committedURL;
    if (!page && !tab.url.get().empty()) page = tab.url.get();
    web::adoptDownload(*tab.downloads, download, tab.id(), page, asksWhereToSave);
}

}  // namespace vesk::download_notices

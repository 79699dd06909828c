#pragma once
// Hands a WebKit download to a downloads list: the engine asks the item where to write, reports
// progress, the end or the failure, and the item cancels the engine's download through it.

#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/downloads/downloads_model.h"

namespace vesk::web {

// A download held before adoption asks its item where to write when the engine asked meanwhile.
DownloadItemPointer adoptDownload(DownloadsModel& downloads, WebKitDownload* download, std::optional<std::string> tabID,
                                  std::optional<std::string> pageURL, std::optional<bool> asksWhereToSave);

// A download that writes nothing until it is let go: the engine's question of where to write waits
// for the item that adopts it. Dropped without being let go, it is cancelled.
class HeldDownload {
public:
    explicit HeldDownload(WebKitDownload* download);
    ~HeldDownload();
    HeldDownload(const HeldDownload&) = delete;
    HeldDownload& operator=(const HeldDownload&) = delete;

    // The download to adopt, out of the hold; none when it failed while held or was let go before.
    WebKitDownload* letGo();

private:
    WebKitDownload* download_;
    bool failed_ = false;
    bool letGo_ = false;
};

// Asks where to save with the desktop's save dialog, transient for `window` when there is one.
void askWithSavePanel(const std::filesystem::path& proposed, GtkWindow* window,
                      std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace vesk::web

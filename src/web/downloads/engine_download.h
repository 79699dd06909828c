#pragma once
// Hands a WebKit download to a downloads list: the engine asks the item where to write, reports
// progress, the end or the failure, and the item cancels the engine's download through it.

#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/downloads/downloads_model.h"

namespace vesk::web {

DownloadItemPointer adoptDownload(DownloadsModel& downloads, WebKitDownload* download, std::optional<std::string> tabID,
                                  std::optional<std::string> pageURL, std::optional<bool> asksWhereToSave);

// Asks where to save with the desktop's save dialog, transient for `window` when there is one.
void askWithSavePanel(const std::filesystem::path& proposed, GtkWindow* window,
                      std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace vesk::web

#pragma once
// Connects a downloads list to the windows whose tabs download: the save dialog opens on the
// window, a failure shows on its tab, and every end shows as a toast in that window.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "core/browser/browser_model.h"
#include "core/downloads/downloads_model.h"
#include "core/toasts/toast_center.h"

namespace vesk::download_notices {

struct Target {
    std::shared_ptr<BrowserModel> model;
    ToastCenter* toasts = nullptr;
    Gtk::Window* window = nullptr;
};

// `find` answers the window of a tab (any window when the tab is gone), or nothing.
void install(DownloadsModel& downloads, std::function<std::optional<Target>(const std::optional<std::string>& tabID)> find);

// Every download of a browser window's tabs goes to the tab's downloads list.
void adopt(WebKitDownload* download, BrowserTab& tab, std::optional<bool> asksWhereToSave);

}  // namespace vesk::download_notices

#pragma once
// Makes a browser window around its model: its page strip, start page, address fields and undo,
// and a normal window's own views; the window then follows the workspace and the key window.

#include <memory>
#include <vector>

#include "core/base/published.h"
#include "core/sync/machine_tabs.h"

namespace Gtk {
class Application;
}

namespace vesk {

class ApplicationActivity;
class BrowserModel;
class FolderImport;
class GalleryModel;
class Lifetime;
class Preferences;
class ToastCenter;
class VeskWindow;
class WorkspaceModel;
struct KeyWindowEvents;

namespace window_making {

struct Services {
    WorkspaceModel& workspace;
    Preferences& preferences;
    GalleryModel& gallery;  // the wall's painting, refreshed as a window becomes active
    // What the other machines have open, for the start page and the history.
    Published<std::vector<MachineTabs>>& otherMachineTabs;
    FolderImport& folders;             // "Add Folder…"
    KeyWindowEvents& keyWindowEvents;  // told whenever a window becomes or stops being active
    ApplicationActivity& activity;
    Gtk::Application* application;  // takes each window; none in some tests
};

// The window of `model`, not yet shown; what it installs lasts while `life` does.
std::unique_ptr<VeskWindow> make(const Services& services, std::shared_ptr<BrowserModel> model, ToastCenter& toasts,
                                 const Lifetime& life);

}  // namespace window_making
}  // namespace vesk

#pragma once
// The normal window in front, as the application's bindings reach it: its toasts, and the window
// itself brought forward. The app delegate is the one implementation.

#include "app/shell/browser_windows.h"

namespace vesk {

class ToastCenter;

class FrontWindow {
public:
    virtual ~FrontWindow() = default;
    // The front normal window's toasts; the windowless ones while no normal window is open.
    virtual ToastCenter& frontToasts() = 0;
    // Brings the front normal window forward, or opens one, and points the workspace at it.
    virtual BrowserWindows::EntryPointer frontWindowStep() = 0;
};

}  // namespace vesk

#pragma once
// The platform side of a browser window, as the model asks it to be: its frame, full screen and
// maximized states, title, and the dialogs attached to it.

#include <optional>
#include <string>

#include "core/browser/session_records.h"
#include "core/privacy/permission_prompt_queue.h"

namespace vesk {

// The platform window of a model. GTK cannot place windows, so x and y of a frame are kept only
// to be written back.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual SavedFrame frame() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool /*on*/) {}
    virtual bool isMaximized() const { return false; }
    virtual void setMaximized(bool /*on*/) {}
    virtual void setFrame(const SavedFrame& frame) = 0;
    virtual void setFloating(bool floating) = 0;
    // The usable part of the window's screen, when known.
    virtual std::optional<SavedFrame> visibleArea() const = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // A modal dialog is attached to the window.
    virtual bool hasAttachedSheet() const { return false; }
    virtual bool isVisible() const { return true; }
    // A permission question as a modal dialog on the window; false when the window shows none.
    virtual bool beginPermissionAlert(const PermissionAlert& /*alert*/, PermissionAlertEnded /*ended*/) {
        return false;
    }
    // Ends the dialog on screen; its end handler runs with `other`.
    virtual void endPermissionAlert() {}
};

}  // namespace vesk

#pragma once
// The picker's layer over a tab's web view: the view's page overlay (boxes, pointer capture with a
// crosshair) and the window's keys, taken in the capture phase while pointing.

#include <webkit/webkit.h>

#include "core/pointing/point_page.h"

namespace vesk {

class ViewPointOverlay : public PointOverlay {
public:
    explicit ViewPointOverlay(WebKitWebView* view);
    ~ViewPointOverlay() override;

    void setBoxes(const std::vector<Box>& boxes) override;
    void setCapturing(bool capturing) override;
    void setPageIsDark(bool dark) override;
    bool inWindow() const override;

    // The picker's key for a key value, if pointing uses it.
    static std::optional<PointKey> keyFor(guint keyval);

private:
    WebKitWebView* view() const;
    void removeKeys();

    GWeakRef view_;
    GWeakRef keyController_;
};

}  // namespace vesk

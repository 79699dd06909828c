#pragma once
// What the picker needs of a tab's page and of the layer drawn over it. The web and view layers
// implement them; tests use fakes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/browser/browser_tab.h"
#include "core/pointing/pointed_element.h"

namespace vesk {

class PointPage {
public:
    virtual ~PointPage() = default;
    // Runs `body` with the point kit bound to `point` and `arguments` as named variables; nothing
    // when the script fails or answers nothing.
    virtual void runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done) = 0;
    struct ProbeAnswer {
        bool timedOut = false;
        Json value;  // null when the page answered nothing
    };
    // The source probe for one element path, in the page's own world, within `timeout` seconds.
    virtual void probeSource(const std::string& path, double timeout, std::function<void(ProbeAnswer)> done) = 0;
    // The PNG picture of a box in CSS pixels of the viewport; nothing when it cannot be made.
    virtual void crop(const PageRect& cssRect, std::function<void(std::optional<std::string>)> done) = 0;
    // CSS pixels to view pixels: the zoom level (at least 0.01).
    virtual double scale() const = 0;
    // The middle of the visible page in CSS pixels.
    virtual PagePoint visibleCentre() const = 0;
    // The luminance of the page background (0 to 1); nothing when unknown.
    virtual void backgroundLuminance(std::function<void(std::optional<double>)> done) { done(std::nullopt); }
};

enum class PointKey { pick, escape, previous, next, child, parent };

class PointOverlay {
public:
    struct Box {
        enum class Style { hover, picked };
        std::string id;
        PageRect rect;
        double radius = 0;
        Style style = Style::hover;
        std::optional<int> number;
        std::optional<std::string> tag;
        bool operator==(const Box&) const = default;
    };
    virtual ~PointOverlay() = default;
    // Takes these boxes in place of the earlier ones of pointing.
    virtual void setBoxes(const std::vector<Box>& boxes) = 0;
    // While true the layer takes pointer events (with a crosshair) and the window's keys.
    virtual void setCapturing(bool capturing) = 0;
    virtual void setPageIsDark(bool dark) = 0;
    // Whether the page is shown in a window (announcements need one).
    virtual bool inWindow() const { return true; }

    std::function<void(PagePoint)> onPointerMove;
    std::function<void(PagePoint, bool shift)> onClick;
    std::function<void()> onScroll;
    // A key while capturing, without Ctrl, Alt or Super; true when the key was used.
    std::function<bool(PointKey, bool shift)> onKey;
};

}  // namespace vesk

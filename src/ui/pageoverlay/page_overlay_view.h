#pragma once
// The one overlay over a web view on which the browser draws in page coordinates: fills, marks
// with underlines, outlines of picked and hovered elements with their badges, and tags. It is
// never a target: while it captures the pointer, controllers on the view's wrapper take clicks
// and moves; scrolls always reach the page. Each user keeps its boxes in a group of its own.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include "core/base/vesk_rgba.h"
#include "core/browser/page_rect.h"
#include "ui/design/frame_tick.h"
#include "web/page/page_highlighter.h"

namespace vesk {

class PageOverlayView : public Gtk::Widget, public web::PageOverlay {
public:
    struct Box {
        struct Picked {
            int index = 0;
            bool operator==(const Picked&) const = default;
        };
        struct Fill {
            VeskRGBA colour;
            bool operator==(const Fill&) const = default;
        };
        struct Mark {
            std::optional<VeskRGBA> fill;
            VeskRGBA underline;
            double thickness = 0;
            bool operator==(const Mark&) const = default;
        };
        struct Hover {
            bool operator==(const Hover&) const = default;
        };
        using Style = std::variant<Picked, Fill, Mark, Hover>;

        std::string id;
        std::string group;
        PageRect rect;  // page coordinates
        double radius = 0;
        Style style = Fill{};
        std::optional<std::string> tag;
        bool operator==(const Box&) const = default;
    };

    // The view's overlay, made on first use and put back on top of its wrapper.
    static PageOverlayView* attached(WebKitWebView* view);
    // The view's overlay, if it has one.
    static PageOverlayView* existing(WebKitWebView* view);
    // Lays the view's overlay, if any, over the view inside `wrapper`.
    static void placeIn(WebKitWebView* view, GtkOverlay* wrapper);

    ~PageOverlayView() override;

    const std::vector<Box>& boxes() const { return boxes_; }
    // Replaces every box of `group`; nothing happens when the result is unchanged.
    void setBoxes(std::vector<Box> boxes, const std::string& group, bool fadeIn);
    // web::PageOverlay: the page kit's fills and marks.
    void setBoxes(const std::string& group, std::vector<web::OverlayBox> boxes, bool fade) override;

    bool capturesPointer() const { return captures_; }
    void setCapturesPointer(bool captures);
    std::function<void(double x, double y)> onPointerMove;
    std::function<void(double x, double y, Gdk::ModifierType modifiers)> onClick;
    std::function<void()> onScroll;

    bool pageIsDark() const { return pageIsDark_; }
    void setPageIsDark(bool dark);

    // Page zoom of the web view below (1 without one).
    double zoom() const;
    // Redraws so far; a redraw rebuilds every shape.
    int redraws() const { return redraws_; }

    // Geometry in overlay points.
    static PageRect viewRect(const PageRect& rect, double zoom);
    static PageRect badgeFrame(const PageRect& viewRect);
    // A tag of text width `textWidth` for a box at `viewRect`: above it, else below; inside the overlay.
    static PageRect tagFrame(const PageRect& viewRect, double textWidth, double overlayWidth);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    explicit PageOverlayView(WebKitWebView* view);
    void installCapture(GtkOverlay* wrapper);
    bool captureEvent(GdkEvent* event, GtkWidget* wrapper);
    void startFade(const std::string& group);

    WebKitWebView* view_;  // weak: the view owns the overlay
    std::vector<Box> boxes_;
    bool captures_ = false;
    bool pageIsDark_ = false;
    int redraws_ = 0;
    GtkOverlay* wrapper_ = nullptr;
    std::vector<std::pair<std::string, gint64>> fades_;  // group, start time (µs)
    FrameTick fadeTick_;
};

}  // namespace vesk

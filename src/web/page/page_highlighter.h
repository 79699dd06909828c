#pragma once
// A tab's painter of passages: the page's own highlight registry where it can, otherwise boxes
// in an overlay over the web view that follow scrolling.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "core/base/json.h"
#include "web/page/page_kit.h"

namespace vesk::web {

enum class HighlightPurpose { kept, fresh, source, probe };
std::string toString(HighlightPurpose purpose);

struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const RGBA&) const = default;
};

struct HighlightStyle {
    std::optional<RGBA> background;
    std::optional<RGBA> underline;
    double underlineThickness = 0;
    double underlineOffset = 0;

    std::string css() const;
    bool operator==(const HighlightStyle&) const = default;
};

// A box the overlay draws: a fill, or a mark (optional fill with an underline).
struct OverlayBox {
    std::string id;
    std::string group;
    double x = 0, y = 0, width = 0, height = 0;
    double radius = 0;
    bool mark = false;
    std::optional<RGBA> fill;
    std::optional<RGBA> underline;
    double thickness = 0;
    bool operator==(const OverlayBox&) const = default;
};

// The overlay view laid over a web view; the card supplies it.
class PageOverlay {
public:
    virtual ~PageOverlay() = default;
    // Replaces the group's boxes, redrawing only on change; fades new boxes in when asked.
    virtual void setBoxes(const std::string& group, std::vector<OverlayBox> boxes, bool fade) = 0;
};

class PageHighlighter : public std::enable_shared_from_this<PageHighlighter> {
public:
    struct Result {
        bool overlay = true;
        std::vector<int> found;
        std::vector<int> missing;
    };
    using Done = std::function<void(std::optional<Result> result, std::optional<std::string> error)>;

    // `overlay` answers the view's overlay, making it when asked (true) or only when it exists (false).
    PageHighlighter(WebKitWebView* view, std::function<PageOverlay*(bool create)> overlay);
    ~PageHighlighter();

    WebKitWebView* webView() const { return view_; }

    void highlight(const std::vector<TextQuote>& quotes, HighlightPurpose purpose, const HighlightStyle& style, Done done);
    void paint(const std::string& body, Json arguments, HighlightPurpose purpose, const HighlightStyle& style,
               bool fade, Done done);
    void clear(HighlightPurpose purpose, std::function<void()> done = {});
    void forgetOverlay(HighlightPurpose purpose);
    void reveal(HighlightPurpose purpose, int index, std::function<void(bool)> done);
    void backgroundLuminance(std::function<void(std::optional<double>, std::optional<std::string>)> done);
    void refreshOverlay(std::function<void()> done = {});
    void documentChanged();

    bool drawsOverlay(HighlightPurpose purpose) const { return overlayStyles_.contains(purpose); }

private:
    Result apply(const Json& answer, HighlightPurpose purpose, const HighlightStyle& style, bool fade);
    std::vector<OverlayBox> boxes(const Json& rects, HighlightPurpose purpose, const HighlightStyle& style) const;

    WebKitWebView* view_;  // weak
    std::function<PageOverlay*(bool)> overlay_;
    std::map<HighlightPurpose, HighlightStyle> overlayStyles_;
};

}  // namespace vesk::web

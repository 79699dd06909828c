#pragma once
// The picker's view of a tab's web view: the point kit in the browser's script world, the source
// probe in the page's own world, and pictures cut from a snapshot of the visible page.

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "core/pointing/point_page.h"
#include "web/page/page_highlighter.h"

namespace vesk::web {

class WebPointPage : public PointPage {
public:
    // The tab's highlighter, when it has one, measures the page background.
    explicit WebPointPage(WebKitWebView* view, std::weak_ptr<PageHighlighter> highlighter = {});
    ~WebPointPage() override;

    void runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done) override;
    void probeSource(const std::string& path, double timeout, std::function<void(ProbeAnswer)> done) override;
    void crop(const PageRect& cssRect, std::function<void(std::optional<std::string>)> done) override;
    double scale() const override;
    PagePoint visibleCentre() const override;
    void backgroundLuminance(std::function<void(std::optional<double>)> done) override;

    // The kit's text with the style list written in; built once.
    static const std::string& kitSource();

private:
    GWeakRef view_;
    std::weak_ptr<PageHighlighter> highlighter_;
};

}  // namespace vesk::web

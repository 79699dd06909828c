#pragma once
// The comparison's pages in WebKit: the extractor run in a tab's web view, or in a hidden reader
// that loads an address with the normal windows' site data, and source highlights through the
// tab's highlighter.

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "core/intelligence/sensitive_page_detector.h"
#include "core/comparison/comparison_pages.h"

namespace vesk::web {

namespace compare_extract {
// The extractor: the script resource, the sensitive-field probe and the end of its answer.
const std::string& script();
// The extractor run in the main frame of `view` within `timeout` seconds.
void run(WebKitWebView* view, double timeout, ComparisonPages::Extracted done);
}  // namespace compare_extract

class WebComparisonPages : public ComparisonPages {
public:
    // `session` gives the normal windows' network session; `detector` records flagged sites.
    WebComparisonPages(std::function<WebKitNetworkSession*()> session, SensitivePageDetector& detector);

    void readTab(const TabPointer& tab, Extracted done) override;
    std::unique_ptr<HiddenRead> readAddress(const std::string& url, Extracted done) override;
    void backgroundLuminance(const TabPointer& tab, std::function<void(std::optional<double>)> done) override;
    void highlightSource(const TabPointer& tab, const std::string& quote, VeskRGBA background,
                         std::function<void()> done) override;
    void clearSource(const TabPointer& tab) override;

    static constexpr double kScriptLimit = 3;
    static constexpr double kLoadLimit = 8;

private:
    std::function<WebKitNetworkSession*()> session_;
    SensitivePageDetector& detector_;
};

}  // namespace vesk::web

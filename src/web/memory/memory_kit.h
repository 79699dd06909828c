#pragma once
// Page memory's kit in a web view: each call is the kit's text followed by one call line, run by
// the page kit's runner with named arguments; the kit posts the end of a page's first scroll to
// the handler "veskMemory".

#include <functional>
#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "core/memory/memory_page.h"
#include "web/page/page_highlighter.h"

namespace vesk::web {

namespace memory_kit {

inline constexpr const char* kHandler = "veskMemory";

const std::string& source();

// Runs the kit followed by `call` (a statement that returns), with `arguments` bound by name.
void run(WebKitWebView* view, const std::string& call, const Json& arguments,
         std::function<void(std::optional<Json>, std::optional<std::string>)> done);

// Registers the handler once per manager; `scrollEnded` runs for each end-of-scroll message.
// Only the top document posts: WebKitGTK's messages carry no frame.
void install(WebKitUserContentManager* manager, std::function<void()> scrollEnded);

}  // namespace memory_kit

// A tab's page as page memory sees it: the kit's calls in its web view, kept passages and new
// parts drawn by its highlighter in the card's overlay.
class WebMemoryPage : public MemoryPage {
public:
    WebMemoryPage(WebKitWebView* view, std::shared_ptr<PageHighlighter> highlighter);
    ~WebMemoryPage() override;

    void scan(const std::string& unitSelector, const std::string& unitAttribute, Answer done) override;
    void selection(int limit, Answer done) override;
    void keptCheck(const Json& quotes, Answer done) override;
    void anchorKept(const Json& quotes, const MemoryStyle& style, bool fade,
                    std::function<void(std::optional<Marking>)> done) override;
    void stopKept(std::function<void()> done) override;
    void revealKept(int index, std::function<void(bool)> done) override;
    void luminance(std::function<void(std::optional<double>)> done) override;
    void paintFresh(const Json& locate, const MemoryStyle& style, std::function<void(std::optional<int>)> done) override;
    void clearFresh(std::function<void()> done) override;
    void scrollToPart(int index, bool smooth, std::function<void()> done) override;
    void newText(const Json& locate, Answer done) override;

    static HighlightStyle highlightStyle(const MemoryStyle& style);

private:
    WebKitWebView* view_;  // weak
    std::shared_ptr<PageHighlighter> highlighter_;
};

}  // namespace vesk::web

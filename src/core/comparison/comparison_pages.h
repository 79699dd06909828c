#pragma once
// What the tab comparison needs of web pages: the extractor run in an open tab or in a hidden
// reader, and the source highlight of a tab's page. The web layer implements it; tests fake it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/vesk_rgba.h"
#include "core/browser/browser_model.h"
#include "core/comparison/page_extract.h"

namespace vesk {

class ComparisonPages {
public:
    using Extracted = std::function<void(std::optional<tab_comparison::Extract>)>;
    // A hidden read under way; letting go of it stops its load and releases its web view, and
    // its answer never comes.
    class HiddenRead {
    public:
        virtual ~HiddenRead() = default;
    };
    virtual ~ComparisonPages() = default;

    // The extractor run in the tab's page as it stands (3 s); none when it gave no usable answer.
    virtual void readTab(const TabPointer& tab, Extracted done) = 0;
    // An http(s) address loaded in a hidden reader with the normal windows' site data (8 s to
    // load, 3 s to run); a sensitive field found there flags its site. None on any failure. The
    // read lasts while the caller holds what this returns.
    [[nodiscard]] virtual std::unique_ptr<HiddenRead> readAddress(const std::string& url, Extracted done) = 0;

    // The luminance (0 to 1) of the page's background; none when it cannot be read.
    virtual void backgroundLuminance(const TabPointer& tab, std::function<void(std::optional<double>)> done) = 0;
    // Paints the quote (found without regard to case) as the page's source highlight and scrolls
    // to it; `done` runs when both have been tried.
    virtual void highlightSource(const TabPointer& tab, const std::string& quote, VeskRGBA background,
                                 std::function<void()> done) = 0;
    virtual void clearSource(const TabPointer& tab) = 0;
};

}  // namespace vesk

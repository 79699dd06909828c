#pragma once
// Reader view of one web view: whether its document reads as an article (Readability's check, in
// the browser's script world), and the article written as a document of its own, with no script,
// for the view to load in place of the page. A page with a password field is never read.

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/reader/reader_look.h"

namespace vesk::web {

class ReaderPage {
public:
    enum class Outcome { shown, hasPassword, notReadable, failed };

    // Installs the check in `manager`; `readable` hears each document's answer with its address.
    ReaderPage(WebKitUserContentManager* manager, std::function<void(bool readable, const std::string& href)> readable);
    ~ReaderPage();
    ReaderPage(const ReaderPage&) = delete;
    ReaderPage& operator=(const ReaderPage&) = delete;

    // The article of the document in `view` as the reader's document (markup, with nothing of the
    // page's scripts), to be drawn in `look`; `done` hears how it went.
    void read(WebKitWebView* view, const ReaderLook& look, std::function<void(Outcome, std::string document)> done);
    // The reader's document came in: it takes its look. The look changes while it shows (a new text
    // size or palette), and goes when the view leaves it.
    void entered();
    void restyle(const ReaderLook& look);
    void left();

private:
    void dropStyle();

    WebKitUserContentManager* manager_;
    WebKitUserStyleSheet* style_ = nullptr;
    std::optional<ReaderLook> look_;
    Lifetime life_;
};

}  // namespace vesk::web

#pragma once
// Reader view of one web view: whether its document reads as an article (Readability's check, in
// the browser's script world), and showing the article in place of the page and back. A page with
// a password field is never rewritten.

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/reader/reader_look.h"

namespace vesk::web {

class ReaderPage {
public:
    enum class Outcome { shown, hidden, hasPassword, notReadable, failed };

    // Installs the check in `manager`; `readable` hears each document's answer with its address.
    ReaderPage(WebKitUserContentManager* manager, std::function<void(bool readable, const std::string& href)> readable);
    ~ReaderPage();
    ReaderPage(const ReaderPage&) = delete;
    ReaderPage& operator=(const ReaderPage&) = delete;

    // Replaces the document of `view` with its article in `look`; `done` hears how it went.
    void show(WebKitWebView* view, const ReaderLook& look, std::function<void(Outcome)> done);
    // Puts the page's own document back.
    void hide(WebKitWebView* view, std::function<void(Outcome)> done);
    // The article's look while it shows (a new text size or palette).
    void restyle(const ReaderLook& look);
    // A new document shows: the article's style sheet goes.
    void documentChanged();

private:
    void run(WebKitWebView* view, const std::string& body, std::function<void(Outcome)> done);
    void dropStyle();

    WebKitUserContentManager* manager_;
    WebKitUserStyleSheet* style_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk::web

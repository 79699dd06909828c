#pragma once
// A tab's page in a WebKit web view, until the full tab view takes its place: loads, stops,
// finds, goes back and forward, and reports address, title and loading back to the tab.

#include <functional>
#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"

namespace vesk {

// A page whose widget a browser window can show.
class ShownPage {
public:
    virtual ~ShownPage() = default;
    virtual GtkWidget* widget() const = 0;
};

class WebPage : public PageView, public ShownPage {
public:
    // `session` is the network session of the window (ephemeral for private windows); may be null.
    WebPage(BrowserTab& tab, WebKitNetworkSession* session);
    ~WebPage() override;
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    GtkWidget* widget() const override { return GTK_WIDGET(view_); }

    void load(const std::string& url, VisitTransition transition) override;
    void stopLoading() override;
    void reloadQuietly() override;
    void countMatches(const std::string& query, std::function<void(int)> done) override;
    void findMatch(const std::string& query, bool backwards, std::function<void(bool)> done) override;
    void presentNextSignIn() override {}
    void endSignIns() override {}

    void reload(bool ignoringCache);
    void goBack();
    void goForward();
    void zoom(int step);  // +1 in, -1 out, 0 actual size
    void showInspector();

    // The factory a window model uses.
    static PageViewMaker maker(WebKitNetworkSession* session);

private:
    static void onURI(WebKitWebView*, GParamSpec*, gpointer self);
    static void onTitle(WebKitWebView*, GParamSpec*, gpointer self);
    static void onLoading(WebKitWebView*, GParamSpec*, gpointer self);
    static void onCounted(WebKitFindController*, guint count, gpointer self);
    static void onFound(WebKitFindController*, guint count, gpointer self);
    static void onNotFound(WebKitFindController*, gpointer self);

    BrowserTab& tab_;
    WebKitWebView* view_;
    std::function<void(int)> pendingCount_;
    std::function<void(bool)> pendingFind_;
};

}  // namespace vesk

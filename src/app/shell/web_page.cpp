#include "app/shell/web_page.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr double kZoomSteps[] = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

}  // namespace

WebPage::WebPage(BrowserTab& tab, WebKitNetworkSession* session)
    : tab_(tab),
      view_(WEBKIT_WEB_VIEW(session ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)
                                    : webkit_web_view_new())) {
    g_object_ref_sink(view_);
    gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(onURI), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(onTitle), this);
    g_signal_connect(view_, "notify::is-loading", G_CALLBACK(onLoading), this);
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(onCounted), this);
    g_signal_connect(finder, "found-text", G_CALLBACK(onFound), this);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(onNotFound), this);
}

WebPage::~WebPage() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view_), this);
    webkit_web_view_stop_loading(view_);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_))) {
        if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), GTK_WIDGET(view_));
    }
    g_object_unref(view_);
}

PageViewMaker WebPage::maker(WebKitNetworkSession* session) {
    return [session](BrowserTab& tab) -> std::shared_ptr<PageView> { return std::make_shared<WebPage>(tab, session); };
}

void WebPage::load(const std::string& url, VisitTransition) {
    webkit_web_view_load_uri(view_, url.c_str());
}

void WebPage::stopLoading() { webkit_web_view_stop_loading(view_); }

void WebPage::reloadQuietly() { webkit_web_view_reload(view_); }

void WebPage::reload(bool ignoringCache) {
    if (ignoringCache) {
        webkit_web_view_reload_bypass_cache(view_);
    } else {
        webkit_web_view_reload(view_);
    }
}

void WebPage::goBack() {
    if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
}

void WebPage::goForward() {
    if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
}

void WebPage::zoom(int step) {
    double level = webkit_web_view_get_zoom_level(view_);
    if (step == 0) {
        level = 1.0;
    } else if (step > 0) {
        auto next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), level + 0.001);
        if (next != std::end(kZoomSteps)) level = *next;
    } else {
        auto next = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), level - 0.001);
        if (next != std::begin(kZoomSteps)) level = *(next - 1);
    }
    webkit_web_view_set_zoom_level(view_, level);
}

void WebPage::showInspector() {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
}

void WebPage::countMatches(const std::string& query, std::function<void(int)> done) {
    if (pendingCount_) pendingCount_(0);
    pendingCount_ = std::move(done);
    webkit_find_controller_count_matches(webkit_web_view_get_find_controller(view_), query.c_str(),
                                         WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, 9999);
}

void WebPage::findMatch(const std::string& query, bool backwards, std::function<void(bool)> done) {
    if (pendingFind_) pendingFind_(false);
    pendingFind_ = std::move(done);
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(webkit_web_view_get_find_controller(view_), query.c_str(), options, 9999);
}

void WebPage::onURI(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    page->tab_.url.set(uri ? uri : "");
    page->tab_.reportChange();
}

void WebPage::onTitle(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    const char* title = webkit_web_view_get_title(view);
    page->tab_.title.set(title ? title : "");
    page->tab_.reportChange();
}

void WebPage::onLoading(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    page->tab_.loading.set(webkit_web_view_is_loading(view));
    page->tab_.reportChange();
}

void WebPage::onCounted(WebKitFindController*, guint count, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    if (auto done = std::exchange(page->pendingCount_, {})) done(static_cast<int>(count));
}

void WebPage::onFound(WebKitFindController*, guint, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    if (auto done = std::exchange(page->pendingFind_, {})) done(true);
}

void WebPage::onNotFound(WebKitFindController*, gpointer self) {
    auto* page = static_cast<WebPage*>(self);
    if (auto done = std::exchange(page->pendingFind_, {})) done(false);
}

}  // namespace vesk

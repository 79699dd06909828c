#include "web/page/web_configuration.h"

namespace vesk::web::web_configuration {
namespace {

bool pagesWithoutGL = false;

}  // namespace

void drawPagesWithoutGL() { pagesWithoutGL = true; }

bool drawsPagesWithoutGL() { return pagesWithoutGL; }

std::string applicationName() { return std::string("Vesk/") + VESK_VERSION; }

const std::string& userAgent() {
    static const std::string text = [] {
        WebKitSettings* probe = settings(WebViewRole::browsing);
        std::string agent = webkit_settings_get_user_agent(probe);
        g_object_unref(probe);
        return agent;
    }();
    return text;
}

void apply(WebViewRole role, WebKitSettings* settings) {
    bool browsing = role == WebViewRole::browsing;
    webkit_settings_set_user_agent_with_application_details(settings, "Vesk", VESK_VERSION);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_site_specific_quirks(settings, TRUE);
    webkit_settings_set_enable_fullscreen(settings, browsing);
    webkit_settings_set_enable_developer_extras(settings, browsing);
    webkit_settings_set_media_playback_requires_user_gesture(settings, !browsing);
    // Camera and microphone requests reach the tab's permission prompts.
    webkit_settings_set_enable_media_stream(settings, browsing);
    if (pagesWithoutGL)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

WebKitSettings* settings(WebViewRole role) {
    WebKitSettings* made = webkit_settings_new();
    apply(role, made);
    return made;
}

WebKitWebsitePolicies* websitePolicies(WebViewRole role) {
    return webkit_website_policies_new_with_policies(
        "autoplay", role == WebViewRole::browsing ? WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND : WEBKIT_AUTOPLAY_DENY, nullptr);
}

WebKitWebView* newView(WebViewRole role, WebKitNetworkSession* session, WebKitSettings* settings) {
    WebKitWebsitePolicies* policies = websitePolicies(role);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings,
                                              "website-policies", policies, nullptr));
    g_object_unref(settings);
    g_object_unref(policies);
    g_object_ref_sink(view);
    return view;
}

GtkWidget* hostUnseen(WebKitWebView* view, int width, int height) {
    GtkWidget* host = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(host), width, height);
    gtk_window_set_child(GTK_WINDOW(host), GTK_WIDGET(view));
    gtk_widget_realize(host);
    GtkAllocation allocation{0, 0, width, height};
    gtk_widget_size_allocate(GTK_WIDGET(view), &allocation, -1);
    return host;
}

void keepHelpersQuiet(WebKitWebView* view) {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view)); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_TEXT_VIEW(child)) continue;
        gtk_widget_set_can_focus(child, FALSE);
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(child), FALSE);
    }
}

}  // namespace vesk::web::web_configuration

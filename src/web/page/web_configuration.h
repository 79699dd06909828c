#pragma once
// The base settings of every web view, varied by its role, and the user agent the browser sends.

#include <string>

#include <webkit/webkit.h>

namespace vesk::web {

enum class WebViewRole { browsing, agent, utility };

namespace web_configuration {

// "Vesk/<version>", added to the engine's own user agent.
std::string applicationName();
// The engine's user agent with the application name added.
const std::string& userAgent();

// Settings for a web view of the role.
void apply(WebViewRole role, WebKitSettings* settings);
// Pages drawn on the processor, without the engine's OpenGL compositing: for a software OpenGL, which
// would only add a rasteriser to every web process. Call before the first web view.
void drawPagesWithoutGL();
// Whether pages are drawn without OpenGL whatever the user's hardware acceleration choice.
bool drawsPagesWithoutGL();
// A new settings object with `apply` done; the caller owns it.
WebKitSettings* settings(WebViewRole role);
// Autoplay: sound needs a user action when browsing; agents and utilities never autoplay.
WebKitWebsitePolicies* websitePolicies(WebViewRole role);
// A view of the role in `session` with `settings`, which it takes, and the role's website policies;
// the caller owns the one reference.
WebKitWebView* newView(WebViewRole role, WebKitNetworkSession* session, WebKitSettings* settings);
// A view whose window is never shown has no size: this puts it in a realized window that is never
// presented and allocates it by hand, so its page lays out at that size. The caller destroys the
// returned window.
GtkWidget* hostUnseen(WebKitWebView* view, int width, int height);
// The engine's helper widgets inside a shown view (the text view it reads key bindings with) take
// no keyboard focus, so that Tab past the page's last link leaves the view for the next region, and
// show no cursor: each key the view reads restarts the unseen cursor's blinking, whose ticks would
// have the window draw a frame every refresh for seconds after the key.
void keepHelpersQuiet(WebKitWebView* view);

}  // namespace web_configuration
}  // namespace vesk::web

// Loaded into every web process: tells the view of a page each load the content filters blocked,
// as the engine reports it on the page's console.
#include <webkit/webkit-web-process-extension.h>

namespace {

constexpr char kBlockedPrefix[] = "Content blocker prevented frame displaying ";

void consoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
    const char* text = webkit_console_message_get_text(message);
    if (!text || !g_str_has_prefix(text, kBlockedPrefix)) return;
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("vesk.blocked-load", nullptr), nullptr, nullptr,
                                         nullptr);
}

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "console-message-sent", G_CALLBACK(consoleMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}

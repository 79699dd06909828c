// Loaded into every web process: while HTTPS-Only Mode is on, each request a page makes (its
// navigations, redirects, frames, forms and subresources) leaves over https, unless the user let
// its host through. The rule comes with the process's start and with each change.
#include <webkit/webkit-web-process-extension.h>

#include "core/httpsonly/https_only_rule.h"
#include "web/httpsonly/https_upgrades_protocol.h"

namespace {

vesk::HTTPSOnlyRule rule;

void take(GVariant* value) {
    if (auto given = vesk::HTTPSOnlyRule::fromVariant(value)) rule = std::move(*given);
}

gboolean sendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (auto secure = uri ? rule.upgraded(uri) : std::nullopt) webkit_uri_request_set_uri(request, secure->c_str());
    return FALSE;
}

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

void messageReceived(WebKitWebProcessExtension*, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    if (name && std::string_view(name) == vesk::web::https_upgrades::kMessage) {
        take(webkit_user_message_get_parameters(message));
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, const GVariant* data) {
    if (data) {
        GVariant* given =
            g_variant_lookup_value(const_cast<GVariant*>(data), vesk::web::https_upgrades::kStartKey, nullptr);
        if (given) {
            take(given);
            g_variant_unref(given);
        }
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(messageReceived), nullptr);
}

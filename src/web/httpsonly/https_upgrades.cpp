/*
 * Compares the rule with the last one published and, when they differ, stores it in the start data
 * for later web processes and messages it to the running ones.
 */
#include "web/httpsonly/https_upgrades.h"

#include <optional>

#include <webkit/webkit.h>

#include "web/runtime/web_extensions.h"

namespace vesk::web::https_upgrades {

void publish(const HTTPSOnlyRule& rule) {
    static std::optional<HTTPSOnlyRule> sent;
    // An empty optional equals no rule, so the first call goes on even with a default one.
    if (sent == rule) return;
    sent = rule;
    web_extensions::load();
    WebKitWebContext* context = webkit_web_context_get_default();
    GVariantDict start;
    g_variant_dict_init(&start, nullptr);
    g_variant_dict_insert_value(&start, kStartKey, rule.toVariant());
    webkit_web_context_set_web_process_extensions_initialization_user_data(context, g_variant_dict_end(&start));
    webkit_web_context_send_message_to_all_extensions(context, webkit_user_message_new(kMessage, rule.toVariant()));
}

}  // namespace vesk::web::https_upgrades

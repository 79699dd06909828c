#include "core/httpsonly/https_only_rule.h"

#include <glib.h>

#include "core/site/address.h"
#include "core/site/local_origin.h"

namespace vesk {

std::optional<std::string> HTTPSOnlyRule::upgraded(std::string_view url) const {
    if (!on) return std::nullopt;
    auto parts = parseAddress(url);
    if (!parts || parts->scheme != "http" || !parts->host || parts->host->empty()) return std::nullopt;
    std::string host = LocalOrigin::normalized(*parts->host);
    if (allowedHosts.contains(host)) return std::nullopt;
    if (!upgradesLocalHosts && LocalOrigin::isLocal(host)) return std::nullopt;
    // The scheme is the text before the first ":", whatever its case.
    return "https" + std::string(url.substr(url.find(':')));
}

GVariant* HTTPSOnlyRule::toVariant() const {
    GVariantBuilder hosts;
    g_variant_builder_init(&hosts, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& host : allowedHosts) g_variant_builder_add(&hosts, "s", host.c_str());
    return g_variant_new("(bbas)", on, upgradesLocalHosts, &hosts);
}

std::optional<HTTPSOnlyRule> HTTPSOnlyRule::fromVariant(GVariant* value) {
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE("(bbas)"))) return std::nullopt;
    HTTPSOnlyRule rule;
    gboolean on = FALSE, local = FALSE;
    GVariantIter* hosts = nullptr;
    g_variant_get(value, "(bbas)", &on, &local, &hosts);
    rule.on = on;
    rule.upgradesLocalHosts = local;
    const char* host = nullptr;
    while (g_variant_iter_next(hosts, "&s", &host)) rule.allowedHosts.insert(host);
    g_variant_iter_free(hosts);
    return rule;
}

}  // namespace vesk

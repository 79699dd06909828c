#include "core/site/address.h"

#include <glib.h>

namespace vesk {

std::optional<AddressParts> parseAddress(std::string_view text) {
    std::string owned(text);
    GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    AddressParts parts;
    gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    parts.scheme = scheme;
    g_free(scheme);
    if (const char* host = g_uri_get_host(uri)) parts.host = host;
    parts.port = g_uri_get_port(uri);
    g_uri_unref(uri);
    return parts;
}

}  // namespace vesk

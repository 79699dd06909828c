#include "core/addressbar/address_display.h"

#include <glib.h>
#include <gio/gio.h>

#include "core/text/unicode.h"

namespace vesk {

bool AddressDisplay::isLocalHost(const std::string& host) {
    if (host == "localhost" || host.ends_with(".localhost") || host == "[::1]" || host == "::1") return true;
    GInetAddress* address = g_inet_address_new_from_string(host.c_str());
    if (!address) return false;
    bool local = g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4 &&
                 (g_inet_address_get_is_loopback(address) || g_inet_address_get_is_site_local(address) ||
                  g_inet_address_get_is_link_local(address));
    g_object_unref(address);
    return local;
}

AddressDisplay::AddressDisplay(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    const char* rawHost = uri ? g_uri_get_host(uri) : nullptr;
    if (!uri || !rawHost || !*rawHost) {
        host = address;
        if (uri) g_uri_unref(uri);
        return;
    }
    std::string scheme = unicode::lowercased(g_uri_get_scheme(uri));
    std::string h = unicode::lowercased(rawHost);
    bool local = isLocalHost(h);
    if (scheme == "https") security = Security::secure;
    else if (scheme == "http") security = local ? Security::local : Security::notSecure;
    host = h.starts_with("www.") ? h.substr(4) : h;
    if (int port = g_uri_get_port(uri); port >= 0 && local) host += ":" + std::to_string(port);
    std::string rawPath = g_uri_get_path(uri);
    std::size_t at = 0;
    while (at <= rawPath.size()) {
        std::size_t end = rawPath.find('/', at);
        if (end == std::string::npos) end = rawPath.size();
        std::string piece = rawPath.substr(at, end - at);
        if (!piece.empty()) {
            gchar* decoded = g_uri_unescape_string(piece.c_str(), nullptr);
            path.push_back(decoded ? decoded : piece);
            g_free(decoded);
        }
        at = end + 1;
    }
    g_uri_unref(uri);
}

std::string AddressDisplay::text() const {
    std::string out = host;
    for (const std::string& piece : path) out += " / " + piece;
    return out;
}

}  // namespace vesk

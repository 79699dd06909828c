#include "core/addressbar/address_display.h"

#include <algorithm>
#include <memory>

#include <gio/gio.h>
#include <glib.h>

#include "core/text/unicode.h"

namespace vesk {
namespace {

std::string decoded(const std::string& piece) {
    std::unique_ptr<char, decltype(&g_free)> text(g_uri_unescape_string(piece.c_str(), nullptr), g_free);
    return text ? std::string(text.get()) : piece;
}

}  // namespace

// Local: localhost and its subdomains, loopback addresses, and private or link-local IPv4 ones.
bool AddressDisplay::isLocalHost(const std::string& host) {
    std::string h = unicode::lowercasedASCII(host);
    if (h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"))) return true;
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    std::unique_ptr<GInetAddress, decltype(&g_object_unref)> address(g_inet_address_new_from_string(h.c_str()), g_object_unref);
    if (!address) return false;
    if (g_inet_address_get_is_loopback(address.get())) return true;
    return g_inet_address_get_family(address.get()) == G_SOCKET_FAMILY_IPV4 &&
           (g_inet_address_get_is_site_local(address.get()) || g_inet_address_get_is_link_local(address.get()));
}

AddressDisplay::AddressDisplay(const std::string& address) {
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(address.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr), g_uri_unref);
    const char* parsedHost = uri ? g_uri_get_host(uri.get()) : nullptr;
    if (!uri || !g_uri_get_scheme(uri.get()) || !parsedHost || !*parsedHost) {
        host = address;
        return;
    }
    std::string scheme = unicode::lowercasedASCII(g_uri_get_scheme(uri.get()));
    std::string h = unicode::lowercasedASCII(parsedHost);
    bool local = isLocalHost(h);
    if (scheme == "https") {
        security = Security::secure;
    } else if (scheme == "http") {
        security = local ? Security::local : Security::notSecure;
    }
    host = h.starts_with("www.") ? h.substr(4) : h;
    if (int port = g_uri_get_port(uri.get()); port > 0 && local) host += ":" + std::to_string(port);
    std::string rawPath = g_uri_get_path(uri.get());
    size_t start = 0;
    while (start <= rawPath.size()) {
        size_t end = rawPath.find('/', start);
        if (end == std::string::npos) end = rawPath.size();
        if (end > start) path.push_back(decoded(rawPath.substr(start, end - start)));
        start = end + 1;
    }
}

std::string AddressDisplay::text() const {
    std::string joined = host;
    for (const auto& piece : path) joined += " / " + piece;
    return joined;
}

}  // namespace vesk

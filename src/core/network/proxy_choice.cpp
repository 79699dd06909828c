/*
 * Turns typed text and stored preferences into a proxy choice, and writes a choice back. An
 * address is parsed with GLib and rebuilt from its scheme, host and port alone. Reading sends the
 * stored address through that same parser, so a manual choice read back always holds a URL in this
 * form.
 */
#include "core/network/proxy_choice.h"

#include <glib.h>

#include "core/files/preferences.h"

namespace vesk {
namespace {

constexpr const char* kSchemes[] = {"http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h"};

const char* modeName(ProxyChoice::Mode mode) {
    switch (mode) {
        case ProxyChoice::Mode::none:
            return "none";
        case ProxyChoice::Mode::manual:
            return "manual";
        case ProxyChoice::Mode::system:
            break;
    }
    return "system";
}

// A host name or an IP address, as a proxy's host can be.
bool hostName(const std::string& host) {
    // Tested first because an IPv6 address has colons, which the character list below refuses.
    if (g_hostname_is_ip_address(host.c_str())) return true;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
           std::string::npos;
}

}  // namespace

std::optional<std::string> ProxyChoice::proxyURL(const std::string& typed) {
    std::string text = typed;
    // For text of blanks alone this search gives npos, which erases everything; the next one gives
    // npos + 1, which is 0, a valid start in an empty string.
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.empty()) return std::nullopt;
    // Without a scheme in front, "localhost:8080" would parse as scheme "localhost" with path
    // "8080".
    if (text.find("://") == std::string::npos) text = "http://" + text;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool usable = host && *host && hostName(host) && g_uri_get_port(uri) > 0 && !g_uri_get_userinfo(uri) &&
                  (std::string(g_uri_get_path(uri)).empty() || std::string(g_uri_get_path(uri)) == "/") &&
                  !g_uri_get_query(uri);
    bool known = false;
    for (const char* each : kSchemes) known = known || scheme == each;
    std::string url =
        usable && known
            ? scheme + "://" +
                  (std::string(host).find(':') != std::string::npos ? "[" + std::string(host) + "]" : host) + ":" +
                  std::to_string(g_uri_get_port(uri))
            : "";
    // `host` points into `uri`, so the release has to wait until `url` is built.
    g_uri_unref(uri);
    if (url.empty()) return std::nullopt;
    return url;
}

std::vector<std::string> ProxyChoice::exceptionsFrom(const std::string& typed) {
    std::vector<std::string> hosts;
    std::string current;
    // The added comma closes the last entry; empty pieces are skipped, so "a.lan, *.lan" gives two
    // hosts.
    for (char c : typed + ",") {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n') {
            if (!current.empty()) hosts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return hosts;
}

ProxyChoice ProxyChoice::read(const Preferences& preferences) {
    ProxyChoice choice;
    auto mode = preferences.get<std::string>(kModeKey, "");
    if (mode == "none") choice.mode = Mode::none;
    if (mode == "manual") {
        auto url = proxyURL(preferences.get<std::string>(kAddressKey, ""));
        // Leaves before the exceptions are read, so the result is the plain default choice.
        if (!url) return choice;
        choice.mode = Mode::manual;
        choice.address = *url;
    }
    choice.exceptions = preferences.get<std::vector<std::string>>(kExceptionsKey, {});
    return choice;
}

void ProxyChoice::write(Preferences& preferences) const {
    // An empty address leaves the stored one in place, so a choice without one does not erase it.
    if (!address.empty()) preferences.set(kAddressKey, address);
    preferences.set(kExceptionsKey, exceptions);
    // The mode last: the session follows it with the address already there.
    preferences.set(kModeKey, std::string(modeName(mode)));
}

}  // namespace vesk

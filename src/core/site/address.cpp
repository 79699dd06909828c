/*
 * Reads addresses in two ways: a scan that slices the caller's text and accepts a narrow set of
 * http and https addresses, and a full GLib parse that copies out scheme, host and port. The scan
 * gives nothing as soon as a character or shape falls outside its set, which leaves the address to
 * the full parse. Its results are views, so the text must outlive them.
 */
#include "core/site/address.h"

#include <glib.h>

namespace vesk {
namespace {

bool isHostCharacter(char c) { return g_ascii_isalnum(c) || c == '.' || c == '-'; }

// Unreserved, sub-delimiters, ":", "@", "/" and "?": characters a parse keeps as they are.
bool isPlainCharacter(char c) {
    if (g_ascii_isalnum(c)) return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

bool hasDotSegment(std::string_view path) {
    // Only a segment that is exactly "." or ".." counts: "/a/./b" and "/a/.." match,
    // "/.well-known" and "/..." do not.
    for (std::size_t at = path.find("/."); at != std::string_view::npos; at = path.find("/.", at + 1)) {
        auto rest = path.substr(at + 2);
        if (rest.empty() || rest[0] == '/' || (rest[0] == '.' && (rest.size() == 1 || rest[1] == '/'))) return true;
    }
    return false;
}

}  // namespace

std::optional<PlainWebAddress> plainWebAddress(std::string_view text) {
    PlainWebAddress parts;
    auto colon = text.find("://");
    // The position of "://" fixes the scheme's length, so one further on, inside a path or query,
    // cannot pass for it.
    if (colon == 4 && g_ascii_strncasecmp(text.data(), "http", 4) == 0) parts.scheme = text.substr(0, 4);
    else if (colon == 5 && g_ascii_strncasecmp(text.data(), "https", 5) == 0) parts.scheme = text.substr(0, 5);
    else return std::nullopt;
    std::string_view rest = text.substr(colon + 3);
    std::size_t host = 0;
    while (host < rest.size() && isHostCharacter(rest[host])) ++host;
    if (host == 0) return std::nullopt;
    std::size_t end = host;
    if (end < rest.size() && rest[end] == ':') {
        std::size_t digits = end + 1;
        while (digits < rest.size() && g_ascii_isdigit(rest[digits])) ++digits;
        std::size_t count = digits - end - 1;
        // One to five digits without a leading zero, at most 65535: printed back as written.
        if (count == 0 || count > 5 || rest[end + 1] == '0') return std::nullopt;
        // Both sides have five digits here, so comparing them as text orders them as numbers.
        if (count == 5 && rest.substr(end + 1, 5) > "65535") return std::nullopt;
        end = digits;
    }
    parts.authority = rest.substr(0, end);
    rest.remove_prefix(end);
    auto hash = rest.find('#');
    std::string_view fragment = hash == std::string_view::npos ? std::string_view() : rest.substr(hash + 1);
    parts.hasFragment = hash != std::string_view::npos;
    if (parts.hasFragment) rest = rest.substr(0, hash);
    if (!rest.empty() && rest[0] != '/' && rest[0] != '?') return std::nullopt;
    for (char c : rest) {
        if (!isPlainCharacter(c)) return std::nullopt;
    }
    // The fragment starts after the first "#", and "#" is not a plain character, so a second one
    // fails here.
    for (char c : fragment) {
        if (!isPlainCharacter(c)) return std::nullopt;
    }
    auto question = rest.find('?');
    parts.path = rest.substr(0, question);
    if (question != std::string_view::npos) parts.query = rest.substr(question);
    if (hasDotSegment(parts.path)) return std::nullopt;
    return parts;
}

std::optional<AddressParts> parseAddress(std::string_view text, AddressReading reading) {
    // g_uri_parse needs a terminated string, which a view does not promise.
    std::string owned(text);
    GUriFlags flags = reading == AddressReading::relaxed ? G_URI_FLAGS_PARSE_RELAXED : G_URI_FLAGS_NONE;
    GUri* uri = g_uri_parse(owned.c_str(), flags, nullptr);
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

/*
 * Reads a page's icon links from JSON, ranks their addresses for trying in turn, and derives names
 * under which icons can be kept per host or per page. candidates() drops links with unusable
 * schemes, sorts the rest by kind and declared size, and ends with the conventional /favicon.ico
 * of the page's host. pageKey() extends key(), so both refuse the same addresses.
 */
#include "core/favicons/favicon_link.h"

#include <algorithm>
#include <charconv>

#include <glib.h>

#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

std::string schemeOf(const std::string& url) {
    auto parts = parseAddress(url);
    return parts ? parts->scheme : std::string();
}

// Looks at the last path segment alone, so dots in folders or the query don't count:
// "/v1.2/icon.SVG" gives "svg", while "/.svg" and "/icon" give nothing.
std::string pathExtension(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string path = g_uri_get_path(uri);
    g_uri_unref(uri);
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : unicode::lowercasedASCII(last.substr(dot + 1));
}

bool isSVG(const FaviconLink& link) {
    return unicode::lowercasedASCII(link.type).find("svg") != std::string::npos || pathExtension(link.url) == "svg";
}

bool isVector(const FaviconLink& link) { return isSVG(link) || unicode::lowercasedASCII(link.sizes) == "any"; }

bool isTouchIcon(const FaviconLink& link) {
    return unicode::lowercasedASCII(link.rel).find("apple-touch-icon") != std::string::npos;
}

// Widths outside 1 to this are no sizes.
constexpr long kLargestDeclaredSize = 65536;

// Lower is better, with 32 as the ideal width. Larger icons cost little and smaller ones much: 32
// scores 0, 64 scores 4, 180 scores 18, 16 scores 32. An undeclared size scores 16, the same as a
// width of 24.
long sizeScore(const FaviconLink& link) {
    auto size = link.declaredSize();
    if (!size) return 16;
    if (*size >= 32) return (*size - 32) / 8;
    return (32 - *size) * 2;
}

}  // namespace

std::optional<FaviconLink> FaviconLink::from(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    auto href = json::optionalString(object, "href");
    // The address is the one required part; a missing rel, sizes or type keeps its default.
    if (!href || !parseAddress(*href)) return std::nullopt;
    FaviconLink link;
    link.url = *href;
    if (auto rel = json::optionalString(object, "rel")) link.rel = *rel;
    if (auto sizes = json::optionalString(object, "sizes")) link.sizes = *sizes;
    if (auto type = json::optionalString(object, "type")) link.type = *type;
    return link;
}

// Takes the largest width and ignores heights: "16x16 48X48" gives 48. Pieces that are no plain
// number, such as "any", are skipped without spoiling the others.
std::optional<long> FaviconLink::declaredSize() const {
    std::optional<long> largest;
    std::string text = unicode::lowercasedASCII(sizes);
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        std::string piece = text.substr(start, space - start);
        start = space + 1;
        // Leading x's are passed over, so "x48" counts as 48.
        size_t first = piece.find_first_not_of('x');
        if (first == std::string::npos) continue;
        size_t end = piece.find('x', first);
        std::string width = piece.substr(first, end == std::string::npos ? std::string::npos : end - first);
        const char* begin = width.data();
        // from_chars accepts no plus sign, so one is stepped over here.
        if (!width.empty() && width[0] == '+') ++begin;
        long value = 0;
        auto [stop, error] = std::from_chars(begin, width.data() + width.size(), value);
        // The whole width must be digits: "48px" is cut at the x to "48p" and refused. A number
        // too large for long is reported as an error and skipped too.
        if (error != std::errc() || stop != width.data() + width.size()) continue;
        if (value < 1 || value > kLargestDeclaredSize) continue;
        if (!largest || value > *largest) largest = value;
    }
    return largest;
}

namespace favicons {

// Port and path play no part, so all pages of a host share one key. Bytes other than a-z, 0-9, dot
// and hyphen become underscores, one for each byte of a non-ASCII character.
std::optional<std::string> key(const std::string& pageURL) {
    auto parts = parseAddress(pageURL);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || !parts->host) return std::nullopt;
    std::string host = unicode::lowercasedASCII(*parts->host);
    if (host.empty()) return std::nullopt;
    for (auto& c : host) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!allowed) c = '_';
    }
    return host;
}

std::optional<std::string> pageKey(const std::string& pageURL) {
    auto host = key(pageURL);
    if (!host) return std::nullopt;
    // The fragment is cut off first, so links into different places of one page share a key.
    std::string address = pageURL.substr(0, pageURL.find('#'));
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(), gssize(address.size()));
    // key() never yields an "@", so a page key can't equal a host key. The first 16 hex digits
    // keep 64 bits of the digest.
    std::string result = *host + "@" + std::string(digest, 16);
    g_free(digest);
    return result;
}

std::vector<std::string> candidates(const std::string& pageURL, const std::vector<FaviconLink>& links) {
    std::vector<FaviconLink> kept;
    for (const auto& link : links) {
        std::string scheme = schemeOf(link.url);
        if (scheme == "http" || scheme == "https" || scheme == "data") kept.push_back(link);
    }
    // false sorts before true, so ordinary bitmaps come first, then touch icons, then vector
    // icons, each group by size score. The stable sort leaves ties in the page's own order.
    std::stable_sort(kept.begin(), kept.end(), [](const FaviconLink& a, const FaviconLink& b) {
        return std::make_tuple(isVector(a), isTouchIcon(a), sizeScore(a)) <
               std::make_tuple(isVector(b), isTouchIcon(b), sizeScore(b));
    });
    std::vector<std::string> result;
    auto add = [&](const std::string& url) {
        // An address listed twice keeps its better, earlier place.
        if (std::find(result.begin(), result.end(), url) == result.end()) result.push_back(url);
    };
    for (const auto& link : kept) add(link.url);
    // A page address that can't be parsed still yields the links' own addresses. The port is
    // carried over, and GLib leaves it out of the text when it is -1.
    if (GUri* page = g_uri_parse(pageURL.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        std::string scheme = unicode::lowercasedASCII(g_uri_get_scheme(page));
        if ((scheme == "http" || scheme == "https") && g_uri_get_host(page)) {
            GUri* icon = g_uri_build(G_URI_FLAGS_NONE, scheme.c_str(), nullptr, g_uri_get_host(page),
                                     g_uri_get_port(page), "/favicon.ico", nullptr, nullptr);
            char* text = g_uri_to_string(icon);
            add(text);
            g_free(text);
            g_uri_unref(icon);
        }
        g_uri_unref(page);
    }
    return result;
}

}  // namespace favicons
}  // namespace vesk

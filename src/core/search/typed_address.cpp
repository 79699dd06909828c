/*
 * Sorts typed text in a fixed order: address tries it as a web address, the Preferences overload
 * of resolve then looks for a leading keyword, and what is left becomes a results page unless
 * searchable refuses it. What address hands back is the trimmed text itself, at most with a scheme
 * put in front, because GLib is used there only to check the syntax and read the host. The
 * remaining functions take finished addresses apart.
 */
#include "core/search/typed_address.h"

#include <algorithm>
#include <memory>

#include <glib.h>

#include "core/files/preferences.h"
#include "core/search/user_engines.h"
#include "core/text/folding.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(const std::string& text) { return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr)); }

// Folds ASCII letters only; the bytes of other UTF-8 characters pass through unchanged.
std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return out;
}

bool isLocalHost(const std::string& host) {
    // GLib reports an IPv6 literal without its brackets.
    return host == "localhost" || host.ends_with(".localhost") || host == "[::1]" || host == "::1" ||
           host == "127.0.0.1" || host == "0.0.0.0";
}

std::optional<std::string> parsed(std::string text) {
    if (!parse(text)) return std::nullopt;
    return text;
}

// Text that is neither blank nor an address that must not load.
bool searchable(std::string_view input) {
    std::string lower = lowercase(unicode::trimmed(input));
    if (lower.empty()) return false;
    return !lower.starts_with("javascript:") && !lower.starts_with("data:") && !lower.starts_with("file:");
}

}  // namespace

namespace Address {

std::optional<std::string> address(std::string_view input) {
    std::string t(unicode::trimmed(input));
    if (t.empty()) return std::nullopt;
    if (t.find("://") != std::string::npos) {
        UriPtr uri = parse(t);
        if (!uri) return std::nullopt;
        std::string scheme = lowercase(g_uri_get_scheme(uri.get()));
        const char* host = g_uri_get_host(uri.get());
        if ((scheme == "http" || scheme == "https") && host && *host) return t;
        return std::nullopt;
    }
    for (char32_t c : folding::scalars(t)) {
        if (unicode::isWhiteSpace(c)) return std::nullopt;
    }
    if (t.find('@') != std::string::npos) return std::nullopt;
    UriPtr uri = parse("https://" + t);
    const char* hostText = uri ? g_uri_get_host(uri.get()) : nullptr;
    if (!hostText || !*hostText) return std::nullopt;
    std::string host = hostText;
    if (isLocalHost(host)) return parsed("http://" + t);
    if (host.find('.') != std::string::npos) return parsed("https://" + t);
    return std::nullopt;
}

std::optional<std::string> resolve(std::string_view input, SearchEngine engine) {
    if (auto url = address(input)) return url;
    if (!searchable(input)) return std::nullopt;
    return searchURL(engine, input);
}

std::optional<std::string> resolve(std::string_view input, const Preferences& preferences) {
    if (auto url = address(input)) return url;
    if (auto url = user_search_engines::keywordSearch(preferences, input)) return url;
    if (!searchable(input)) return std::nullopt;
    return defaultSearchURL(preferences, input);
}

std::optional<std::string> resolve(std::string_view input) { return resolve(input, Preferences::shared()); }

std::optional<std::string> host(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return std::nullopt;
    const char* name = g_uri_get_host(uri);
    // The name belongs to uri, so it is copied before the unref.
    std::optional<std::string> found = name && *name ? std::optional<std::string>(name) : std::nullopt;
    g_uri_unref(uri);
    return found;
}

std::optional<std::string> standardizedFile(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    std::optional<std::string> result;
    const char* host = g_uri_get_host(uri);
    bool local =
        g_ascii_strcasecmp(g_uri_get_scheme(uri), "file") == 0 && (!host || !*host || std::string(host) == "localhost");
    char* path = local ? g_uri_unescape_string(g_uri_get_path(uri), nullptr) : nullptr;
    if (path && g_path_is_absolute(path)) {
        // Works on the text of the path alone, so symbolic links are not followed.
        char* canonical = g_canonicalize_filename(path, "/");
        if (char* file = g_filename_to_uri(canonical, nullptr, nullptr)) {
            result = file;
            if (const char* query = g_uri_get_query(uri)) *result += std::string("?") + query;
            if (const char* fragment = g_uri_get_fragment(uri)) *result += std::string("#") + fragment;
            g_free(file);
        }
        g_free(canonical);
    }
    g_free(path);
    g_uri_unref(uri);
    return result;
}

std::string lastPathComponent(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text; a
    // path that ends in a slash gives an empty name.
    std::string last = path.substr(path.rfind('/') + 1);
    char* unescaped = g_uri_unescape_string(last.c_str(), nullptr);
    std::string name = unescaped ? unescaped : last;
    g_free(unescaped);
    return name;
}

}  // namespace Address
}  // namespace vesk

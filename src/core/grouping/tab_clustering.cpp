#include "core/grouping/tab_clustering.h"

#include <glib.h>

#include "core/text/unicode.h"

namespace vesk::tab_clustering {
namespace {

std::string lowered(const char* text) {
    if (!text) return {};
    gchar* down = g_ascii_strdown(text, -1);
    std::string result(down);
    g_free(down);
    return result;
}

std::optional<Json> object(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string normalizeURL(std::string_view url) {
    std::string owned(url);
    GUri* uri = g_uri_parse(owned.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return owned;
    std::string scheme = lowered(g_uri_get_scheme(uri));
    const char* rawHost = g_uri_get_host(uri);
    std::string host = lowered(rawHost);
    std::string path = g_uri_get_path(uri);
    if (path.empty() && rawHost && (scheme == "http" || scheme == "https")) path = "/";
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    GUri* rebuilt = g_uri_build_with_user(GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), scheme.c_str(),
                                          g_uri_get_user(uri), g_uri_get_password(uri), g_uri_get_auth_params(uri),
                                          rawHost ? host.c_str() : nullptr, g_uri_get_port(uri), path.c_str(),
                                          g_uri_get_query(uri), nullptr);
    g_uri_unref(uri);
    gchar* text = g_uri_to_string(rebuilt);
    g_uri_unref(rebuilt);
    if (!text) return owned;
    std::string result(text);
    g_free(text);
    return result;
}

std::optional<Json> extractJSONObject(std::string_view answer) {
    std::string_view text = unicode::trimmed(answer);
    if (text.size() > 5 && text.starts_with("```") && text.ends_with("```")) {
        text = text.substr(3, text.size() - 6);
        if (startsWithNoCase(text, "json")) text.remove_prefix(4);
        text = unicode::trimmed(text);
    }
    if (text.empty()) return std::nullopt;
    if (auto whole = object(text)) return whole;
    auto first = text.find('{');
    auto last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return std::nullopt;
    return object(text.substr(first, last - first + 1));
}

}  // namespace vesk::tab_clustering

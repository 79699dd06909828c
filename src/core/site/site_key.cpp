#include "core/site/site_key.h"

#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {

std::optional<std::string> SiteKey::normalized(std::string_view typed) {
    std::string text = unicode::lowercased(unicode::trimmed(typed));
    if (text.empty()) return std::nullopt;
    auto parts = parseAddress(text.find("://") != std::string::npos ? text : "https://" + text);
    if (!parts || !parts->host) return std::nullopt;
    std::string host = *parts->host;
    if (host.empty() || host.find(' ') != std::string::npos) return std::nullopt;
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.size() > 4 && host.starts_with("www.")) host.erase(0, 4);
    if (host.empty()) return std::nullopt;
    return host;
}

std::optional<std::string> SiteKey::site(std::optional<std::string_view> url) {
    auto host = hostForMatching(url);
    if (!host) return std::nullopt;
    return normalized(*host);
}

std::optional<std::string> SiteKey::hostForMatching(std::optional<std::string_view> url) {
    if (!url) return std::nullopt;
    auto parts = parseAddress(*url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    if (!parts->host || parts->host->empty()) return std::nullopt;
    return unicode::lowercased(*parts->host);
}

bool SiteKey::hostMatches(const std::string& lowerHost, std::string_view rule) {
    std::string lowerRule = unicode::lowercased(rule);
    if (lowerHost == lowerRule) return true;
    // The dot is required: "example.com" covers "a.example.com" but not "myexample.com".
    return lowerHost.size() > lowerRule.size() && lowerHost.ends_with(lowerRule) &&
           lowerHost[lowerHost.size() - lowerRule.size() - 1] == '.';
}

}  // namespace vesk

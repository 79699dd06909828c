#pragma once
// A web origin (scheme, host, port): the unit of site permissions and per-site page facts.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace vesk {

struct SiteOrigin {
    std::string scheme;  // lower case
    std::string host;    // lower case, as the address gives it
    int port = 0;        // 0 for none, a negative port, or the scheme's default (http 80, https 443)

    SiteOrigin(std::string_view scheme, std::string_view host, int port);

    // The origin of an "http" or "https" address with a host; nothing for any other address.
    static std::optional<SiteOrigin> fromURL(std::string_view url);

    // "https://example.com", "http://localhost:3000"; an IPv6 host is written in brackets.
    // Also the origin's description and its stored form.
    std::string key() const;

    bool operator==(const SiteOrigin&) const = default;
    std::strong_ordering operator<=>(const SiteOrigin& other) const { return key() <=> other.key(); }
};

}  // namespace vesk

template <>
struct std::hash<vesk::SiteOrigin> {
    std::size_t operator()(const vesk::SiteOrigin& origin) const noexcept;
};

namespace nlohmann {
// Stored as its key; reading any other text throws std::invalid_argument "Not a web origin: <text>".
template <>
struct adl_serializer<vesk::SiteOrigin> {
    static vesk::SiteOrigin from_json(const vesk::Json& value);
    static void to_json(vesk::Json& value, const vesk::SiteOrigin& origin);
};
}  // namespace nlohmann

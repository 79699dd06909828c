/*
 * Builds, prints, hashes and stores web origins. The constructor brings case and default ports to
 * one form, so equality, hash and key agree for addresses that differ only in those. Storage goes
 * through the key, which is parsed like any other address when read back.
 */
#include "core/site/site_origin.h"

#include <stdexcept>

#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

int defaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

}  // namespace

SiteOrigin::SiteOrigin(std::string_view schemeText, std::string_view hostText, int givenPort)
    : scheme(unicode::lowercased(schemeText)), host(unicode::lowercased(hostText)) {
    // Uses the lowered member, not the argument, because `defaultPort` knows only lower-case
    // names. "HTTPS" with 443 gives 0, while "http" with 443 keeps 443.
    port = givenPort < 0 || givenPort == defaultPort(scheme) ? 0 : givenPort;
}

std::optional<SiteOrigin> SiteOrigin::fromURL(std::string_view url) {
    auto parts = parseAddress(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    if (!parts->host || parts->host->empty()) return std::nullopt;
    return SiteOrigin(parts->scheme, *parts->host, parts->port < 0 ? 0 : parts->port);
}

std::string SiteOrigin::key() const {
    // Brackets keep an IPv6 host apart from the port, so that the key reads back as the same origin.
    bool ipv6 = host.find(':') != std::string::npos;
    std::string text = scheme + "://" + (ipv6 ? "[" + host + "]" : host);
    if (port != 0) text += ":" + std::to_string(port);
    return text;
}

}  // namespace vesk

std::size_t std::hash<vesk::SiteOrigin>::operator()(const vesk::SiteOrigin& origin) const noexcept {
    std::size_t seed = std::hash<std::string>{}(origin.scheme);
    // Shifting the seed into each step makes the order of fields count and keeps equal field
    // hashes from cancelling out. The fields must stay those that equality compares.
    seed ^= std::hash<std::string>{}(origin.host) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<int>{}(origin.port) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

namespace nlohmann {

vesk::SiteOrigin adl_serializer<vesk::SiteOrigin>::from_json(const vesk::Json& value) {
    std::string text = value.get<std::string>();
    auto origin = vesk::SiteOrigin::fromURL(text);
    if (!origin) throw std::invalid_argument("Not a web origin: " + text);
    return *origin;
}

void adl_serializer<vesk::SiteOrigin>::to_json(vesk::Json& value, const vesk::SiteOrigin& origin) {
    value = origin.key();
}

}  // namespace nlohmann

#pragma once
// Site icons: the icon a page shows, the icon links it declares, and the order they are tried in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace vesk {

// A stored site icon: a 64 by 64 PNG.
struct SiteIcon {
    std::string png;
    bool operator==(const SiteIcon&) const = default;
};
using SiteIconPointer = std::shared_ptr<const SiteIcon>;

struct FaviconLink {
    std::string url;
    std::string rel = "icon";
    std::string sizes;
    std::string type;

    // From a page's link description; nothing unless "href" is text that parses as an address.
    static std::optional<FaviconLink> from(const Json& object);
    // The largest declared width, if any.
    std::optional<long> declaredSize() const;
    bool operator==(const FaviconLink&) const = default;
};

namespace favicons {

// The per-host key of a page address: its lower-cased host with characters outside
// [a-z0-9.-] replaced by "_"; nothing unless the address is "http" or "https" with a host.
std::optional<std::string> key(const std::string& pageURL);
// The per-page key: the host key, "@" and a digest of the address without its fragment; nothing
// where `key` gives nothing.
std::optional<std::string> pageKey(const std::string& pageURL);

// Addresses to try, best first, without repeats, ending with the origin's "/favicon.ico".
std::vector<std::string> candidates(const std::string& pageURL, const std::vector<FaviconLink>& links);

}  // namespace favicons
}  // namespace vesk

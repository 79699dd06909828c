#pragma once
// The release feed: fetched over HTTPS with libsoup (no cookies, no cache, redirects only to https
// hosts of the product's domain or the feed's own host, the body capped while it is read), and the
// choice of the offer from its releases.

#include <optional>
#include <stdexcept>
#include <string>

#include <gio/gio.h>

#include "core/release/release_version.h"

namespace vesk {

struct UpdateOffer {
    std::string version;
    std::string page;
    bool operator==(const UpdateOffer&) const = default;
};

namespace update_feed {

inline constexpr std::size_t kMaxBodyBytes = 262144;
inline constexpr const char* kProductDomain = "vesk.app";

// Where the feed lives and which hosts count as the product's; tests point it at a local server.
struct Site {
    std::string domain = kProductDomain;
    std::string feedURL = std::string("https://") + kProductDomain + "/releases.json";
    std::string homePage = std::string("https://") + kProductDomain + "/";
    GTlsDatabase* tlsDatabase = nullptr;  // the system's when null
};

// A fetch that did not yield a body: not HTTP or not status 200 (status), too large, or a transport error.
class FetchError : public std::runtime_error {
public:
    enum class Kind { status, tooLarge, transport };
    FetchError(Kind kind, int status, const std::string& message)
        : std::runtime_error(message), kind(kind), status(status) {}
    Kind kind;
    int status;
};

// Blocking; run it off the main thread. Throws FetchError.
std::string fetch(const Site& site, const std::string& installedVersion);

bool allowsRedirect(const std::string& origin, const std::string& target, const std::string& domain);

// Throws std::runtime_error when the document does not decode.
std::optional<UpdateOffer> offer(const std::string& body, const std::string& current, const ReleaseVersion& system,
                                 const Site& site);

std::string page(const std::optional<std::string>& url, const Site& site);

}  // namespace update_feed
}  // namespace vesk

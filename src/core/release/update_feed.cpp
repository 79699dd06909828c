/*
 * Downloads the release feed over a fresh session and picks the newest release that this system
 * can run. fetch() follows redirects itself, so that each target passes allowsRedirect() before it
 * is requested. offer() then reads the body: it throws when the feed is malformed and returns
 * nothing when no release suits. Links taken from the feed go through page(), which falls back to
 * the home page.
 */
#include "core/release/update_feed.h"

#include <memory>

#include <libsoup/soup.h>

#include "core/base/json.h"
#include "core/network/stream_reading.h"
#include "core/site/address.h"

namespace vesk::update_feed {
namespace {

constexpr int kMaxRedirects = 10;

// Releases its one reference when the scope ends, also when a FetchError is thrown.
template <class T>
using GPointer = std::unique_ptr<T, decltype(&g_object_unref)>;

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

bool isProductHost(const std::string& host, const std::string& domain) {
    std::string h = lower(host), d = lower(domain);
    // The leading dot matters: for "example.org", "dl.example.org" matches but "myexample.org"
    // does not. The size test comes first because the subtraction would wrap around for a shorter
    // host.
    return h == d || (h.size() > d.size() && h.compare(h.size() - d.size() - 1, std::string::npos, "." + d) == 0);
}

// The host of an https address, or none.
std::optional<std::string> httpsHost(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || parts->scheme != "https" || parts->host.value_or("").empty()) return std::nullopt;
    return parts->host;
}

GPointer<SoupSession> makeSession(const Site& site) {
    // A fresh session has no cookie jar, no cache and no credential storage.
    SoupSession* session = soup_session_new_with_options("timeout", 20u, "idle-timeout", 30u, nullptr);
    if (site.tlsDatabase) soup_session_set_tls_database(session, site.tlsDatabase);
    return {session, g_object_unref};
}

GPointer<SoupMessage> makeRequest(const std::string& url, const std::string& installedVersion) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (!message) throw FetchError(FetchError::Kind::transport, 0, "Invalid address " + url);
    // Makes libsoup hand back the 3xx answer instead of following it, which leaves the decision to
    // fetch().
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    soup_message_headers_replace(headers, "User-Agent", ("Vesk/" + installedVersion).c_str());
    soup_message_headers_replace(headers, "Accept", "application/json");
    soup_message_headers_replace(headers, "Accept-Language", "*");
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    return {message, g_object_unref};
}

std::string readCapped(GInputStream* stream) {
    auto read = stream_reading::readUpTo(stream, kMaxBodyBytes);
    if (read.error) throw FetchError(FetchError::Kind::transport, 0, *read.error);
    // The status is fixed at 200 because fetch() reads a body only after that status.
    if (read.overLimit) throw FetchError(FetchError::Kind::tooLarge, 200, "The release feed is too large.");
    return read.body;
}

}  // namespace

// The target must be https, and its host either belongs to the product domain or equals the
// origin's host. fetch() passes the feed address as origin at every hop, so a chain cannot shift
// the comparison to a host it passed through.
bool allowsRedirect(const std::string& origin, const std::string& target, const std::string& domain) {
    auto next = httpsHost(target);
    if (!next) return false;
    if (isProductHost(*next, domain)) return true;
    auto from = parseAddress(origin);
    return from && !from->host.value_or("").empty() && lower(*from->host) == lower(*next);
}

std::string fetch(const Site& site, const std::string& installedVersion) {
    auto session = makeSession(site);
    std::string url = site.feedURL;
    // Counts the first request as hop 0, so ten redirects allow eleven requests.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        auto message = makeRequest(url, installedVersion);
        GError* error = nullptr;
        GInputStream* stream = soup_session_send(session.get(), message.get(), nullptr, &error);
        if (!stream) {
            std::string text = error ? error->message : "The transfer failed.";
            if (error) g_error_free(error);
            throw FetchError(FetchError::Kind::transport, 0, text);
        }
        GPointer<GInputStream> owned(stream, g_object_unref);
        guint status = soup_message_get_status(message.get());
        if (SOUP_STATUS_IS_REDIRECTION(status)) {
            const char* location =
                soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
            if (location) {
                GUri* resolved = g_uri_parse_relative(soup_message_get_uri(message.get()), location, G_URI_FLAGS_NONE, nullptr);
                if (resolved) {
                    char* next = g_uri_to_string(resolved);
                    g_uri_unref(resolved);
                    std::string target = next;
                    g_free(next);
                    if (allowsRedirect(site.feedURL, target, site.domain)) {
                        url = target;
                        continue;
                    }
                }
            }
        }
        // Also reached by a redirect that was refused or had no usable Location, which then fails
        // with its own 3xx status. Other success codes, such as 204, fail as well.
        if (status != SOUP_STATUS_OK)
            throw FetchError(FetchError::Kind::status, static_cast<int>(status), "Status " + std::to_string(status));
        return readCapped(stream);
    }
    throw FetchError(FetchError::Kind::status, 310, "Too many redirects");
}

// Stricter than the redirect rule: the feed's own host is not enough here unless it lies in the
// product domain.
std::string page(const std::optional<std::string>& url, const Site& site) {
    if (url) {
        auto host = httpsHost(*url);
        if (host && isProductHost(*host, site.domain)) return *url;
    }
    return site.homePage;
}

std::optional<UpdateOffer> offer(const std::string& body, const std::string& current, const ReleaseVersion& system,
                                 const Site& site) {
    auto document = json::parse(body);
    if (!document || !document->is_object()) throw std::runtime_error("The release feed is not JSON.");
    const Json* releases = json::member(*document, "releases");
    if (!releases || !releases->is_array()) throw std::runtime_error("The release feed has no releases.");
    // Checks the whole list up front, so one release without a version text rejects the feed, even
    // if a good one precedes it.
    for (const auto& release : *releases)
        if (!json::optionalString(release, "version")) throw std::runtime_error("A release has no version.");
    if (const Json* format = json::member(*document, "format")) {
        // A missing format is accepted; any other than 1 gives no offer, which the update checker
        // shows as up to date, not as a failure.
        if (!format->is_number_integer() || format->get<std::int64_t>() != 1) return std::nullopt;
    }
    auto installed = ReleaseVersion::parse(current);
    if (!installed) return std::nullopt;

    const Json* best = nullptr;
    std::optional<ReleaseVersion> bestVersion;
    // With 1.4 installed on system 6.1, a feed of 1.5 (needs 6.0), 1.6 (needs 6.5) and 1.3 offers
    // 1.5: 1.6 needs a newer system and 1.3 is older.
    for (const auto& release : *releases) {
        auto version = ReleaseVersion::parse(json::string(release, "version"));
        if (!version || *version <= *installed) continue;
        if (const Json* minimum = json::member(release, "minimumSystemVersion"); minimum && !minimum->is_null()) {
            // A minimum that is present but unreadable drops the release, since it cannot be shown
            // to run here; an absent or null one sets no limit.
            auto needed = minimum->is_string() ? ReleaseVersion::parse(minimum->get<std::string>()) : std::nullopt;
            if (!needed || *needed > system) continue;
        }
        // Strictly greater, so of two equal versions such as "1.5" and "1.5.0" the first listed
        // wins.
        if (!bestVersion || *version > *bestVersion) {
            best = &release;
            bestVersion = version;
        }
    }
    if (!best) return std::nullopt;
    // `best` points into `document`, so its link must be read before this function returns. The
    // version is written anew from its parts, so "1.05" is offered as "1.5".
    return UpdateOffer{bestVersion->description(), page(json::optionalString(*best, "url"), site)};
}

}  // namespace vesk::update_feed

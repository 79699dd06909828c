#pragma once
// Syncthing's REST API: one JSON request at a time per call, answered on the main loop. The key goes
// over plain http only to a loopback address, and over https only to the GUI whose certificate is
// the one Syncthing keeps in its folder. Destroying the client cancels what is in flight; those
// answers never run.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/base/outcome.h"
#include "core/sync/syncthing_config.h"

typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;
typedef struct _GTlsCertificate GTlsCertificate;

namespace vesk {

// The failure when Syncthing runs but turns the API key away.
inline constexpr std::string_view kSyncthingRefusedKey =
    "Syncthing refused Vesk's key. Check the API key in Syncthing's settings.";
// The failures where Vesk keeps its key from the address Syncthing's config names.
inline constexpr std::string_view kSyncthingPlainAway =
    "Syncthing's GUI listens without TLS on an address other than this machine's own, so Vesk does not send it "
    "its key. Turn on HTTPS for the GUI in Syncthing's settings.";
inline constexpr std::string_view kSyncthingNoCertificate =
    "Syncthing's GUI uses HTTPS, but its certificate (https-cert.pem in Syncthing's folder) cannot be read, so "
    "Vesk does not send it its key.";
inline constexpr std::string_view kSyncthingWrongCertificate =
    "What answers at Syncthing's address does not hold the certificate in Syncthing's folder, so Vesk did not send "
    "it its key.";

// Whether a failure is Syncthing's answer, or Vesk's refusal to talk to it, rather than no answer.
// A missing certificate is none: Syncthing makes it on its first start, so it has not run yet.
bool isRefusal(std::string_view failure);

// Why the key must not go to `access`, or nothing when it may.
std::optional<std::string_view> keyExposure(const SyncthingAccess& access);

class SyncthingClient {
public:
    using Answer = std::function<void(Outcome<Json>)>;

    explicit SyncthingClient(SyncthingAccess access);
    ~SyncthingClient();
    SyncthingClient(const SyncthingClient&) = delete;
    SyncthingClient& operator=(const SyncthingClient&) = delete;

    const SyncthingAccess& access() const { return access_; }

    // `path` starts with "/rest/"; `body` is sent as JSON unless null. An answer that is not JSON
    // (an empty 200 included) is an empty object; a failure is a sentence without the key in it.
    void request(const std::string& method, const std::string& path, const Json& body, Answer answer);
    void get(const std::string& path, Answer answer) { request("GET", path, nullptr, std::move(answer)); }

private:
    SyncthingAccess access_;
    GTlsCertificate* pinned_ = nullptr;  // parsed from access_.certificate for https
    SoupSession* session_;
    GCancellable* cancellable_;
};

}  // namespace vesk

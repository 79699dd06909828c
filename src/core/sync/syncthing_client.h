#pragma once
// Syncthing's REST API on loopback: one JSON request at a time per call, answered on the main loop.
// Destroying the client cancels what is in flight; those answers never run.

#include <functional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/base/outcome.h"
#include "core/sync/syncthing_config.h"

typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace vesk {

// The failure when Syncthing runs but turns the API key away.
inline constexpr std::string_view kSyncthingRefusedKey =
    "Syncthing refused Vesk's key. Check the API key in Syncthing's settings.";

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
    SoupSession* session_;
    GCancellable* cancellable_;
};

}  // namespace vesk

#pragma once
// The persistent network session of normal windows: website data and cache in a folder of their
// own, and cookies kept across launches in an SQLite file beside the website data; the proxy every
// session of pages goes through.

#include <filesystem>
#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/network/proxy_choice.h"

namespace vesk {
class Preferences;
}

namespace vesk::web::network_session {

// The cookie file of a session made on `folder`.
std::filesystem::path cookieFile(const std::filesystem::path& folder);

// A new session over `folder` ("Data" and "Cache" in it, made 0700 when missing), its cookies read
// from and written to `cookieFile(folder)`. The caller owns the reference.
WebKitNetworkSession* persistent(const std::filesystem::path& folder);

// Runs `apply` now and after each change of a preference `concerns` names, while the session lives.
void followPreferences(WebKitNetworkSession* session, Preferences& preferences,
                       std::function<bool(const std::string& key)> concerns, std::function<void()> apply);
// Sends the session's requests through the proxy chosen.
void applyProxy(WebKitNetworkSession* session, const ProxyChoice& choice);
// Applies the stored proxy choice to the session now and whenever it changes, while the session lives.
void followProxy(WebKitNetworkSession* session, Preferences& preferences);

}  // namespace vesk::web::network_session

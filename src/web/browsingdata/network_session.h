#pragma once
// The persistent network session of normal windows: website data and cache in a folder of their
// own, and cookies kept across launches in an SQLite file beside the website data.

#include <filesystem>

#include <webkit/webkit.h>

namespace vesk::web::network_session {

// The cookie file of a session made on `folder`.
std::filesystem::path cookieFile(const std::filesystem::path& folder);

// A new session over `folder` ("Data" and "Cache" in it, made 0700 when missing), its cookies read
// from and written to `cookieFile(folder)`. The caller owns the reference.
WebKitNetworkSession* persistent(const std::filesystem::path& folder);

}  // namespace vesk::web::network_session

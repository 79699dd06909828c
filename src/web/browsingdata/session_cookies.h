#pragma once
// Session cookies (those without an expiry) live only in the engine's memory. While the session
// runs they are also kept in a private file beside the cookie file, so that a launch that restores
// the tabs restores their sign-ins too; a launch that does not drops them.

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"

namespace vesk::web {

class SessionCookies {
public:
    // The file of a session made on `folder` (web::network_session::persistent).
    static std::filesystem::path file(const std::filesystem::path& folder);

    // Watches the cookies of `session`. With `restoring`, first hands the engine the session
    // cookies kept in `file`; without, removes the file. Call it before the session's first page.
    SessionCookies(WebKitNetworkSession* session, std::filesystem::path file, bool restoring);
    ~SessionCookies();
    SessionCookies(const SessionCookies&) = delete;
    SessionCookies& operator=(const SessionCookies&) = delete;

    // Writes the session cookies a change left unwritten, waiting for the engine's answer (at quit).
    void flush();

private:
    void restore();
    // Hands the engine `cookies` and waits for its answers.
    void add(const std::vector<SoupCookie*>& cookies, std::chrono::steady_clock::time_point deadline);
    // The name, domain and path of every cookie the engine holds.
    std::set<std::string> heldKeys(std::chrono::steady_clock::time_point deadline);
    void fetch();
    void keep(GList* cookies);
    static void onChanged(WebKitCookieManager*, gpointer self);

    WebKitNetworkSession* session_;  // owned
    std::filesystem::path file_;
    gulong changedHandler_ = 0;
    OwnedTimer debounce_;
    int fetching_ = 0;
    bool toldOfChange_ = false;
    Lifetime life_;
};

}  // namespace vesk::web

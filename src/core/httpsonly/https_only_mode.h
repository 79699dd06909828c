#pragma once
// HTTPS-Only Mode: while the preference is on, an http address is tried over https first; a host
// the user let through over http stays so until the browser quits. This computer's own and local
// network hosts are left as they are, as they rarely have certificates.

#include <optional>
#include <set>
#include <string>

#include "core/httpsonly/https_only_rule.h"

namespace vesk {

class Preferences;

class HTTPSOnlyMode {
public:
    static constexpr const char* key = "VeskHTTPSOnlyMode";

    // `upgradesLocalHosts`: local hosts are tried over https too.
    explicit HTTPSOnlyMode(Preferences& preferences, bool upgradesLocalHosts = false);

    bool isOn() const;
    // What the mode upgrades now.
    HTTPSOnlyRule rule() const;
    // The https address to try for `url`, or nothing: the mode is off, the address is not http, its
    // host is local or was let through.
    std::optional<std::string> upgraded(const std::string& url) const;
    // The http address's host loads over http from now on, for this run.
    void allowHTTP(const std::string& url);

private:
    Preferences& preferences_;
    bool upgradesLocalHosts_;
    std::set<std::string> allowedHosts_;
};

}  // namespace vesk

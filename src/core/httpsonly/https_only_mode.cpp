#include "core/httpsonly/https_only_mode.h"

#include "core/files/preferences.h"
#include "core/site/address.h"
#include "core/site/local_origin.h"

namespace vesk {

HTTPSOnlyMode::HTTPSOnlyMode(Preferences& preferences, bool upgradesLocalHosts)
    : preferences_(preferences), upgradesLocalHosts_(upgradesLocalHosts) {}

bool HTTPSOnlyMode::isOn() const { return preferences_.get<bool>(key, false); }

HTTPSOnlyRule HTTPSOnlyMode::rule() const { return {isOn(), upgradesLocalHosts_, allowedHosts_}; }

std::optional<std::string> HTTPSOnlyMode::upgraded(const std::string& url) const { return rule().upgraded(url); }

void HTTPSOnlyMode::allowHTTP(const std::string& url) {
    auto parts = parseAddress(url);
    if (parts && parts->scheme == "http" && parts->host && !parts->host->empty()) {
        allowedHosts_.insert(LocalOrigin::normalized(*parts->host));
    }
}

}  // namespace vesk

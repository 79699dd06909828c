#include "core/httpsonly/https_only_mode.h"

#include "core/files/preferences.h"
#include "core/site/address.h"
#include "core/site/local_origin.h"

namespace vesk {
namespace {

// The lower-case host of an http address; nothing for anything else.
std::optional<std::string> httpHost(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || parts->scheme != "http" || !parts->host || parts->host->empty()) return std::nullopt;
    return LocalOrigin::normalized(*parts->host);
}

}  // namespace

HTTPSOnlyMode::HTTPSOnlyMode(Preferences& preferences, bool upgradesLocalHosts)
    : preferences_(preferences), upgradesLocalHosts_(upgradesLocalHosts) {}

bool HTTPSOnlyMode::isOn() const { return preferences_.get<bool>(key, false); }

std::optional<std::string> HTTPSOnlyMode::upgraded(const std::string& url) const {
    if (!isOn()) return std::nullopt;
    auto host = httpHost(url);
    if (!host || allowedHosts_.contains(*host)) return std::nullopt;
    if (!upgradesLocalHosts_ && LocalOrigin::isLocal(*host)) return std::nullopt;
    // The scheme is the text before the first ":", whatever its case.
    return "https" + url.substr(url.find(':'));
}

void HTTPSOnlyMode::allowHTTP(const std::string& url) {
    if (auto host = httpHost(url)) allowedHosts_.insert(*host);
}

}  // namespace vesk

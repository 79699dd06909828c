#pragma once
// A network session's website data by type name: the names the browsing data cleaner chooses from,
// and their removal.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <webkit/webkit.h>

#include "core/base/dates.h"

namespace vesk::web::website_data {

// Every type the engine keeps, by name ("cookies", "diskCache", …).
const std::set<std::string>& typeNames();
// The engine's flags for the named types; unknown names are skipped.
WebKitWebsiteDataTypes typesNamed(const std::set<std::string>& names);

// Removes the named types changed since `since` (all without one) from the session; `done` gets
// the engine's error message, or none, on the main loop.
void remove(WebKitNetworkSession* session, const std::set<std::string>& names, std::optional<Date> since, Date now,
            std::function<void(std::optional<std::string>)> done);

// Removes the cookies of the sites of `hosts` (the engine keeps cookies by site: a host's own name
// or a domain it lies in) and checks that they went; `done` gets how many sites had cookies, or a
// sentence saying what was kept, on the main loop.
void removeCookies(WebKitNetworkSession* session, const std::set<std::string>& hosts,
                   std::function<void(int sites, std::optional<std::string> error)> done);

}  // namespace vesk::web::website_data

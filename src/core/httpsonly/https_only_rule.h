#pragma once
// Which http addresses HTTPS-Only Mode sends over https instead, as one value: the tabs ask it
// before a load, and the web processes get a copy to change each request of their pages.

#include <optional>
#include <set>
#include <string>
#include <string_view>

typedef struct _GVariant GVariant;

namespace vesk {

struct HTTPSOnlyRule {
    bool on = false;
    // Local hosts (loopback, ".local", private IPv4) are upgraded too.
    bool upgradesLocalHosts = false;
    // Lower-case hosts the user let through over http.
    std::set<std::string> allowedHosts;

    // The https address to try for `url`, or nothing: the rule is off, the address is not http,
    // its host is local or was let through.
    std::optional<std::string> upgraded(std::string_view url) const;

    // A new floating "(bbas)" value, and back; nothing for a value of another shape.
    GVariant* toVariant() const;
    static std::optional<HTTPSOnlyRule> fromVariant(GVariant* value);

    bool operator==(const HTTPSOnlyRule&) const = default;
};

}  // namespace vesk

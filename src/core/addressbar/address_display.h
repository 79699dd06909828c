#pragma once
// An address as the browser shows it at rest: the host without "www.", the path as decoded
// breadcrumbs, and the security kind that picks the padlock or the warning.

#include <string>
#include <vector>

namespace vesk {

struct AddressDisplay {
    enum class Security { secure, local, notSecure, other };

    Security security = Security::other;
    std::string host;
    std::vector<std::string> path;

    AddressDisplay() = default;
    explicit AddressDisplay(const std::string& address);

    static AddressDisplay empty() { return {}; }
    // "localhost", "*.localhost", "::1", or digits and dots only.
    static bool isLocalHost(const std::string& host);

    // The host and the path components joined by " / ".
    std::string text() const;

    bool operator==(const AddressDisplay&) const = default;
};

}  // namespace vesk

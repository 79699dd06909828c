#pragma once
// The proxy pages go through: the system's settings, none, or an address the user gives with the
// hosts reached without it, as the preferences keep them.

#include <optional>
#include <string>
#include <vector>

namespace vesk {

class Preferences;

struct ProxyChoice {
    static constexpr const char* kModeKey = "VeskProxyMode";
    static constexpr const char* kAddressKey = "VeskProxyAddress";
    static constexpr const char* kExceptionsKey = "VeskProxyExceptions";

    enum class Mode { system, none, manual };

    Mode mode = Mode::system;
    std::string address;                  // a proxy URL, for manual
    std::vector<std::string> exceptions;  // hosts, domains ("*.lan") or networks reached directly

    // The stored choice; a manual one without a usable address reads as the system's.
    static ProxyChoice read(const Preferences& preferences);
    void write(Preferences& preferences) const;

    // The proxy URL of a typed address: "host:port" is taken as an HTTP proxy; schemes http, https,
    // socks, socks4, socks4a, socks5 and socks5h. Nothing for anything else.
    static std::optional<std::string> proxyURL(const std::string& typed);
    // Exceptions typed with commas or spaces between them.
    static std::vector<std::string> exceptionsFrom(const std::string& typed);
    bool operator==(const ProxyChoice&) const = default;
};

}  // namespace vesk

#pragma once
// Whether an address points at this computer, and whether a server listening here answers for it.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// This computer's host names and interface addresses (in normal form), read again at most every
// 5 seconds. Safe to ask from any thread.
class ThisMac {
public:
    using Reader = std::function<std::set<std::string>()>;
    using Clock = std::function<double()>;  // seconds of uptime

    static ThisMac& shared();

    // Tests pass their own reader and clock.
    explicit ThisMac(Reader read = readSystem, Clock now = uptime);

    std::set<std::string> hosts();

    // The host name (lower case, and with ".local" when undotted) and every IPv4 and IPv6
    // interface address; what cannot be read is skipped.
    static std::set<std::string> readSystem();
    static double uptime();

private:
    Reader read_;
    Clock now_;
    std::mutex lock_;
    std::set<std::string> cached_;
    std::optional<double> readAt_;
};

namespace LocalOrigin {

// Lower case, "[" and "]" trimmed from both ends, cut before the first "%".
std::string normalized(std::string_view host);
std::optional<std::array<std::uint8_t, 4>> ipv4(std::string_view host);
bool isLoopback(std::string_view host);
bool isThisMac(std::string_view host, ThisMac& mac = ThisMac::shared());
// Whether a server listening on `boundTo` answers requests made to `host`.
bool serves(std::string_view host, const std::vector<std::string>& boundTo, ThisMac& mac = ThisMac::shared());
// The host of an http or https address ("" when it has none); nothing for other addresses.
std::optional<std::string> httpHost(std::string_view address);
// Loopback, a ".local" name or a private IPv4 address.
bool isLocal(std::string_view host);
// The port of an http or https address on a local host (explicit, else 443 or 80).
std::optional<int> port(std::string_view address);

}  // namespace LocalOrigin

}  // namespace vesk

/*
 * Decides whether a host is this computer and whether a server bound to given addresses answers
 * for it. Hosts are compared as text in one normal form, so interface addresses, listening
 * addresses and the hosts of URLs meet in the same shape. Loopback is settled from the text alone;
 * other hosts are looked up in a set that ThisMac caches behind a mutex. The functions that take a
 * whole address parse it first and accept only http and https.
 */
#include "core/site/local_origin.h"

#include <algorithm>
#include <charconv>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>

#include "core/site/address.h"

namespace vesk {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = g_ascii_tolower(c);
    return result;
}

// A colon is enough to tell an IPv6 address from a name, since host names cannot hold one.
bool isIPv4OrHasColon(const std::string& host) {
    return LocalOrigin::ipv4(host).has_value() || host.find(':') != std::string::npos;
}

}  // namespace

ThisMac& ThisMac::shared() {
    static ThisMac instance;
    return instance;
}

ThisMac::ThisMac(Reader read, Clock now) : read_(std::move(read)), now_(std::move(now)) {}

std::set<std::string> ThisMac::hosts() {
    // The lock is held through the read, so a caller that arrives during a refresh waits instead
    // of starting a second one beside it. The result is copied out under the same lock.
    std::lock_guard guard(lock_);
    double now = now_();
    // An empty `readAt_` forces the first read whatever the clock says. A set read at 100.0 still
    // serves at 105.0 and is replaced after that.
    if (!readAt_ || now - *readAt_ > 5.0) {
        cached_ = read_();
        readAt_ = now;
    }
    return cached_;
}

double ThisMac::uptime() {
    timespec now{};
    // This clock ignores changes to the wall clock and goes on counting during sleep, so a set
    // read before a long sleep counts as old on waking.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::set<std::string> ThisMac::readSystem() {
    std::set<std::string> hosts;
    char name[256] = {};
    // One byte is held back because a name that is cut short may come without a terminator; the
    // zeroed last byte then ends it.
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') {
        std::string host = lower(name);
        hosts.insert(host);
        if (host.find('.') == std::string::npos) hosts.insert(host + ".local");
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return hosts;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address is listed with a null pointer.
        if (!entry->ifa_addr) continue;
        int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        char numeric[1025] = {};
        if (getnameinfo(entry->ifa_addr, length, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        // A link-local address prints with its zone, as in "fe80::1%eth0"; the normal form stored
        // is "fe80::1".
        std::string address = LocalOrigin::normalized(numeric);
        if (!address.empty()) hosts.insert(address);
    }
    freeifaddrs(list);
    return hosts;
}

namespace LocalOrigin {

std::string normalized(std::string_view host) {
    std::string text = lower(host);
    auto isBracket = [](char c) { return c == '[' || c == ']'; };
    auto first = std::find_if_not(text.begin(), text.end(), isBracket);
    // The reverse search stops at `first`, so a text of brackets alone gives an empty range
    // instead of crossed ends.
    auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isBracket).base();
    text = std::string(first, last);
    if (auto zone = text.find('%'); zone != std::string::npos) text.erase(zone);
    return text;
}

std::optional<std::array<std::uint8_t, 4>> ipv4(std::string_view host) {
    std::string text = normalized(host);
    std::array<std::uint8_t, 4> numbers{};
    std::size_t part = 0, start = 0;
    while (true) {
        std::size_t end = text.find('.', start);
        std::string_view piece = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == 4 || piece.empty() || piece.size() > 3) return std::nullopt;
        if (!std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        int value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (value > 255) return std::nullopt;
        numbers[part++] = std::uint8_t(value);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (part != 4) return std::nullopt;
    return numbers;
}

bool isLoopback(std::string_view host) {
    std::string text = normalized(host);
    if (text == "localhost" || text.ends_with(".localhost") || text == "::1") return true;
    auto numbers = ipv4(text);
    return numbers && (*numbers)[0] == 127;
}

bool isThisMac(std::string_view host, ThisMac& mac) {
    std::string text = normalized(host);
    if (text.empty()) return false;
    if (isLoopback(text)) return true;
    return mac.hosts().contains(text);
}

bool serves(std::string_view host, const std::vector<std::string>& boundTo, ThisMac& mac) {
    std::string text = normalized(host);
    // A host that is not this computer is refused even when the server is bound to "*".
    if (!isThisMac(text, mac)) return false;
    std::vector<std::string> bound;
    for (const auto& address : boundTo) bound.push_back(normalized(address));
    if (std::ranges::find(bound, "*") != bound.end()) return true;
    if (isLoopback(text)) return std::ranges::any_of(bound, [](const std::string& a) { return isLoopback(a); });
    // A name does not say which interface it means, so a binding to any non-loopback entry of this
    // computer's set will do. A numeric host must equal a bound address.
    if (!isIPv4OrHasColon(text)) {
        auto hosts = mac.hosts();
        return std::ranges::any_of(bound, [&](const std::string& a) { return !isLoopback(a) && hosts.contains(a); });
    }
    return std::ranges::find(bound, text) != bound.end();
}

std::optional<std::string> httpHost(std::string_view address) {
    auto parts = parseAddress(address);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    return parts->host.value_or("");
}

bool isLocal(std::string_view host) {
    std::string text = normalized(host);
    if (isLoopback(text) || text.ends_with(".local")) return true;
    auto numbers = ipv4(text);
    if (!numbers) return false;
    int a = (*numbers)[0], b = (*numbers)[1];
    return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

std::optional<int> port(std::string_view address) {
    auto parts = parseAddress(address);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    if (!isLocal(parts->host.value_or(""))) return std::nullopt;
    // Port 0 and the -1 of an address without a port both fall through to the scheme's default.
    if (parts->port > 0) return parts->port;
    return parts->scheme == "https" ? 443 : 80;
}

}  // namespace LocalOrigin

}  // namespace vesk

#include "core/composer/composer_services.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include <gio/gio.h>

#include "core/base/identifiers.h"
#include "core/base/lifetime.h"
#include "core/base/main_loop.h"
#include "core/base/timer.h"
#include "core/network/port_probe.h"

namespace vesk {
namespace {

// Whether one of the addresses names this machine ("localhost", 127.0.0.0/8, ::1), which needs
// no network to reach. Never resolves a name.
bool anyEndpointOnThisMachine(const std::vector<std::string>& endpoints) {
    for (const auto& endpoint : endpoints) {
        GError* error = nullptr;
        GSocketConnectable* address = g_network_address_parse_uri(endpoint.c_str(), 443, &error);
        if (!address) {
            g_clear_error(&error);
            continue;
        }
        std::string host = g_network_address_get_hostname(G_NETWORK_ADDRESS(address));
        g_object_unref(address);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        bool local = g_ascii_strcasecmp(host.c_str(), "localhost") == 0;
        if (!local && g_hostname_is_ip_address(host.c_str())) {
            GInetAddress* inet = g_inet_address_new_from_string(host.c_str());
            local = inet && g_inet_address_get_is_loopback(inet);
            if (inet) g_object_unref(inet);
        }
        if (local) return true;
    }
    return false;
}

// GNetworkMonitor's "network-available", reported on the main loop. Without a network (no default
// route) an agent may still reach its model service, on this machine, on a local network or through
// a proxy: an agent is cut off only when its own service accepts no connection. A service can come
// back with no change of route, so while one is cut off its probe runs again every `recheck`.
class SystemNetwork : public NetworkSource {
public:
    SystemNetwork(std::map<AgentProvider, std::string> endpoints, std::chrono::milliseconds recheck)
        : endpoints_(std::move(endpoints)), recheckEvery_(recheck) {}
    ~SystemNetwork() override { cancel(); }

    void start(std::function<void(const Unreachable&)> changed) override {
        cancel();
        changed_ = std::move(changed);
        monitor_ = g_network_monitor_get_default();
        handler_ = g_signal_connect(monitor_, "network-changed",
                                    G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                        static_cast<SystemNetwork*>(data)->check(available);
                                    }),
                                    this);
        check(g_network_monitor_get_network_available(monitor_));
    }

    void cancel() override {
        if (monitor_ && handler_) g_signal_handler_disconnect(monitor_, handler_);
        handler_ = 0;
        monitor_ = nullptr;
        changed_ = nullptr;
        reported_.reset();
        recheckTimer_.cancel();
        life_.renew();
    }

private:
    static constexpr double kProbeTimeout = 5;

    // One probe per agent whose service is elsewhere; the answer goes out when all are in and it
    // differs from the last: the monitor also signals changes that leave the default route as it
    // was, such as an address added.
    void check(bool available) {
        recheckTimer_.cancel();
        std::uint64_t check = ++checks_;
        // The loop itself counts as one answer still to come, so that a probe answering at once
        // cannot end the check early.
        auto pending = std::make_shared<std::size_t>(1);
        auto unreachable = std::make_shared<Unreachable>();
        auto answered = [this, check, pending, unreachable] {
            if (--*pending == 0 && check == checks_) report(*unreachable);
        };
        for (const auto& [agent, endpoint] : endpoints_) {
            if (available || anyEndpointOnThisMachine({endpoint})) continue;
            ++*pending;
            PortProbe::anyAccepts({endpoint}, kProbeTimeout, life_.guard([agent, unreachable, answered](bool accepted) {
                if (!accepted) unreachable->insert(agent);
                answered();
            }));
        }
        main_loop::post(life_.guard(answered));
    }

    void report(const Unreachable& unreachable) {
        // Only a check without a network finds an agent cut off.
        if (!unreachable.empty() && monitor_) {
            recheckTimer_.once(recheckEvery_,
                               life_.guard([this] { check(g_network_monitor_get_network_available(monitor_)); }));
        }
        if (reported_ == unreachable) return;
        reported_ = unreachable;
        if (changed_) changed_(unreachable);
    }

    std::map<AgentProvider, std::string> endpoints_;
    std::chrono::milliseconds recheckEvery_;
    GNetworkMonitor* monitor_ = nullptr;
    gulong handler_ = 0;
    std::function<void(const Unreachable&)> changed_;
    // Only the newest check answers.
    std::uint64_t checks_ = 0;
    std::optional<Unreachable> reported_;
    OwnedTimer recheckTimer_;
    Lifetime life_;
};

}  // namespace

bool NetworkSource::onThisMachine(const std::vector<std::string>& endpoints) { return anyEndpointOnThisMachine(endpoints); }

std::unique_ptr<NetworkSource> NetworkSource::system(std::map<AgentProvider, std::string> endpoints,
                                                     std::chrono::milliseconds recheck) {
    return std::make_unique<SystemNetwork>(std::move(endpoints), recheck);
}

std::set<std::string> MapRoute::candidates() const {
    std::set<std::string> ids(alternates.begin(), alternates.end());
    if (best) ids.insert(*best);
    return ids;
}

ProjectsScreenState::ProjectsScreenState(Preferences* preferences)
    : mode(preferences && preferences->get<std::string>(kModeKey, "") == "list" ? Mode::list : Mode::map, preferences) {}

void ProjectsScreenState::StoredMode::set(Mode next) {
    if (preferences_) preferences_->set(kModeKey, std::string(rawValue(next)));
    Published<Mode>::set(next);
}

std::string_view ProjectsScreenState::rawValue(Mode mode) { return mode == Mode::list ? "list" : "map"; }

void ProjectsScreenState::requestZoom(ZoomCommand command) { zoomRequest.set(ZoomRequest{newUUID(), command}); }

double ProjectsScreenState::step(double magnification, bool up) {
    static constexpr double kSteps[] = {0.5, 0.6, 0.7, 0.75, 0.85, 1.0, 1.25, 1.5, 1.75, 2.0};
    if (up) {
        for (double s : kSteps)
            if (s > magnification + 0.001) return s;
        return 2.0;
    }
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < magnification - 0.001) return *it;
    return 0.5;
}

}  // namespace vesk

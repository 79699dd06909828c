#include "core/composer/composer_services.h"

#include <gio/gio.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"

namespace vesk {
namespace {

// GNetworkMonitor's "network-available", reported on the main loop.
class SystemNetwork : public NetworkSource {
public:
    ~SystemNetwork() override { cancel(); }

    void start(std::function<void(bool)> changed) override {
        cancel();
        changed_ = std::make_shared<std::function<void(bool)>>(std::move(changed));
        monitor_ = g_network_monitor_get_default();
        handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                                        auto* self = static_cast<SystemNetwork*>(data);
                                        self->report(!available);
                                    }),
                                    this);
        report(!g_network_monitor_get_network_available(monitor_));
    }

    void cancel() override {
        if (monitor_ && handler_) g_signal_handler_disconnect(monitor_, handler_);
        handler_ = 0;
        monitor_ = nullptr;
        changed_.reset();
    }

private:
    void report(bool offline) {
        std::weak_ptr<std::function<void(bool)>> weak = changed_;
        main_loop::post([weak, offline] {
            if (auto changed = weak.lock()) (*changed)(offline);
        });
    }

    GNetworkMonitor* monitor_ = nullptr;
    gulong handler_ = 0;
    std::shared_ptr<std::function<void(bool)>> changed_;
};

}  // namespace

std::unique_ptr<NetworkSource> NetworkSource::system() { return std::make_unique<SystemNetwork>(); }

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

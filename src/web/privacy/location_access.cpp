#include "web/privacy/location_access.h"

#include <algorithm>
#include <memory>

#include <geoclue.h>

namespace vesk::web {

LocationAccess::LocationAccess(Connect connect) : connect_(std::move(connect)) {}

LocationAccess& LocationAccess::shared() {
    static LocationAccess* access = [] {
        auto* made = new LocationAccess(geoclueConnect());
        made->attach(webkit_web_context_get_geolocation_manager(webkit_web_context_get_default()));
        return made;
    }();
    return *access;
}

void LocationAccess::request(std::function<void(SystemLocationAnswer)> done) {
    if (granted_) {
        done(SystemLocationAnswer::granted);
        return;
    }
    waiting_.push_back(std::move(done));
    if (waiting_.size() > 1) return;
    std::weak_ptr<bool> alive = alive_;
    connect_(
        [this, alive](SystemLocationAnswer answer) {
            if (!alive.expired()) answered(answer);
        },
        [this, alive](const GeoPosition& position) {
            if (!alive.expired()) received(position);
        });
}

void LocationAccess::answered(SystemLocationAnswer answer) {
    granted_ = answer == SystemLocationAnswer::granted;
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& callback : callbacks) callback(answer);
}

void LocationAccess::received(const GeoPosition& position) {
    last_ = position;
    for (auto* manager : watching_) {
        WebKitGeolocationPosition* shown = webkit_geolocation_position_new(position.latitude, position.longitude, position.accuracy);
        webkit_geolocation_manager_update_position(manager, shown);
        webkit_geolocation_position_free(shown);
    }
}

void LocationAccess::attach(WebKitGeolocationManager* manager) {
    struct Hook {
        LocationAccess* access;
        std::weak_ptr<bool> alive;
    };
    auto* hook = new Hook{this, alive_};
    // Handling "start" keeps the engine's own provider off: positions come from here.
    g_signal_connect_data(manager, "start", G_CALLBACK(+[](WebKitGeolocationManager* source, Hook* h) -> gboolean {
                              if (h->alive.expired()) return FALSE;
                              auto& watching = h->access->watching_;
                              if (std::find(watching.begin(), watching.end(), source) == watching.end()) watching.push_back(source);
                              if (h->access->last_) h->access->received(*h->access->last_);
                              return TRUE;
                          }),
                          hook, [](gpointer data, GClosure*) { delete static_cast<Hook*>(data); }, GConnectFlags{});
    g_signal_connect(manager, "stop", G_CALLBACK(+[](WebKitGeolocationManager* source, Hook* h) {
                         if (!h->alive.expired()) std::erase(h->access->watching_, source);
                     }),
                     hook);
}

LocationAccess::Connect geoclueConnect() {
    return [](std::function<void(SystemLocationAnswer)> answered, LocationAccess::Feed feed) {
        struct Asking {
            std::function<void(SystemLocationAnswer)> answered;
            LocationAccess::Feed feed;
        };
        gclue_simple_new("app.vesk.Vesk", GCLUE_ACCURACY_LEVEL_EXACT, nullptr,
                         +[](GObject*, GAsyncResult* result, gpointer data) {
                             std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
                             GError* error = nullptr;
                             GClueSimple* simple = gclue_simple_new_finish(result, &error);
                             if (!simple) {
                                 // GeoClue refuses with "access denied" when location services are off.
                                 bool refused = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
                                                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED);
                                 g_error_free(error);
                                 asking->answered(refused ? SystemLocationAnswer::refused : SystemLocationAnswer::unavailable);
                                 return;
                             }
                             // The client stays for the rest of the process and reports every move.
                             auto* feed = new LocationAccess::Feed(std::move(asking->feed));
                             auto report = +[](GClueSimple* source, GParamSpec*, LocationAccess::Feed* f) {
                                 if (GClueLocation* at = gclue_simple_get_location(source)) {
                                     (*f)(GeoPosition{gclue_location_get_latitude(at), gclue_location_get_longitude(at),
                                                      gclue_location_get_accuracy(at)});
                                 }
                             };
                             g_signal_connect(simple, "notify::location", G_CALLBACK(report), feed);
                             asking->answered(SystemLocationAnswer::granted);
                             report(simple, nullptr, feed);
                         },
                         new Asking{std::move(answered), std::move(feed)});
    };
}

}  // namespace vesk::web

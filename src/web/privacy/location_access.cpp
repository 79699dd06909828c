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
    connect_(life_.guard([this](SystemLocationAnswer answer) { answered(answer); }),
             life_.guard([this](const GeoPosition& position) { received(position); }));
}

void LocationAccess::answered(SystemLocationAnswer answer) {
    granted_ = answer == SystemLocationAnswer::granted;
    unavailable_ = answer == SystemLocationAnswer::unavailable;
    if (unavailable_) {
        for (auto* manager : watching_) failed(manager);
    }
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

void LocationAccess::failed(WebKitGeolocationManager* manager) const {
    webkit_geolocation_manager_failed(manager, "Location is not available on this computer.");
}

void LocationAccess::attach(WebKitGeolocationManager* manager) {
    struct Hook {
        LocationAccess* access;
        Lifetime::Watch alive;
    };
    auto* hook = new Hook{this, life_.watch()};
    // Handling "start" keeps the engine's own provider off: positions come from here.
    g_signal_connect_data(manager, "start", G_CALLBACK(+[](WebKitGeolocationManager* source, Hook* h) -> gboolean {
                              if (h->alive.isOver()) return FALSE;
                              auto& watching = h->access->watching_;
                              if (std::find(watching.begin(), watching.end(), source) == watching.end()) watching.push_back(source);
                              if (h->access->unavailable_) {
                                  h->access->failed(source);
                              } else if (h->access->last_) {
                                  h->access->received(*h->access->last_);
                              }
                              return TRUE;
                          }),
                          hook, [](gpointer data, GClosure*) { delete static_cast<Hook*>(data); }, GConnectFlags{});
    g_signal_connect(manager, "stop", G_CALLBACK(+[](WebKitGeolocationManager* source, Hook* h) {
                         if (!h->alive.isOver()) std::erase(h->access->watching_, source);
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
                             auto* moves = new LocationAccess::Feed(std::move(asking->feed));
                             auto report = +[](GClueSimple* source, GParamSpec*, LocationAccess::Feed* f) {
                                 if (GClueLocation* at = gclue_simple_get_location(source)) {
                                     (*f)(GeoPosition{gclue_location_get_latitude(at), gclue_location_get_longitude(at),
                                                      gclue_location_get_accuracy(at)});
                                 }
                             };
                             g_signal_connect(simple, "notify::location", G_CALLBACK(report), moves);
                             asking->answered(SystemLocationAnswer::granted);
                             report(simple, nullptr, moves);
                         },
                         new Asking{std::move(answered), std::move(feed)});
    };
}

namespace {

constexpr const char* kGeoclueName = "org.freedesktop.GeoClue2";

// One look at the system bus, from getting it to the bus daemon's last answer.
struct PresenceProbe {
    using Next = void (*)(std::unique_ptr<PresenceProbe>, GVariant* answer);

    std::function<void(bool)> done;
    GDBusConnection* bus = nullptr;
    ~PresenceProbe() {
        if (bus) g_object_unref(bus);
    }

    // Calls the bus daemon's `method`; `next` gets the answer, null when the call failed.
    static void call(std::unique_ptr<PresenceProbe> probe, const char* method, GVariant* arguments, const char* type, Next next) {
        struct Pending {
            std::unique_ptr<PresenceProbe> probe;
            Next next;
        };
        GDBusConnection* bus = probe->bus;
        g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, arguments,
                               G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                               +[](GObject* source, GAsyncResult* result, gpointer data) {
                                   std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                                   GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                                   pending->next(std::move(pending->probe), answer);
                                   if (answer) g_variant_unref(answer);
                               },
                               new Pending{std::move(probe), next});
    }
};

void listedStartable(std::unique_ptr<PresenceProbe> probe, GVariant* names) {
    bool startable = false;
    if (names) {
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &name)) startable = startable || g_str_equal(name, kGeoclueName);
        g_variant_iter_free(iter);
    }
    probe->done(startable);
}

void toldRunning(std::unique_ptr<PresenceProbe> probe, GVariant* answer) {
    gboolean running = FALSE;
    if (answer) g_variant_get(answer, "(b)", &running);
    if (running) return probe->done(true);
    PresenceProbe::call(std::move(probe), "ListActivatableNames", nullptr, "(as)", listedStartable);
}

}  // namespace

void geocluePresent(std::function<void(bool present)> done) {
    g_bus_get(G_BUS_TYPE_SYSTEM, nullptr,
              +[](GObject*, GAsyncResult* result, gpointer data) {
                  std::unique_ptr<PresenceProbe> probe(static_cast<PresenceProbe*>(data));
                  probe->bus = g_bus_get_finish(result, nullptr);
                  if (!probe->bus) return probe->done(false);
                  PresenceProbe::call(std::move(probe), "NameHasOwner", g_variant_new("(s)", kGeoclueName), "(b)", toldRunning);
              },
              new PresenceProbe{std::move(done)});
}

}  // namespace vesk::web

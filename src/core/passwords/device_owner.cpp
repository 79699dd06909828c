#include "core/passwords/device_owner.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <unistd.h>

#include <polkit/polkit.h>

namespace vesk {
namespace {

struct Request {
    std::function<void(Outcome<bool>)> done;
    PolkitSubject* subject = nullptr;
    ~Request() {
        if (subject) g_object_unref(subject);
    }
};

// The authority's own words go to the log.
std::string failure(const GError* error, bool reachingBus) {
    g_warning("The device owner check failed: %s", error->message);
    return DeviceOwnerAuthenticator::failureSentence(error, reachingBus,
                                                     DeviceOwnerAuthenticator::authorityInstalled());
}

// Errors of a bus on which nobody owns, or could start, the authority's name.
bool nobodyAnswers(const GError* error) {
    if (error->domain != G_DBUS_ERROR) return false;
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
            return true;
        default:
            return false;
    }
}

void checked(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    PolkitAuthorizationResult* answer = polkit_authority_check_authorization_finish(POLKIT_AUTHORITY(source), result, &error);
    if (!answer) {
        std::string why = failure(error, false);
        g_error_free(error);
        return request->done(Outcome<bool>::failure(why));
    }
    bool granted = polkit_authorization_result_get_is_authorized(answer);
    // Interaction was allowed: a challenge left standing means no agent could take it.
    bool unasked = !granted && polkit_authorization_result_get_is_challenge(answer);
    g_object_unref(answer);
    request->done(unasked ? Outcome<bool>::failure(DeviceOwnerAuthenticator::noAgent) : Outcome<bool>::success(granted));
}

void authorityReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    PolkitAuthority* authority = polkit_authority_get_finish(result, &error);
    if (!authority) {
        std::string why = failure(error, true);
        g_error_free(error);
        return request->done(Outcome<bool>::failure(why));
    }
    Request* pending = request.release();
    polkit_authority_check_authorization(authority, pending->subject, DeviceOwnerAuthenticator::actionID, nullptr,
                                         POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION, nullptr, checked, pending);
    g_object_unref(authority);
}

// logind's object path of a session id: characters other than letters and digits become "_" and hex.
std::string sessionPath(const char* id) {
    std::string path = "/org/freedesktop/login1/session/";
    for (const char* at = id; *at; ++at) {
        unsigned char c = static_cast<unsigned char>(*at);
        bool plain = g_ascii_isalpha(c) || (g_ascii_isdigit(c) && at != id);
        if (plain) {
            path += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginSession = "org.freedesktop.login1.Session";
constexpr const char* kSecrets = "org.freedesktop.secrets";
constexpr const char* kSecretCollection = "org.freedesktop.Secret.Collection";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Whether an object path lies below `folder` (itself a path).
bool isUnder(const char* path, std::string_view folder) {
    std::string_view whole(path);
    return whole.size() > folder.size() + 1 && whole.starts_with(folder) && whole[folder.size()] == '/';
}

bool firstBoolean(GVariant* parameters) {
    return g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")) && [&] {
        gboolean value = FALSE;
        g_variant_get(parameters, "(b)", &value);
        return value != FALSE;
    }();
}

// True when a PropertiesChanged of `interface` sets `property` to `wanted`.
bool propertyBecomes(GVariant* parameters, const char* interface, const char* property, bool wanted) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return false;
    const char* changedInterface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &changedInterface, &changed, nullptr);
    bool becomes = false;
    if (std::strcmp(changedInterface, interface) == 0) {
        gboolean value = FALSE;
        if (g_variant_lookup(changed, property, "b", &value)) becomes = (value != FALSE) == wanted;
    }
    g_variant_unref(changed);
    return becomes;
}

}  // namespace

std::string DeviceOwnerAuthenticator::failureSentence(const GError* error, bool reachingBus, bool authorityInstalled) {
    if (reachingBus) return noSystemBus;  // the authority's proxy fails only when the bus cannot be reached
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED) return noSystemBus;
    if (nobodyAnswers(error)) return authorityInstalled ? authorityNotRunning : noAuthority;
    if (error->domain == POLKIT_ERROR && error->code == POLKIT_ERROR_FAILED &&
        std::strstr(error->message, "is not registered")) {
        return notInstalled;
    }
    return callRefused;
}

bool DeviceOwnerAuthenticator::authorityInstalled() {
    for (const char* path : {"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd", "/usr/libexec/polkit-1/polkitd"}) {
        if (::access(path, X_OK) == 0) return true;
    }
    return false;
}

void DeviceOwnerAuthenticator::authenticate(const std::string&, std::function<void(Outcome<bool>)> done) {
    auto* request = new Request{std::move(done)};
    request->subject = polkit_unix_process_new_for_owner(::getpid(), 0, ::getuid());
    polkit_authority_get_async(nullptr, authorityReady, request);
}

LockEvents::~LockEvents() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    for (const auto& subscription : subscriptions_) {
        g_dbus_connection_signal_unsubscribe(subscription.connection, subscription.id);
        g_object_unref(subscription.connection);
    }
}

void LockEvents::start(bool sessionOnly) {
    if (!cancellable_) cancellable_ = g_cancellable_new();
    struct Pending {
        LockEvents* self;
        bool system;
    };
    auto ready = [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GDBusConnection* connection = g_bus_get_finish(result, &error);
        if (!connection) {
            // Cancelled (the watcher is gone) or no such bus: nothing to hear.
            if (error) g_error_free(error);
            return;
        }
        pending->self->listen(connection, pending->system);
    };
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, ready, new Pending{this, false});
    if (!sessionOnly) g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, ready, new Pending{this, true});
}

void LockEvents::listen(GDBusConnection* connection, bool system) {
    auto subscribe = [&](const char* sender, const char* interface, const char* member, const char* path,
                         const char* arg0 = nullptr) {
        guint id = g_dbus_connection_signal_subscribe(connection, sender, interface, member, path, arg0,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
        subscriptions_.push_back({G_DBUS_CONNECTION(g_object_ref(connection)), id});
    };
    if (system) {
        const char* session = std::getenv("XDG_SESSION_ID");
        std::string path = session && *session ? sessionPath(session) : "";
        const char* own = path.empty() ? nullptr : path.c_str();
        subscribe(kLogin, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1");
        subscribe(kLogin, kLoginSession, "Lock", own);
        subscribe(kLogin, kProperties, "PropertiesChanged", own, kLoginSession);
    } else {
        subscribe(nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr);
        subscribe(nullptr, "org.gnome.ScreenSaver", "ActiveChanged", nullptr);
        subscribe(kSecrets, kProperties, "PropertiesChanged", nullptr, kSecretCollection);
    }
    g_object_unref(connection);
}

void LockEvents::onSignal(GDBusConnection*, const char*, const char* path, const char*, const char* member,
                          GVariant* parameters, gpointer data) {
    auto* self = static_cast<LockEvents*>(data);
    bool locks = false;
    if (std::strcmp(member, "ActiveChanged") == 0 || std::strcmp(member, "PrepareForSleep") == 0) {
        locks = firstBoolean(parameters);
    } else if (std::strcmp(member, "Lock") == 0) {
        locks = true;
    } else if (std::strcmp(member, "PropertiesChanged") == 0) {
        locks = (isUnder(path, "/org/freedesktop/login1/session") &&
                 propertyBecomes(parameters, kLoginSession, "Active", false)) ||
                (isUnder(path, "/org/freedesktop/secrets") &&
                 propertyBecomes(parameters, kSecretCollection, "Locked", true));
    }
    if (locks) self->locked_.emit();
}

}  // namespace vesk

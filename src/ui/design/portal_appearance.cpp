/*
 * Reads two desktop settings over D-Bus without blocking and follows their changes. Once the proxy
 * is connected it subscribes to the signal and asks for both keys; replies and signals then meet
 * in one function that unwraps, stores and announces the value. The callbacks hold a plain pointer
 * to the object, so destruction has to cancel pending calls and disconnect the signal.
 */
#include "ui/design/portal_appearance.h"

#include <cstring>
#include <memory>

namespace vesk {
namespace {

constexpr const char* kNamespace = "org.freedesktop.appearance";

// Each pending read carries its key and the object, which cancelling keeps valid.
struct Read {
    PortalAppearance* self;
    // Held as a pointer, not copied, so the text must outlive the call; `read` is given string
    // literals.
    const char* key;
};

}  // namespace

PortalAppearance::PortalAppearance() : cancellable_(g_cancellable_new()) {
    g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr,
                             "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                             "org.freedesktop.portal.Settings", cancellable_, &PortalAppearance::connected, this);
}

PortalAppearance::~PortalAppearance() {
    // Cancelled calls still run their callbacks later, with an error; both callbacks then return
    // before they touch this object.
    g_cancellable_cancel(cancellable_);
    if (proxy_) {
        g_signal_handlers_disconnect_by_data(proxy_, this);
        g_object_unref(proxy_);
    }
    g_object_unref(cancellable_);
}

void PortalAppearance::connected(GObject*, GAsyncResult* result, gpointer self) {
    GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
    if (!proxy) return;  // cancelled, or no session bus
    auto* me = static_cast<PortalAppearance*>(self);
    me->proxy_ = proxy;
    // Subscribed before the reads, so a change made while they are pending is not missed.
    g_signal_connect(proxy, "g-signal", G_CALLBACK(&PortalAppearance::signalled), me);
    me->read("color-scheme");
    me->read("contrast");
}

void PortalAppearance::read(const char* key) {
    // `answered` owns the Read and frees it on success and failure alike. The call consumes the
    // floating arguments and waits at most 5000 ms.
    g_dbus_proxy_call(proxy_, "ReadOne", g_variant_new("(ss)", kNamespace, key), G_DBUS_CALL_FLAGS_NONE, 5000,
                      cancellable_, &PortalAppearance::answered, new Read{this, key});
}

void PortalAppearance::answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Read> read(static_cast<Read*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, &error);
    if (!reply) {
        g_error_free(error);  // cancelled, no portal, or an unknown key
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    read->self->take(read->key, value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

void PortalAppearance::signalled(GDBusProxy*, const char*, const char* signal, GVariant* parameters, gpointer self) {
    if (std::strcmp(signal, "SettingChanged") != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* space = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    // The "&s" strings are borrowed from `parameters`; only `value` is a new reference to release.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    if (std::strcmp(space, kNamespace) == 0) static_cast<PortalAppearance*>(self)->take(key, value);
    g_variant_unref(value);
}

void PortalAppearance::take(const char* key, GVariant* value) {
    // Older portals answer with the value wrapped once more.
    GVariant* inner = g_variant_ref(value);
    // Each round takes a new reference to the content before it drops the wrapper, so a twice
    // wrapped number still ends as the number.
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    const bool number = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32);
    const std::uint32_t raw = number ? g_variant_get_uint32(inner) : 0;
    g_variant_unref(inner);
    // A value of another type leaves the stored setting alone and emits nothing.
    if (!number) return;
    if (std::strcmp(key, "color-scheme") == 0) {
        scheme_ = raw == 1 ? Scheme::preferDark : raw == 2 ? Scheme::preferLight : Scheme::noPreference;
    } else if (std::strcmp(key, "contrast") == 0) {
        highContrast_ = raw == 1;
    } else {
        return;
    }
    // Emitted for an accepted value even when it equals the stored one.
    changed_.emit();
}

}  // namespace vesk

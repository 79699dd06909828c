#include "support/fake_authority.h"

#include <cstdlib>

#include <gio/gio.h>

#include "support/private_bus.h"

namespace vesk::testing {
namespace {

constexpr const char* kInterface = R"xml(
<node>
  <interface name="org.freedesktop.PolicyKit1.Authority">
    <method name="CheckAuthorization">
      <arg type="(sa{sv})" name="subject" direction="in"/>
      <arg type="s" name="action_id" direction="in"/>
      <arg type="a{ss}" name="details" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="s" name="cancellation_id" direction="in"/>
      <arg type="(bba{ss})" name="result" direction="out"/>
    </method>
  </interface>
</node>)xml";

void check(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
    auto* authority = static_cast<FakeAuthority*>(data);
    if (g_strcmp0(method, "CheckAuthorization") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown");
        return;
    }
    GVariant* details = g_variant_get_child_value(parameters, 2);
    const bool detailed = g_variant_n_children(details) > 0;
    g_variant_unref(details);
    ++authority->checks;
    if (detailed) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.PolicyKit1.Error.NotAuthorized",
                                                   "Only trusted callers (e.g. uid 0 or an action owner) can use "
                                                   "CheckAuthorization() and pass details");
        return;
    }
    const bool granted = authority->agent && authority->grants;
    GVariant* none = g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("((bb@a{ss}))", granted, !authority->agent, none));
}

std::string start(FakeAuthority& authority) {
    static private_bus::Bus bus = private_bus::start();  // for the process's life
    if (!bus.failure.empty()) return bus.failure;
    authority.address = bus.address;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", authority.address.c_str(), 1);

    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(authority.address.c_str(), flags, nullptr, nullptr, &error);
    if (!connection) {
        std::string why = error ? error->message : "no connection to the private bus";
        g_clear_error(&error);
        return why;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable{check, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/org/freedesktop/PolicyKit1/Authority", node->interfaces[0], &vtable,
                                      &authority, nullptr, &error);
    g_dbus_node_info_unref(node);
    GVariant* owned = error ? nullptr
                            : g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "RequestName",
                                                          g_variant_new("(su)", "org.freedesktop.PolicyKit1", 0u),
                                                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!owned) {
        std::string why = error ? error->message : "the authority's name was not taken";
        g_clear_error(&error);
        return why;
    }
    g_variant_unref(owned);
    return "";  // the connection stays for the process's life
}

}  // namespace

FakeAuthority& fakeAuthority() {
    static FakeAuthority authority;
    static bool started = [] {
        authority.failure = start(authority);
        return true;
    }();
    (void)started;
    return authority;
}

}  // namespace vesk::testing

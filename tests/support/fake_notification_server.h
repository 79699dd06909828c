#pragma once
// A notification server on the test's session bus (org.freedesktop.Notifications) that records
// Notify calls and can report a click.

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/testing.h"

namespace vesk::testing {

class FakeNotificationServer {
public:
    struct Shown {
        std::uint32_t id;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        std::string imagePath;  // the "image-path" hint
    };
    std::vector<Shown> shown;

    bool start() {
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!connection_) return false;
        static const char* xml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' "
            "direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
            "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
            "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
            "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
            "</interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table = {
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data) {
                auto* self = static_cast<FakeNotificationServer*>(data);
                std::string name = method;
                if (name == "Notify") {
                    const char *app, *icon, *summary, *body;
                    guint32 replaces;
                    GVariantIter* actions;
                    GVariant* hints;
                    gint32 timeout;
                    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions,
                                  &hints, &timeout);
                    Shown each{static_cast<std::uint32_t>(self->shown.size() + 1), summary, body, {}};
                    const char* action;
                    while (g_variant_iter_next(actions, "&s", &action)) each.actions.push_back(action);
                    g_variant_iter_free(actions);
                    const char* image = nullptr;
                    if (g_variant_lookup(hints, "image-path", "&s", &image)) each.imagePath = image;
                    g_variant_unref(hints);
                    self->shown.push_back(each);
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", each.id));
                } else if (name == "GetCapabilities") {
                    const char* caps[] = {"actions", "body", nullptr};
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
                } else if (name == "GetServerInformation") {
                    g_dbus_method_invocation_return_value(invocation,
                                                          g_variant_new("(ssss)", "fake", "vesk", "1", "1.2"));
                } else {
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                }
            },
            nullptr,
            nullptr,
            {}};
        registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                          info_->interfaces[0], &table, this, nullptr, nullptr);
        owner_ = g_bus_own_name_on_connection(
            connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
            +[](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<FakeNotificationServer*>(self)->owned_ = true;
            },
            nullptr, this, nullptr);
        return runUntil([this] { return owned_; });
    }

    void click(std::uint32_t id) {
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", id, "default"), nullptr);
    }

    ~FakeNotificationServer() {
        if (owner_) g_bus_unown_name(owner_);
        if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
        if (info_) g_dbus_node_info_unref(info_);
        if (connection_) g_object_unref(connection_);
    }

private:
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint registration_ = 0;
    guint owner_ = 0;
    bool owned_ = false;
};

}  // namespace vesk::testing

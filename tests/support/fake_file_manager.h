#pragma once
// A file manager on the test's session bus (org.freedesktop.FileManager1) that records the items
// it was asked to show.

#include <gio/gio.h>

#include <string>
#include <vector>

namespace vesk::testing {

class FakeFileManager {
public:
    FakeFileManager() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
            "</interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{&FakeFileManager::call, nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", node->interfaces[0], &table, this,
                                                   nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              [](GDBusConnection*, const gchar*, gpointer self) {
                                                  static_cast<FakeFileManager*>(self)->owned = true;
                                              },
                                              nullptr, this, nullptr);
    }
    ~FakeFileManager() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(bus_);
    }

    bool owned = false;
    std::vector<std::string> shown;

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self) {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        for (const gchar* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);) {
            static_cast<FakeFileManager*>(self)->shown.push_back(uri);
        }
        g_variant_iter_free(uris);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* bus_ = nullptr;
    guint object_ = 0;
    guint owner_ = 0;
};

}  // namespace vesk::testing

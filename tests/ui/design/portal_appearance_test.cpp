// The desktop portal's colour scheme and contrast, read from a stand-in portal on the test bus.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "support/testing.h"
#include "ui/design/portal_appearance.h"

namespace vesk::testing {
namespace {

constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";

// A portal that knows the colour scheme (dark) and, like older portals, answers the contrast
// wrapped in one variant too many.
class StandInPortal {
public:
    StandInPortal() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        info_ = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable table{&StandInPortal::call, nullptr, nullptr, {}};
        // The object is registered before the name is claimed, so whoever sees the name can
        // already call it.
        object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", info_->interfaces[0],
                                                    &table, this, nullptr, nullptr);
        // Claiming only starts here; the bus grants the name later, and the callback then sets
        // owned. Both callbacks' data is this, so the object must stay where it is.
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              +[](GDBusConnection*, const char*, gpointer self) {
                                                  static_cast<StandInPortal*>(self)->owned = true;
                                              },
                                              nullptr, this, nullptr);
    }
    ~StandInPortal() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_dbus_node_info_unref(info_);
        g_object_unref(bus_);
    }

    // Broadcasts the signal only. What ReadOne answers stays the same, so a reader sees the new
    // value only by following signals.
    void change(const char* space, const char* key, std::uint32_t value) {
        g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                      "SettingChanged", g_variant_new("(ssv)", space, key, g_variant_new_uint32(value)),
                                      nullptr);
    }

    bool owned = false;

private:
    static void call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer) {
        const char* space = nullptr;
        const char* key = nullptr;
        // "&s" borrows the strings from parameters, so they are not freed here.
        g_variant_get(parameters, "(&s&s)", &space, &key);
        if (g_strcmp0(space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_uint32(1)));
        } else if (g_strcmp0(space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "contrast") == 0) {
            // The reply is a variant holding a variant holding 1, so the reader has to unwrap once
            // more than for the colour scheme.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "Requested setting not found");
        }
    }

    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint object_ = 0, owner_ = 0;
};

TEST(PortalAppearance, WithoutAPortalNothingIsKnown) {
    PortalAppearance portal;
    // Nothing is expected to happen, so there is no condition to wait for, only time for a wrong
    // answer to show up.
    spin(300);
    EXPECT_FALSE(portal.scheme());
    EXPECT_FALSE(portal.highContrast());
}

TEST(PortalAppearance, ReadsAndFollowsSchemeAndContrast) {
    StandInPortal standIn;
    ASSERT_TRUE(runUntil([&] { return standIn.owned; }));
    PortalAppearance portal;
    // The two settings are separate keys, so both answers are awaited before either is compared.
    ASSERT_TRUE(runUntil([&] { return portal.scheme() && portal.highContrast(); }));
    EXPECT_EQ(portal.scheme(), PortalAppearance::Scheme::preferDark);
    EXPECT_EQ(portal.highContrast(), true);

    standIn.change("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(runUntil([&] { return portal.scheme() == PortalAppearance::Scheme::preferLight; }));
    // The key matches but the namespace doesn't. A reader that looked at the key alone would turn
    // the contrast off here.
    standIn.change("org.gnome.desktop.interface", "contrast", 0);
    spin(200);
    EXPECT_EQ(portal.highContrast(), true) << "another namespace's key";
    standIn.change("org.freedesktop.appearance", "contrast", 0);
    ASSERT_TRUE(runUntil([&] { return portal.highContrast() == false; }));

    // Leave the desktop as plain as it was for the suites after this one.
    standIn.change("org.freedesktop.appearance", "color-scheme", 0);
    ASSERT_TRUE(runUntil([&] { return portal.scheme() == PortalAppearance::Scheme::noPreference; }));
}

}  // namespace
}  // namespace vesk::testing

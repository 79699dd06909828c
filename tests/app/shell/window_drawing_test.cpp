/*
 * Checks how the app decides between OpenGL and Cairo for drawing its windows. Before the display
 * opens, OpenGLHeldBack looks for a graphics device in a folder and, finding none, sets the
 * variable that turns GTK's OpenGL off for as long as the object lives. Once the display is open,
 * choose picks Cairo if OpenGL turns out to be a software driver. A renderer the user has set wins
 * in both steps. Environment variables and the display's data are shared by the whole process, so
 * every test has to leave them as it found them.
 */
#include <string_view>
#include <utility>
#include <vector>

#include <gtkmm/window.h>

#include "app/shell/window_drawing.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(WindowDrawing, KnowsMesasSoftwareDrivers) {
    struct Case {
        const char* driver;
        bool software;
    };
    // The name has to match as a whole: "swrast_extra" begins like a software driver and is still
    // refused, and an empty name counts as not software.
    for (const auto& [driver, software] : {Case{"swrast", true}, Case{"kms_swrast", true}, Case{"softpipe", true},
                                           Case{"iris", false}, Case{"radeonsi", false}, Case{"", false},
                                           Case{"swrast_extra", false}}) {
        EXPECT_EQ(window_drawing::isSoftwareDriver(driver), software) << driver;
    }
}

TEST(WindowDrawing, FindsAGraphicsDeviceByItsRenderNodeOrNvidiasControlDevice) {
    struct Case {
        std::vector<const char*> files;
        bool device;
    };
    // A card node alone is no device, and neither is nvidia0 without nvidiactl. With card1 and
    // renderD129 together the render node decides, and its number need not be 128.
    for (const auto& [files, device] : {Case{{}, false}, Case{{"dri/card0"}, false}, Case{{"dri/renderD128"}, true},
                                        Case{{"dri/card1", "dri/renderD129"}, true}, Case{{"nvidiactl"}, true},
                                        Case{{"nvidia0", "dri/by-path/x"}, false}}) {
        testing::TempFolder devices;
        for (const char* file : files) testing::writeFile(devices / file, "");
        // The first case has no files, and back() on an empty vector is undefined, so the message
        // is chosen by empty() first.
        EXPECT_EQ(window_drawing::hasGraphicsDevice(devices.path()), device) << (files.empty() ? "none" : files.back());
    }
    EXPECT_FALSE(window_drawing::hasGraphicsDevice("/nonexistent/devices"));
}

// The variable GTK reads as it opens the display, for this toolkit's version.
std::pair<const char*, const char*> disablingVariable() {
    // GTK 4.14 gives GDK_DEBUG=gl-disable and 4.16 gives GDK_DISABLE=gl. The major version is
    // tested on its own because 5.0 has a minor version of 0, which would otherwise look old.
    bool newer = gtk_get_major_version() > 4 || gtk_get_minor_version() >= 15;
    return newer ? std::pair{"GDK_DISABLE", "gl"} : std::pair{"GDK_DEBUG", "gl-disable"};
}

TEST(WindowDrawing, HoldsOpenGLBackOnlyWithoutAGraphicsDeviceAndLeavesNoVariableBehind) {
    auto [variable, value] = disablingVariable();
    // The test needs a clean environment: a value already set would be taken for the user's own
    // and left alone.
    ASSERT_EQ(g_getenv(variable), nullptr);
    testing::TempFolder bare, withDevice;
    testing::writeFile(withDevice / "dri/renderD128", "");
    {
        // The inner scope ends the object's life before the next check, since its destructor is
        // what removes the variable.
        window_drawing::OpenGLHeldBack held(bare.path());
        EXPECT_STREQ(held.variable(), variable);
        EXPECT_STREQ(g_getenv(variable), value);
    }
    EXPECT_EQ(g_getenv(variable), nullptr) << "the programs the browser starts would inherit it";
    {
        window_drawing::OpenGLHeldBack held(withDevice.path());
        EXPECT_EQ(held.variable(), nullptr);
        EXPECT_EQ(g_getenv(variable), nullptr);
    }
}

TEST(WindowDrawing, TheUsersOwnSettingsStandAsTheyAre) {
    auto [variable, value] = disablingVariable();
    testing::TempFolder bare;
    // In the first case GSK_RENDERER is set and the disabling variable must stay unset; in the
    // second that variable already holds "misc" and must keep it, during the object's life and
    // after it.
    for (const auto& [name, setting] : {std::pair{"GSK_RENDERER", "gl"}, std::pair{variable, "misc"}}) {
        g_setenv(name, setting, TRUE);
        {
            window_drawing::OpenGLHeldBack held(bare.path());
            EXPECT_EQ(held.variable(), nullptr) << name;
            EXPECT_STREQ(g_getenv(variable), std::string_view(name) == variable ? setting : nullptr) << name;
        }
        EXPECT_STREQ(g_getenv(name), setting) << name;
        g_unsetenv(name);
    }
}

// The display's choice stays for the rest of the process: each case puts GTK's own back.
class WindowDrawingChoice : public ::testing::Test {
protected:
    void TearDown() override {
        // choose records its decision on the display under this key. Clearing it in TearDown works
        // even when an assertion ends a test early.
        g_object_set_data(G_OBJECT(gdk_display_get_default()), "gsk-renderer", nullptr);
        g_unsetenv("GSK_RENDERER");
    }
};

TEST_F(WindowDrawingChoice, SoftwareOpenGLDrawsWindowsWithCairoUnlessTheUserChoseARenderer) {
    if (!gdk_display_prepare_gl(gdk_display_get_default(), nullptr)) GTEST_SKIP() << "no OpenGL on this display";
    // Xvfb's OpenGL is Mesa's software rasteriser.
    ASSERT_TRUE(window_drawing::choose());
    Gtk::Window window;
    window.present();
    ASSERT_TRUE(testing::runUntil([&] { return window.get_mapped(); }));
    EXPECT_TRUE(GSK_IS_CAIRO_RENDERER(gtk_native_get_renderer(GTK_NATIVE(window.gobj()))));
    window.set_visible(false);

    // The first choice is wiped so that finding nothing under the key at the end proves the second
    // call stored nothing.
    g_object_set_data(G_OBJECT(gdk_display_get_default()), "gsk-renderer", nullptr);
    g_setenv("GSK_RENDERER", "gl", TRUE);
    EXPECT_FALSE(window_drawing::choose());
    EXPECT_EQ(g_object_get_data(G_OBJECT(gdk_display_get_default()), "gsk-renderer"), nullptr);
}

}  // namespace
}  // namespace vesk

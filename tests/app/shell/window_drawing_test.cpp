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
    for (const auto& [driver, software] : {Case{"swrast", true}, Case{"kms_swrast", true}, Case{"softpipe", true},
                                           Case{"iris", false}, Case{"radeonsi", false}, Case{"", false},
                                           Case{"swrast_extra", false}}) {
        EXPECT_EQ(window_drawing::isSoftwareDriver(driver), software) << driver;
    }
}

// The display's choice stays for the rest of the process: each case puts GTK's own back.
class WindowDrawingChoice : public ::testing::Test {
protected:
    void TearDown() override {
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

    g_object_set_data(G_OBJECT(gdk_display_get_default()), "gsk-renderer", nullptr);
    g_setenv("GSK_RENDERER", "gl", TRUE);
    EXPECT_FALSE(window_drawing::choose());
    EXPECT_EQ(g_object_get_data(G_OBJECT(gdk_display_get_default()), "gsk-renderer"), nullptr);
}

}  // namespace
}  // namespace vesk

#include "app/shell/window_drawing.h"

#include <optional>
#include <system_error>

#include <epoxy/egl.h>
#include <epoxy/glx.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif

namespace vesk::window_drawing {
namespace {

// Whether GTK opened the display without OpenGL, held back.
bool heldBack = false;

// Whether the display's OpenGL runs on the processor; nothing when the driver does not say.
// Asks the driver only, without making a GL context.
std::optional<bool> softwareGL(GdkDisplay* display) {
    EGLDisplay egl = nullptr;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) egl = gdk_x11_display_get_egl_display(display);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) egl = gdk_wayland_display_get_egl_display(display);
#endif
    if (egl) {
        if (!epoxy_has_egl_extension(egl, "EGL_MESA_query_driver")) return std::nullopt;
        const char* driver = eglGetDisplayDriverName(egl);
        return driver ? std::optional(isSoftwareDriver(driver)) : std::nullopt;
    }
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        int screen = gdk_x11_screen_get_screen_number(gdk_x11_display_get_screen(display));
        unsigned accelerated = 1;
        if (epoxy_has_glx_extension(x, screen, "GLX_MESA_query_renderer") &&
            glXQueryRendererIntegerMESA(x, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated)) {
            return accelerated == 0;
        }
    }
#endif
    return std::nullopt;
}

}  // namespace

bool isSoftwareDriver(std::string_view name) { return name == "swrast" || name == "kms_swrast" || name == "softpipe"; }

bool hasGraphicsDevice(const std::filesystem::path& devices) {
    std::error_code error;
    for (std::filesystem::directory_iterator each(devices / "dri", error), end; !error && each != end;
         each.increment(error)) {
        if (each->path().filename().string().starts_with("renderD")) return true;
    }
    return std::filesystem::exists(devices / "nvidiactl", error);
}

OpenGLHeldBack::OpenGLHeldBack(const std::filesystem::path& devices) {
    // GTK 4.15 moved the switch from GDK_DEBUG to GDK_DISABLE.
    bool newer = gtk_get_major_version() > 4 || gtk_get_minor_version() >= 15;
    const char* variable = newer ? "GDK_DISABLE" : "GDK_DEBUG";
    if (g_getenv("GSK_RENDERER") || g_getenv(variable) || hasGraphicsDevice(devices)) return;
    g_setenv(variable, newer ? "gl" : "gl-disable", TRUE);
    variable_ = variable;
}

OpenGLHeldBack::~OpenGLHeldBack() {
    if (!variable_) return;
    g_unsetenv(variable_);
    GdkDisplay* display = gdk_display_get_default();
    heldBack = display && !gdk_display_prepare_gl(display, nullptr);
}

bool openedWithoutOpenGL() { return heldBack; }

bool choose() {
    if (g_getenv("GSK_RENDERER")) return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    // GTK has readied OpenGL when it opened the display, unless it was held back; this only asks
    // for its state.
    bool ready = gdk_display_prepare_gl(display, nullptr);
    if (ready ? !softwareGL(display).value_or(false) : !heldBack) return false;
    // GTK's per-display renderer choice (the one its inspector sets), read at each window's
    // realisation; unlike GSK_RENDERER it does not pass on to the programs the browser starts.
    g_object_set_data_full(G_OBJECT(display), "gsk-renderer", g_strdup("cairo"), g_free);
    return true;
}

}  // namespace vesk::window_drawing

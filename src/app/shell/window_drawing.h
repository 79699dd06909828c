#pragma once
// How GTK draws the browser's windows. With OpenGL done on the processor (Mesa's software
// rasterisers: virtual machines, remote desktops, Xvfb) GTK's GL renderer redraws the whole window
// for every frame, even for one turning spinner, and keeps large GL buffers; its cairo renderer
// redraws only what changed. There the windows are drawn with cairo. A GSK_RENDERER the user set
// always wins.

#include <filesystem>
#include <string_view>

namespace vesk::window_drawing {

// Whether an EGL driver name (EGL_MESA_query_driver) is a software rasteriser.
bool isSoftwareDriver(std::string_view name);

// Whether `devices` (/dev) holds a graphics device OpenGL could run on: a DRM render node or
// NVIDIA's control device. Without one, OpenGL can only run on the processor.
bool hasGraphicsDevice(const std::filesystem::path& devices);

// For its lifetime, around the toolkit's start: on a machine without a graphics device GTK opens
// the display without readying OpenGL, which would load and start Mesa only for the windows to be
// drawn with cairo. Its variable goes with it, so the programs the browser starts don't inherit
// it. Nothing when the user set GSK_RENDERER or the variable.
class OpenGLHeldBack {
public:
    explicit OpenGLHeldBack(const std::filesystem::path& devices = "/dev");
    ~OpenGLHeldBack();
    OpenGLHeldBack(const OpenGLHeldBack&) = delete;
    OpenGLHeldBack& operator=(const OpenGLHeldBack&) = delete;

    // The GDK variable set, or none.
    const char* variable() const { return variable_; }

private:
    const char* variable_ = nullptr;
};

// Whether GTK opened the display with OpenGL held back.
bool openedWithoutOpenGL();

// Chooses the renderer of the default display; call after the display is open and before the
// first window is realised.
// Answers whether the windows will be drawn with cairo for a software OpenGL, or one held back.
bool choose();

}  // namespace vesk::window_drawing

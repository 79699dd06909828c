#pragma once
// How GTK draws the browser's windows. With OpenGL done on the processor (Mesa's software
// rasterisers: virtual machines, remote desktops, Xvfb) GTK's GL renderer redraws the whole window
// for every frame, even for one turning spinner, and keeps large GL buffers; its cairo renderer
// redraws only what changed. There the windows are drawn with cairo. A GSK_RENDERER the user set
// always wins.

#include <string_view>

namespace vesk::window_drawing {

// Whether an EGL driver name (EGL_MESA_query_driver) is a software rasteriser.
bool isSoftwareDriver(std::string_view name);

// Chooses the renderer of the default display; call after the display is open and before the
// first window is realised.
// Answers whether the windows will be drawn with cairo for a software OpenGL.
bool choose();

}  // namespace vesk::window_drawing

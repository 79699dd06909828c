#pragma once
// Widgets rendered to textures, read back as pixels.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "core/base/vesk_rgba.h"

namespace vesk::testing {

struct Rendered {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // premultiplied BGRA, as Cairo keeps it

    // Premultiplied components, 0 to 255.
    std::array<int, 4> premultiplied(int x, int y) const;
};

// Renders a realized widget (its border box) through its window's renderer; optionally saves a PNG.
Rendered render(Gtk::Widget& widget, const std::filesystem::path& png = {});

// The colour as it would be stored after premultiplying into 8 bits.
std::array<int, 4> premultiplied(const VeskRGBA& colour);

// Whether anything of the widget is drawn (a pixel that is not clear).
bool drawsSomething(Gtk::Widget& widget);

// Whether two pixels differ by at most `tolerance` in every component (8-bit rounding).
bool close(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance = 1);

// The text of every label in a widget, in order, each followed by "|"; hidden widgets inside it
// and what they hold are left out.
std::string shownLabels(Gtk::Widget& widget);

// Folder for screenshots when VESK_SCREENSHOTS names one.
std::filesystem::path screenshotPath(const std::string& name);

// Queues a layout and a draw of `widget` and waits until its frame clock painted `frames` more
// frames: the last one laid out and drew what was set before the call. False after 5 s.
bool paintedFrames(Gtk::Widget& widget, int frames = 2);

// Waits until `widget`'s frame clock painted `frames` more frames, asking for paints only: a
// layout the window left undone stays undone. False after 5 s.
bool paintedAsLaidOut(Gtk::Widget& widget, int frames = 2);

// Waits until `widget`'s window has laid out and drawn all that was queued: the main loop ran what
// was ready, then a frame painted with no layout left to do. Layouts queued by that work, or by a
// layout (an idle after an allocation), are waited for too. False after `timeoutMs` (times `patience()`).
bool laidOutAndDrawn(Gtk::Widget& widget, int timeoutMs = 5000);

// As `laidOutAndDrawn`, for every shown window: after a change of theme or settings that restyles them all.
bool everyWindowLaidOutAndDrawn(int timeoutMs = 5000);

// Saves the whole screen as `name` in that folder once `painted` has drawn two more frames: for
// what lives in windows of its own (popovers, dialogs) or is drawn outside GTK (web views).
void screenshotScreen(Gtk::Widget& painted, const std::string& name);

// A window of its own showing `widget` at its natural size in its top-left corner, once laid out.
struct ShownAlone {
    Gtk::Window window;
    ShownAlone(Gtk::Widget& widget, int width, int height);
};

}  // namespace vesk::testing

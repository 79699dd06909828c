/*
 * Draws widgets offscreen for pixel checks and waits for GTK's frames. A widget's paintable is
 * recorded into a render node, drawn to a texture and copied into `Rendered`, whose pixels can be
 * compared with a colour premultiplied the same way. The waiting functions run the main loop while
 * handlers on the widget's frame clock record what each frame did, so the widget must be realized
 * before its clock can be found. Screen captures and `ShownAlone` build on those waits, so that
 * what they show has been painted.
 */
#include "support/rendering.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include "core/base/main_loop.h"
#include "support/testing.h"

namespace vesk::testing {

std::array<int, 4> Rendered::premultiplied(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) + " is outside a " +
                                std::to_string(width) + "x" + std::to_string(height) + " render");
    // Rows are packed without padding, four bytes a pixel: in a render 10 wide, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    // The stored order is blue, green, red, alpha; red is put first here to match the array made
    // from a `VeskRGBA`.
    return {p[2], p[1], p[0], p[3]};
}

Rendered render(Gtk::Widget& widget, const std::filesystem::path& png) {
    Rendered out;
    GtkWidget* w = widget.gobj();
    GdkPaintable* paintable = gtk_widget_paintable_new(w);
    // The widget's whole box, padding and border included.
    out.width = gdk_paintable_get_intrinsic_width(paintable);
    out.height = gdk_paintable_get_intrinsic_height(paintable);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, out.width, out.height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    // A widget that draws nothing yields no node. It still gets a clear image of its full size, so
    // pixel reads stay in range and `drawsSomething` answers false.
    if (!node) {
        out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
        return out;
    }
    // A software renderer of our own: the window's GL renderer may answer a new node with the
    // texture it cached for a freed one at the same address.
    GskRenderer* renderer = gsk_cairo_renderer_new();
    gsk_renderer_realize(renderer, nullptr, nullptr);
    // Passing the box explicitly keeps pixel (0, 0) at the widget's corner. Without it the texture
    // would cover only the node's own bounds, and a drawing that starts at (5, 5) would move to
    // (0, 0).
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(out.width), static_cast<float>(out.height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    // A renderer has to be unrealized before its last reference goes.
    gsk_renderer_unrealize(renderer);
    g_object_unref(renderer);
    out.width = gdk_texture_get_width(texture);
    out.height = gdk_texture_get_height(texture);
    // The download writes straight into this buffer with a stride of width * 4, so it must have
    // its full size first, taken from the texture itself.
    out.bytes.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    gdk_texture_download(texture, out.bytes.data(), static_cast<gsize>(out.width) * 4);
    if (!png.empty()) gdk_texture_save_to_png(texture, png.c_str());
    g_object_unref(texture);
    return out;
}

std::array<int, 4> premultiplied(const VeskRGBA& c) {
    // Multiplies by alpha before the single rounding: a component of 0.5 at alpha 0.5 gives 63.75,
    // stored as 64.
    auto byte = [&](double component) { return static_cast<int>(std::lround(component * c.alpha * 255)); };
    return {byte(c.red), byte(c.green), byte(c.blue), static_cast<int>(std::lround(c.alpha * 255))};
}

bool drawsSomething(Gtk::Widget& widget) {
    const Rendered image = render(widget);
    // Alpha is the fourth byte of each pixel, hence the start at 3.
    for (std::size_t i = 3; i < image.bytes.size(); i += 4) {
        if (image.bytes[i] > 0) return true;
    }
    return false;
}

bool close(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

std::string shownLabels(Gtk::Widget& widget) {
    std::string out;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out += label->get_text() + "|";
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        // A hidden child is skipped with its whole subtree. `get_child_visible` also leaves out
        // what a container keeps unshown, such as the other pages of a stack. The widget first
        // passed in is not tested itself.
        if (child->get_visible() && child->get_child_visible()) out += shownLabels(*child);
    }
    return out;
}

std::filesystem::path screenshotPath(const std::string& name) {
    const char* folder = std::getenv("VESK_SCREENSHOTS");
    // Unset and empty both give an empty path, which `render` and `screenshotScreen` take as "save
    // nothing".
    if (!folder || !*folder) return {};
    std::filesystem::create_directories(folder);
    return std::filesystem::path(folder) / name;
}

namespace {

bool countPaints(Gtk::Widget& widget, int frames, bool layout) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return false;
    struct Count {
        int painted = 0, wanted;
    } count{0, frames};
    // An idle window paints once for the queued draw: each frame asks for the next.
    gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* painting, Count* progress) {
                                          // With two frames wanted, the first paint counts 1 and
                                          // requests another; the second counts 2 and requests
                                          // none.
                                          if (++progress->painted < progress->wanted) gdk_frame_clock_request_phase(painting, GDK_FRAME_CLOCK_PHASE_PAINT);
                                      }),
                                      &count);
    if (layout) widget.queue_resize();
    layout ? widget.queue_draw() : gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    // This is the main loop's own wait, so the 5 seconds are not stretched by `patience()`.
    bool done = main_loop::runUntil([&] { return count.painted >= frames; }, 5000);
    // The handler points at `count` on this stack, so it must go before the return, after a
    // timeout too.
    g_signal_handler_disconnect(clock, handler);
    return done;
}

}  // namespace

bool paintedFrames(Gtk::Widget& widget, int frames) { return countPaints(widget, frames, true); }

bool paintedAsLaidOut(Gtk::Widget& widget, int frames) { return countPaints(widget, frames, false); }

bool laidOutAndDrawn(Gtk::Widget& widget, int timeoutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(timeoutMs * patience()));
    auto left = [&] {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return int(std::max<long>(0, rest.count()));
    };
    while (true) {
        if (!runUntilIdle(left())) return false;
        // Looked up again on every pass, as the work just run may have changed the widget's
        // window.
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
        if (!clock) return false;
        struct Frame {
            bool laidOut = false, painted = false;
        } frame;
        // The frame clock lays out only when a layout was queued.
        gulong layout = g_signal_connect(
            clock, "layout", G_CALLBACK(+[](GdkFrameClock*, Frame* seen) { seen->laidOut = true; }), &frame);
        gulong paint = g_signal_connect(clock, "after-paint",
                                        G_CALLBACK(+[](GdkFrameClock*, Frame* seen) { seen->painted = true; }), &frame);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        bool painted = main_loop::runUntil([&] { return frame.painted; }, left());
        g_signal_handler_disconnect(clock, layout);
        g_signal_handler_disconnect(clock, paint);
        if (!painted) return false;
        // A pass that laid something out may have queued more work, so it goes round again. Only a
        // frame that painted without a layout ends the wait with true.
        if (!frame.laidOut) return true;
    }
}

bool everyWindowLaidOutAndDrawn(int timeoutMs) {
    bool drawn = true;
    // The call stands left of `&&` so that the remaining windows are still waited for after one
    // has failed. Each window gets the whole timeout.
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (window->get_mapped()) drawn = laidOutAndDrawn(*window, timeoutMs) && drawn;
    return drawn;
}

void screenshotScreen(Gtk::Widget& painted, const std::string& name) {
    auto png = screenshotPath(name);
    if (png.empty() || !paintedFrames(painted)) return;
    std::string command = "import -window root '" + png.string() + "'";
    // A failed capture is only reported on stderr; it does not fail the test.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot: %s\n", command.c_str());
}

ShownAlone::ShownAlone(Gtk::Widget& widget, int width, int height) {
    window.set_default_size(width, height);
    // Start alignment keeps the widget at its natural size; filling would stretch it to the
    // window.
    widget.set_halign(Gtk::Align::START);
    widget.set_valign(Gtk::Align::START);
    window.set_child(widget);
    window.present();
    testing::runUntil([&] { return widget.get_width() > 0; });
    laidOutAndDrawn(widget);
}

}  // namespace vesk::testing

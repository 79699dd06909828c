/*
 * Finds X windows, gives them the focus, sends them input through the xdotool program and reads
 * back what the X server shows. Window ids travel as decimal strings, and "%1" in an action string
 * is replaced by the id just before the command runs. The plain calls block the main loop while
 * xdotool runs, so GTK sees the input afterwards; the live ones keep the loop turning. Keys go
 * where the focus is, so the window must be viewable and then focused before the actions start.
 */
#include "support/xdotool.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "support/rendering.h"
#include "support/testing.h"

// X11 last: its macros clash with the C++ headers.
#include <gdk/x11/gdkx.h>

namespace vesk::testing {

namespace {

// The pattern xdotool matches names with: the title exactly, its regex characters escaped.
std::string exactName(const std::string& title) {
    // xdotool takes a name as a regular expression and would match it anywhere in a title, hence
    // the anchors: "a.b (1)" becomes "^a\.b \(1\)$".
    std::string pattern = "^";
    for (char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

}  // namespace

std::string windowNamed(const std::string& title) {
    // A search walks every window; one destroyed meanwhile ends xdotool with BadWindow, so a failed
    // search is tried again until the deadline.
    gchar* quoted = g_shell_quote(exactName(title).c_str());
    // The title is quoted after its regex escapes are in place, so splitting the command line
    // leaves the backslashes alone. `timeout` ends a search that --sync would otherwise keep
    // waiting.
    std::string command = "timeout 20 xdotool search --sync --onlyvisible --name " + std::string(quoted);
    g_free(quoted);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        gchar* out = nullptr;
        gint status = 0;
        bool ran = g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr);
        std::string found = out ? out : "";
        g_free(out);
        // Several windows may share the title, one id per line; the first is taken.
        if (ran && g_spawn_check_wait_status(status, nullptr) && !found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no visible window titled \"" << title << "\"";
    return {};
}

int runXdotool(const std::string& window, std::string actions) {
    // Each pass searches from the start, so `window` must not contain "%1" itself or the loop
    // would not end. With id 42, "key --window %1 a" becomes "key --window 42 a".
    for (std::size_t at; (at = actions.find("%1")) != std::string::npos;) actions.replace(at, 2, window);
    // Goes through a shell and blocks until it ends: the main loop stands still, and this process
    // handles the input once the loop turns again.
    return std::system(("timeout 20 xdotool " + actions).c_str());
}

namespace {

// Turns the main loop once, or rests a little when it has nothing to do.
void turn() {
    // The iteration does not block, so callers can check their deadlines between turns; the rest
    // keeps them from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool isViewable(Display* display, ::Window id) {
    XWindowAttributes attributes;
    // A mapped window inside an unmapped parent is not viewable, so this asks for more than being
    // mapped. The call answers zero when the window is gone.
    return XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
}

// Whether the X focus is on the window or on one inside it. Call inside an error trap: the
// focused window may be gone by the time its parents are asked for.
bool holdsFocus(Display* display, ::Window id) {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Climbs from the focused window through its parents, as the focus may sit on a child of `id`.
    // The root's parent is None, which ends the climb; PointerRoot is a focus mode and has no
    // parents to ask for.
    for (int depth = 0; focus != None && focus != PointerRoot && depth < 32; ++depth) {
        if (focus == id) return true;
        ::Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
        // Xlib allocates the list of children even though just the parent is wanted.
        if (children) XFree(children);
        focus = parent;
    }
    return false;
}

}  // namespace

bool focusWindow(const std::string& window) {
    GdkDisplay* gdk = gdk_display_get_default();
    ::Window id = std::strtoul(window.c_str(), nullptr, 10);
    // Text that is not a number parses as 0, which equals None, and is turned away here with the
    // empty id.
    if (!gdk || !GDK_IS_X11_DISPLAY(gdk) || id == None) return false;
    Display* display = gdk_x11_display_get_xdisplay(gdk);
    auto focused = [&] {
        // Without the trap, an X error from a window that vanished between two requests would end
        // the whole test process.
        gdk_x11_display_error_trap_push(gdk);
        bool holds = holdsFocus(display, id);
        gdk_x11_display_error_trap_pop_ignored(gdk);
        return holds;
    };
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        gdk_x11_display_error_trap_push(gdk);
        bool asked = isViewable(display, id);
        if (asked) XSetInputFocus(display, id, RevertToParent, CurrentTime);
        // Popping the trap waits for the server's verdict, so a refused focus request is known
        // here and not at some later call.
        bool refused = gdk_x11_display_error_trap_pop(gdk) != 0;
        // A focus the server took may still be handed on by the manager: wait a while for it to hold.
        const auto settle = std::min(deadline, Clock::now() + std::chrono::milliseconds(asked && !refused ? 500 : 50));
        // An accepted request gets 500 ms to take hold; a refused one, or a window not yet
        // viewable, gets 50 ms before the next try. The main loop turns meanwhile so GTK can
        // answer the window manager.
        while (Clock::now() < settle) {
            if (focused()) return true;
            turn();
        }
    }
    return focused();
}

void xdotool(const std::string& window, const std::string& actions) {
    ASSERT_FALSE(window.empty());
    // A failed assertion leaves this function before any key is sent, so the input cannot land in
    // another window. The calling test itself goes on unless it checks for the failure.
    ASSERT_TRUE(focusWindow(window)) << "the X server did not focus window " << window;
    if (!actions.empty()) {
        ASSERT_EQ(runXdotool(window, actions), 0) << actions;
    }
}

std::string windowID(Gtk::Window& window) {
    // The surface exists once the window is realized, so call this after showing it. The id is
    // decimal, as focusWindow parses it.
    return std::to_string(gdk_x11_surface_get_xid(window.get_surface()->gobj()));
}

bool waitUntilViewable(Gtk::Window& window, int timeoutMs) {
    Display* display = gdk_x11_display_get_xdisplay(window.get_display()->gobj());
    ::Window id = gdk_x11_surface_get_xid(window.get_surface()->gobj());
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(timeoutMs * patience()));
    while (!isViewable(display, id) && std::chrono::steady_clock::now() < deadline) turn();
    return isViewable(display, id);
}

void xdotool(Gtk::Window& window, const std::string& actions) {
    // The answer is not needed: when the window stays hidden, focusWindow keeps trying and reports
    // the failure.
    waitUntilViewable(window);
    xdotool(windowID(window), actions);
}

namespace {

// Runs an xdotool command line while the main loop handles what it does.
void runLive(std::string command, const std::string& window, const std::string& actions) {
    for (std::size_t at; (at = command.find("%1")) != std::string::npos;) command.replace(at, 2, window);
    gchar** argv = nullptr;
    GError* error = nullptr;
    // Split into arguments without a shell, so pipes, redirections and variables in the actions
    // have no effect here, unlike in runXdotool.
    ASSERT_TRUE(g_shell_parse_argv(command.c_str(), nullptr, &argv, &error)) << error->message;
    GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, &error);
    g_strfreev(argv);
    ASSERT_TRUE(process) << error->message;
    bool done = false;
    // The callback writes to a local of this frame, so the function must not return before `done`
    // is set; `timeout 20` in the callers' commands bounds that wait.
    g_subprocess_wait_async(process, nullptr, +[](GObject*, GAsyncResult*, gpointer finished) { *static_cast<bool*>(finished) = true; }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(g_subprocess_get_successful(process)) << actions;
    g_object_unref(process);
}

}  // namespace

void xdotoolLive(Gtk::Window& window, const std::string& actions) {
    waitUntilViewable(window);
    const std::string id = windowID(window);
    ASSERT_TRUE(focusWindow(id)) << "the X server did not focus window " << id;
    if (!actions.empty()) runLive("timeout 20 xdotool " + actions, id, actions);
}

bool inputHandled(int timeoutMs) {
    // xdotool's connection closed after the server took its input, so the server queued the events
    // for this connection before it answers here.
    GdkDisplay* gdk = gdk_display_get_default();
    // False keeps the queued events; True would throw away the very input being waited for.
    if (gdk && GDK_IS_X11_DISPLAY(gdk)) XSync(gdk_x11_display_get_xdisplay(gdk), False);
    if (!runUntilIdle(timeoutMs)) return false;
    // Pointer motion and crossings wait in GDK's queue for their window's next frame.
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (window->get_mapped() && !paintedAsLaidOut(*window, 1)) return false;
    // The frames just painted may have delivered motion whose handlers queued more work.
    return runUntilIdle(timeoutMs);
}

bool hasTheKeys(Gtk::Widget& popover, int timeoutMs) {
    return runUntil(
        [&] {
            // A popover has no root of its own: the focus is kept by the window it belongs to, so
            // it must be checked to lie inside the popover.
            auto* root = popover.get_root();
            Gtk::Widget* focus = root ? root->get_focus() : nullptr;
            return focus && (focus == &popover || focus->is_ancestor(popover));
        },
        timeoutMs);
}

std::optional<std::array<int, 2>> screenPosition(Gtk::Window& window) {
    gchar* out = nullptr;
    gint status = 0;
    const std::string command = "timeout 20 xdotool getwindowgeometry --shell " + windowID(window);
    bool ran = g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr) &&
               g_spawn_check_wait_status(status, nullptr);
    std::string shell = out ? out : "";
    g_free(out);
    auto value = [&](const std::string& name) -> std::optional<int> {
        // The leading newline ties the name to the start of a line: in "WINDOW=42\nX=10\nY=20" it
        // finds "X=" after the first line. The offset of 2 skips that newline and the equals sign,
        // and atoi stops at the line's end.
        std::size_t at = shell.find("\n" + name + "=");
        if (at == std::string::npos) return std::nullopt;
        return std::atoi(shell.c_str() + at + name.size() + 2);
    };
    auto x = value("X"), y = value("Y");
    if (!ran || !x || !y) return std::nullopt;
    return std::array<int, 2>{*x, *y};
}

void clickOnItsSurface(Gtk::Widget& widget) {
    GtkNative* native = gtk_widget_get_native(widget.gobj());
    graphene_point_t middle = GRAPHENE_POINT_INIT(widget.get_width() / 2.0f, widget.get_height() / 2.0f), at;
    ASSERT_TRUE(native && gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &middle, &at));
    double left = 0, top = 0;  // the surface's shadow, outside its widgets
    gtk_native_get_surface_transform(native, &left, &top);
    const std::string surface = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(native)));
    // Widget coordinates start inside the shadow, X coordinates at the surface's corner: a point
    // at 30 with a shadow of 14 is clicked at 44. Fractions are cut off.
    const std::string x = std::to_string(int(at.x + left)), y = std::to_string(int(at.y + top));
    // The pause leaves the running loop time to handle the motion before the press arrives.
    const std::string actions = "mousemove --window %1 " + x + " " + y + " sleep 0.1 click 1";
    runLive("timeout 20 xdotool " + actions, surface, actions);
}

std::optional<std::array<int, 3>> screenPixel(Gtk::Widget& widget, double x, double y) {
    GtkNative* native = gtk_widget_get_native(widget.gobj());
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    graphene_point_t from = GRAPHENE_POINT_INIT(float(x), float(y)), at;
    if (!surface || !gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &from, &at))
        return std::nullopt;
    double left = 0, top = 0;  // the window's shadow, outside its widgets
    gtk_native_get_surface_transform(native, &left, &top);
    // Crops the capture to one pixel and writes it raw to standard output: at 8 bits a channel
    // that is three bytes, red, green, blue, with no header.
    std::string command = "import -window " + std::to_string(gdk_x11_surface_get_xid(surface)) + " -crop 1x1+" +
                          std::to_string(int(at.x + left)) + "+" + std::to_string(int(at.y + top)) + " -depth 8 rgb:-";
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) return std::nullopt;
    GSubprocess* process = g_subprocess_newv(argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), nullptr);
    g_strfreev(argv);
    if (!process) return std::nullopt;
    GBytes* out = nullptr;
    bool ran = g_subprocess_communicate(process, nullptr, nullptr, &out, nullptr, nullptr) && g_subprocess_get_successful(process);
    g_object_unref(process);
    gsize size = 0;
    const auto* bytes = out ? static_cast<const unsigned char*>(g_bytes_get_data(out, &size)) : nullptr;
    std::optional<std::array<int, 3>> pixel;
    // A capture that failed or fell outside the window can leave fewer bytes, so the size is
    // checked before reading them.
    if (ran && bytes && size >= 3) pixel = std::array<int, 3>{bytes[0], bytes[1], bytes[2]};
    if (out) g_bytes_unref(out);
    return pixel;
}

void xdotoolOnWindowNamed(const std::string& title, const std::string& actions) {
    std::string window = windowNamed(title);
    // An empty id means windowNamed has already failed the test; going on would add a second
    // failure for the same cause.
    if (!window.empty()) xdotool(window, actions);
}

}  // namespace vesk::testing

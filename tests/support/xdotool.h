#pragma once
// Real input on shown windows through xdotool.

#include <array>
#include <optional>
#include <string>

#include <gtkmm/window.h>

namespace vesk::testing {

// The X id of a shown window.
std::string windowID(Gtk::Window& window);

// The X id of the visible window titled exactly `title`, waiting up to 20 s for it to show; empty
// (and the test failed) when none shows.
std::string windowNamed(const std::string& title);

// Waits up to `timeoutMs`, the main loop running, for the X server to show the window, and answers whether
// it does. GTK counts a window mapped as it asks; a window manager shows it later, and until then
// the window is neither laid out nor drawn, and xdotool cannot focus it. The input below waits too.
bool waitUntilViewable(Gtk::Window& window, int timeoutMs = 10000);

// Gives the window with X id `window` the keyboard focus and waits up to 20 s, the main loop
// running, for the X server to report it focused. A window the manager has not shown yet, or is
// taking over, refuses the focus (BadMatch), so the focus is asked again until it holds.
bool focusWindow(const std::string& window);

// Runs xdotool actions ("%1" in them names the window with X id `window`) and answers its exit status.
int runXdotool(const std::string& window, std::string actions);

// Focuses the window and runs xdotool actions on it; fails the test when either fails.
void xdotool(const std::string& window, const std::string& actions);
void xdotool(Gtk::Window& window, const std::string& actions);
void xdotoolOnWindowNamed(const std::string& title, const std::string& actions);
// As `xdotool`, with the main loop running meanwhile: the window handles each event as it arrives,
// as it does under a user's hands.
void xdotoolLive(Gtk::Window& window, const std::string& actions);

// Waits until the X server has answered a round trip and the main loop has handled what came
// before the answer, the pointer's motion at each shown window's next frame: the keys and clicks
// xdotool sent have reached their widgets, and what they set off has run. For a check that input
// did nothing. False after `timeoutMs`.
bool inputHandled(int timeoutMs = 5000);

// Waits up to `timeoutMs` for a shown popover to take the keys, which comes a turn or more after
// it shows, and answers whether it did: keys sent before go to the widget that had them.
bool hasTheKeys(Gtk::Widget& popover, int timeoutMs = 3000);

// Where the X server shows a window's top-left corner on the screen; none when unreadable.
std::optional<std::array<int, 2>> screenPosition(Gtk::Window& window);

// Clicks the middle of a shown widget on the X window of its own surface: a popover's, a menu's
// or its window's, with the main loop running meanwhile.
void clickOnItsSurface(Gtk::Widget& widget);

// The colour (red, green, blue) the X server shows at a point of a shown widget, read back from
// the screen: it holds what web views draw outside GTK's own rendering too. None when unreadable.
std::optional<std::array<int, 3>> screenPixel(Gtk::Widget& widget, double x, double y);

}  // namespace vesk::testing

#pragma once
// View ▸ Full Screen and caret browsing, as the menus and their keys run them.

#include <gtkmm/window.h>

namespace vesk {

class Preferences;

namespace reading_commands {

// The window fills the screen, or leaves full screen.
void toggleFullScreen(Gtk::Window& window);

// Caret browsing goes off at once; it goes on once the user agrees in a dialog over `parent`.
void toggleCaretBrowsing(Preferences& preferences, Gtk::Window* parent);

inline constexpr const char* kCaretQuestion = "Turn on caret browsing?";
inline constexpr const char* kCaretDetail =
    "Caret browsing puts a movable cursor in web pages, so you can select text with the keyboard. Press F7 "
    "again to turn it off.";

}  // namespace reading_commands
}  // namespace vesk

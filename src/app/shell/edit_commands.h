#pragma once
// The Edit menu's text commands, acting on the focused text field of a window or on its page.

#include <gtk/gtk.h>

namespace vesk::edit_commands {

enum class Edit { undo, redo, cut, copy, paste, erase, selectAll };

// Runs the command in the window's focused text field, or in the focused page (undo and redo only
// while `pageFieldFocused`); false when neither takes it.
bool perform(GtkWindow* window, Edit edit, bool pageFieldFocused);

}  // namespace vesk::edit_commands

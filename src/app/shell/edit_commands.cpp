/*
 * Sends an edit command to whatever has the keyboard focus in a window. A focus inside a web view
 * turns the command into a WebKit editing command; a focus in a GTK text widget turns it into that
 * widget's action. Anything else returns false, which leaves the command to the caller.
 */
#include "app/shell/edit_commands.h"

#include <webkit/webkit.h>

namespace vesk::edit_commands {
namespace {

const char* pageCommand(Edit edit) {
    switch (edit) {
        case Edit::undo: return WEBKIT_EDITING_COMMAND_UNDO;
        case Edit::redo: return WEBKIT_EDITING_COMMAND_REDO;
        case Edit::cut: return WEBKIT_EDITING_COMMAND_CUT;
        case Edit::copy: return WEBKIT_EDITING_COMMAND_COPY;
        case Edit::paste: return WEBKIT_EDITING_COMMAND_PASTE;
        case Edit::erase: return "Delete";
        case Edit::selectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    return nullptr;
}

// The action GTK's text widgets install for the command.
const char* fieldAction(Edit edit) {
    switch (edit) {
        case Edit::undo: return "text.undo";
        case Edit::redo: return "text.redo";
        case Edit::cut: return "clipboard.cut";
        case Edit::copy: return "clipboard.copy";
        case Edit::paste: return "clipboard.paste";
        case Edit::erase: return "selection.delete";
        case Edit::selectAll: return "selection.select-all";
    }
    return nullptr;
}

// Starts at the widget itself and climbs through its parents, so focus on the web view or on
// something inside it both find the page.
WebKitWebView* pageAround(GtkWidget* widget) {
    for (; widget; widget = gtk_widget_get_parent(widget)) {
        if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    }
    return nullptr;
}

}  // namespace

bool perform(GtkWindow* window, Edit edit, bool pageFieldFocused) {
    GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
    if (!focus) return false;
    if (WebKitWebView* page = pageAround(focus)) {
        // Returns false rather than swallowing the command, so undo and redo stay free for another
        // use while no page field is being edited.
        if ((edit == Edit::undo || edit == Edit::redo) && !pageFieldFocused) return false;
        webkit_web_view_execute_editing_command(page, pageCommand(edit));
        return true;
    }
    // A GTK entry puts the focus on the text widget inside it, so testing for `GtkText` covers
    // entries too.
    if (GTK_IS_TEXT(focus) || GTK_IS_TEXT_VIEW(focus)) {
        return gtk_widget_activate_action(focus, fieldAction(edit), nullptr);
    }
    return false;
}

}  // namespace vesk::edit_commands

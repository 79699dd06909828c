#pragma once
// The actions on one thread, for the "More" menus of the chips bar and the full-thread page:
// "Open full thread", "Copy session ID", "Show in Files" and "Delete thread". The actions live in
// the "thread" group of the widget that shows the menu.

#include <string>

#include <giomm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/widget.h>

#include "core/threads/agent_thread.h"
#include "core/workspace/thread_context.h"

namespace vesk {

class ThreadMenuItems {
public:
    static constexpr const char* kGroup = "thread";

    // The menu for the thread, with its actions installed on `host`.
    static Glib::RefPtr<Gio::Menu> make(const AgentThread& thread, const ThreadContext& context, Gtk::Widget& host);
    // A frameless "More" button `size` points square opening that menu.
    static Gtk::MenuButton* button(const AgentThread& thread, const ThreadContext& context, int size);

    // The thread's project when its folder belongs to a known project.
    static std::optional<std::string> projectID(const AgentThread& thread, const ThreadContext& context);
    // Moves the selection off the thread when it is selected, then deletes it.
    static void remove(const std::string& threadID, const ThreadContext& context);
};

}  // namespace vesk

/*
 * Builds a menu model together with the action group that serves it. The items name their actions
 * as "thread.delete" and the like, and GTK resolves them from the widget the group was inserted
 * on, so the model works only where its group is installed. The actions capture copies of the
 * context and the thread's values, since they run long after make() has returned. Those that open
 * or delete a thread also wait for the click to finish.
 */
#include "ui/threads/thread_menu.h"

#include <gdkmm/display.h>
#include <giomm/simpleactiongroup.h>

#include "core/desktop/desktop_folder.h"
#include "core/projects/project_library.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/accessibility.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

std::optional<std::string> ThreadMenuItems::projectID(const AgentThread& thread, const ThreadContext& context) {
    if (thread.kind != AgentThread::Kind::project || !context.workspace) return std::nullopt;
    return context.workspace->projectLibrary().projectID(thread.projectPath);
}

void ThreadMenuItems::remove(const std::string& threadID, const ThreadContext& context) {
    // Needs a workspace; the delete action tests for one before it calls this.
    AgentHub& hub = context.workspace->hub();
    if (hub.selectedThreadID.get() == threadID) {
        // The replacement is the first other thread in the hub's order, not the neighbour. With A,
        // B, C and B selected it is A; with A selected it is B; with a single thread it stays
        // empty and the selection is cleared.
        std::optional<std::string> next;
        for (const auto& thread : hub.threads.get()) {
            if (thread.id != threadID) {
                next = thread.id;
                break;
            }
        }
        // Set before the removal, because the panel shows its empty state for a selected id that
        // names no thread.
        hub.selectedThreadID.set(next);
    }
    hub.remove(threadID);
}

Gtk::MenuButton* ThreadMenuItems::button(const AgentThread& thread, const ThreadContext& context, int size) {
    auto* more = Gtk::make_managed<Gtk::MenuButton>();
    more->add_css_class("plain");
    more->set_has_frame(false);
    more->set_icon_name("view-more-symbolic");
    more->set_tooltip_text("More");
    more->set_size_request(size, size);
    more->set_valign(Gtk::Align::CENTER);
    accessibility::label(*more, "More");
    // The button is its own host, so the actions go away with it.
    more->set_menu_model(make(thread, context, *more));
    return more;
}

Glib::RefPtr<Gio::Menu> ThreadMenuItems::make(const AgentThread& thread, const ThreadContext& context, Gtk::Widget& host) {
    auto group = Gio::SimpleActionGroup::create();
    auto menu = Gio::Menu::create();
    auto top = Gio::Menu::create();
    std::string id = thread.id;
    auto prefixed = [](const char* name) { return std::string(kGroup) + "." + name; };

    if (auto project = projectID(thread, context)) {
        group->add_action("open-full", [context, id, project = *project] {
            thread_widgets::afterClick([context, id, project] {
                // Tested when the action runs, not when the menu is built; without a workspace or
                // a browser the item does nothing.
                if (context.workspace && context.browser)
                    context.workspace->threadsNavigator().openFullThread(id, project, *context.browser);
            });
        });
        top->append("Open full thread", prefixed("open-full"));
    }
    if (thread.cliSessionID) {
        group->add_action("copy-session", [session = *thread.cliSessionID] {
            if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(session);
        });
        top->append("Copy session ID", prefixed("copy-session"));
    }
    if (thread.kind == AgentThread::Kind::project) {
        group->add_action("show-in-files", [folder = thread.projectPath] { desktop_folder::showInFiles(folder); });
        top->append("Show in Files", prefixed("show-in-files"));
    }
    group->add_action("delete", [context, id] {
        thread_widgets::afterClick([context, id] {
            if (context.workspace) remove(id, context);
        });
    });
    auto bottom = Gio::Menu::create();
    bottom->append("Delete thread", prefixed("delete"));
    // A page thread without a session ID has nothing for the top section, so it is left out and
    // the menu holds only the delete section.
    if (top->get_n_items() > 0) menu->append_section(top);
    menu->append_section(bottom);
    // Inserting under the same name replaces the earlier group, so calling make() again on one
    // host leaves only the newest thread's actions there.
    host.insert_action_group(kGroup, group);
    return menu;
}

}  // namespace vesk

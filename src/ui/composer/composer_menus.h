#pragma once
// The note's two menus beside its destination: "Add context" (pointing and the offered chips) and
// "Task options" (why this destination, where it goes, the thread, the agent, the access, send
// and open), and the `composer.` actions they call on the model.

#include <string>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/menubutton.h>

#include "core/base/published.h"
#include "core/composer/composer_model.h"
#include "core/composer/composer_workspace.h"

namespace vesk {

// What the menus use of the workspace: the router's deeper search, the task's access, the website
// switch, the projects and the thread the next task continues.
struct ComposerMenusServices {
    ProjectRouter& router;
    const Published<AgentAccess>& access;
    Published<bool>& allowWebsiteInteraction;
    const ProjectLibrary& projectLibrary;
    const ComposerActions& actions;
};

class ComposerMenus {
public:
    // What the menus ask of the note that holds them.
    class Host {
    public:
        // "Why this destination?": the route's reason beside the task options.
        virtual void showRouteReason() = 0;

    protected:
        ~Host() = default;
    };

    ComposerMenus(Host& host, ComposerModel& model, ComposerMenusServices services);
    ComposerMenus(const ComposerMenus&) = delete;
    ComposerMenus& operator=(const ComposerMenus&) = delete;

    // The actions the menus' items name, for the note to insert as "composer".
    const Glib::RefPtr<Gio::SimpleActionGroup>& actions() const { return actions_; }
    Gtk::MenuButton* attachmentMenu() const;
    // The task options for `display`; the agent, access, website and send actions follow it.
    Gtk::MenuButton* optionsMenu(const ComposerModel::RouteDisplay::Value& display);

private:
    using Display = ComposerModel::RouteDisplay::Value;

    void addChoiceActions();
    // The agent and the access the task will get, in sight on the button, not only in the menu.
    void showTaskOn(Gtk::MenuButton& button, bool page) const;
    void appendDestination(Gio::Menu& menu, const Display& display) const;
    void appendThreads(Gio::Menu& menu, bool page) const;
    void appendAgents(Gio::Menu& menu) const;
    void appendAccess(Gio::Menu& menu) const;
    // The actions' states and what may be picked, as the menu is built.
    void followState() const;
    Glib::RefPtr<Gio::SimpleAction> action(const std::string& name) const;

    Host& host_;
    ComposerModel& model_;
    ComposerMenusServices services_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_ = Gio::SimpleActionGroup::create();
};

}  // namespace vesk

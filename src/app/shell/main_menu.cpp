/*
 * Builds the menu bar and the application actions behind it. Each build function registers named
 * actions, then appends a submenu whose items refer to them as "app." plus the name, so an item
 * and its action meet only through that string. Handlers look up the key or front window when they
 * run, not when the menu is built. Enabled states, check marks and changing titles flow the other
 * way: observers on the delegate's state update the actions and menus, and are held in
 * observations_ until destruction. The build functions must run before the accelerators are set
 * and the stray-menu handlers attached.
 */
#include "app/shell/main_menu.h"

#include <set>

#include <giomm/appinfo.h>

#include "app/shell/app_delegate.h"
#include "app/shell/edit_commands.h"
#include "app/shell/tab_pages.h"
#include "core/base/next_turn.h"
#include "core/historyscreen/history_screen.h"
#include "core/release/app_version.h"
#include "core/release/update_feed.h"
#include "core/settingsscreen/settings_pane.h"
#include "ui/bookmarks/bookmark_menus.h"
#include "ui/design/design_system.h"
#include "ui/reading/reading_commands.h"
#include "ui/settings/profiles_section.h"

namespace vesk {
namespace {

using C = VeskCommand;

Glib::RefPtr<Gio::MenuItem> item(const std::string& title, const std::string& detailed) {
    return Gio::MenuItem::create(title, detailed);
}

// A menu-first command has no application accelerator (the window offers its key to the page's
// fields first), so its item names the key itself.
Glib::RefPtr<Gio::MenuItem> item(const std::string& title, VeskCommand command, int index = 0) {
    auto made = item(title, MainMenu::detailedAction(command, index));
    if (vesk_command::isMenuFirst(command)) {
        // Takes the first shortcut without a check, so a command marked menu-first must have at
        // least one.
        made->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(
                                               vesk_command::shortcuts(command).front().accelerator()));
    }
    return made;
}

Glib::RefPtr<Gio::MenuItem> item(const std::string& title, const std::string& detailed, const std::string& accel) {
    auto made = item(title, detailed);
    made->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(accel));
    return made;
}

TabPointer activeTab(const std::shared_ptr<BrowserModel>& model) { return model ? model->active() : nullptr; }

// The live page that Print, View Source and the inspector act on; none off the browse surface.
TabPointer commandPage(const std::shared_ptr<BrowserModel>& model) {
    return model ? tab_pages::pageForCommands(*model) : nullptr;
}

}  // namespace

// Turns a command into the name that items and accelerators use. For goToTab the zero-based index
// becomes a one-based target: index 2 ends in "(3)", which the action passes to selectNumber() as
// 3. Other commands ignore the index.
std::string MainMenu::detailedAction(VeskCommand command, int index) {
    std::string name = "app." + std::string(vesk_command::rawValue(command));
    if (command == C::goToTab) name += "(" + std::to_string(index + 1) + ")";
    return name;
}

// Each build function appends its own top-level submenu, so their order here is the order in the
// bar. They also read the delegate's update state, profiles and preferences straight away, so
// those must be usable before this object is made.
MainMenu::MainMenu(Gtk::Application& application, VeskAppDelegate& delegate)
    : application_(&application), delegate_(delegate), menubar_(Gio::Menu::create()) {
    buildApplicationMenu();
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildGoMenu();
    buildLaterMenus();
    buildHelpMenu();
    for (VeskCommand each : vesk_command::allCases()) {
        auto combos = vesk_command::shortcuts(each);
        if (each == C::goToTab) {
            // Each combination belongs to a different tab, so it is bound to its own target: the
            // first to tab 1, the second to tab 2. For other commands the first combination alone
            // becomes the accelerator.
            for (std::size_t i = 0; i < combos.size(); ++i) {
                application_->set_accel_for_action(detailedAction(each, static_cast<int>(i)), combos[i].accelerator());
            }
        } else if (!combos.empty() && !vesk_command::isMenuFirst(each)) {
            application_->set_accel_for_action(detailedAction(each), combos.front().accelerator());
        }
    }
    application_->set_accel_for_action("app.quit", "<Control>q");
    application_->set_menubar(menubar_);
    // Comes last because it walks the actions registered so far; an action added later would not
    // get the closing handler.
    closeStrayMenusAfterItems();
}

// GTK 4.8 hands a closing submenu's pointer position to the menu bar as if it were the window's:
// the bar's item under that position opens its menu (View > Tabs > Vertical Tabs opened File).
// Once an item has run, no menu of a bar is meant to be open.
void MainMenu::closeStrayMenusAfterItems() {
    // The lambda receives itself as `self`, since a lambda held in an auto variable cannot name
    // itself to recurse. `depth` counts the levels still to search.
    auto closeMenus = [](GtkWidget* widget, int depth, auto& self) -> void {
        if (GTK_IS_POPOVER_MENU_BAR(widget)) {
            for (GtkWidget* item = gtk_widget_get_first_child(widget); item; item = gtk_widget_get_next_sibling(item)) {
                for (GtkWidget* part = gtk_widget_get_first_child(item); part;
                     part = gtk_widget_get_next_sibling(part)) {
                    // A bar's popovers are children of its items, so two nested walks reach them.
                    // Only mapped ones are popped down; the rest are already closed.
                    if (GTK_IS_POPOVER(part) && gtk_widget_get_mapped(part)) gtk_popover_popdown(GTK_POPOVER(part));
                }
            }
            return;
        }
        if (depth == 0) return;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            self(child, depth - 1, self);
    };
    auto afterItem = [this, closeMenus](const Glib::VariantBase&) {
        // Posted to the main loop rather than run inside the activation, so the item's own work
        // and the closing of its submenu come first. It is tied to life_ because the closure uses
        // this object.
        main_loop::soon(life_, [this, closeMenus] {
            // Depth 3 finds a bar up to three levels below the window: children are visited with
            // 2, grandchildren with 1 and the next level with 0, which is still tested but not
            // searched further. This keeps the walk out of the large widget trees below.
            for (Gtk::Window* window : application_->get_windows())
                closeMenus(GTK_WIDGET(window->gobj()), 3, closeMenus);
        });
    };
    const guint activate = g_signal_lookup("activate", G_TYPE_SIMPLE_ACTION);
    for (const Glib::ustring& name : application_->list_actions()) {
        // The cast gives null for an action that is not a Gio::SimpleAction, and the test below
        // skips it.
        auto each = std::dynamic_pointer_cast<Gio::SimpleAction>(application_->lookup_action(name));
        // An action without a handler of its own changes its state by itself; one more would stop that.
        if (each && g_signal_has_handler_pending(each->gobj(), activate, 0, false))
            each->signal_activate().connect(afterItem, true);
    }
}

MainMenu::~MainMenu() {
    // The observers capture this object and the menus and actions it made. Cutting them first
    // means none can run while the other members are being destroyed.
    observations_.cut();
}

// Registers the action under its bare name; the "app." prefix appears only where items and
// accelerators refer to it. Names must be unique, because adding an action to a Gio action map
// replaces one of the same name.
Glib::RefPtr<Gio::SimpleAction> MainMenu::action(const std::string& name, std::function<void()> run) {
    auto made = Gio::SimpleAction::create(name);
    made->signal_activate().connect([run = std::move(run)](const Glib::VariantBase&) { run(); });
    application_->add_action(made);
    return made;
}

Glib::RefPtr<Gio::SimpleAction> MainMenu::command(VeskCommand which, std::function<void()> run) {
    return action(std::string(vesk_command::rawValue(which)), std::move(run));
}

// The result is a live menu, so callers can go on adding to it, as the settings and tab sections
// do with their submenus.
Glib::RefPtr<Gio::Menu> MainMenu::section(std::vector<Glib::RefPtr<Gio::MenuItem>> items) {
    auto menu = Gio::Menu::create();
    for (const auto& each : items) menu->append_item(each);
    return menu;
}

// Gio::Menu copies an item's attributes when it is added, so a shown title cannot be edited in
// place; the item is removed and a new one appended. The menu must hold this one item and nothing
// else, which is why each changing title has a section of its own. On the first call the menu is
// empty and there is nothing to remove.
void MainMenu::titledItem(const Glib::RefPtr<Gio::Menu>& menu, const std::string& title, VeskCommand command) {
    if (menu->get_n_items() > 0) menu->remove(0);
    menu->append_item(item(title, command));
}

void MainMenu::buildApplicationMenu() {
    auto& app = delegate_;
    action("about", [&app] { app.aboutCommand(); });
    auto check = action("checkForUpdates", [&app] { app.checkForUpdatesCommand(); });
    auto followChecking = [&app, check] {
        check->set_enabled(app.updates().installed().has_value() && !app.updates().isChecking());
    };
    observations_ += app.updates().state().observe(followChecking);
    // Sets the state the action starts with; the observer above keeps it current afterwards. The
    // other follow functions in these menus are used in the same pair.
    followChecking();
    command(C::settings, [&app] { app.showSettings(); });
    // Quitting is handed to the delegate as a closure, so the delegate decides when and whether it
    // runs. The closure copies the application pointer and does not depend on this menu.
    action("quit", [this] { delegate_.requestQuit([application = application_] { application->quit(); }); });

    auto menu = Gio::Menu::create();
    menu->append_section(section({item("About Vesk", "app.about"), item("Check for Updates…", "app.checkForUpdates")}));
    auto settings = section({item("Settings…", C::settings)});
    settings->append_submenu("Profiles", profilesMenu());
    menu->append_section(settings);
    menu->append_section(section({item("Quit Vesk", "app.quit")}));
    menubar_->append_submenu("Vesk", menu);
}

// The profiles under "Open in Window", the running one checked, and New Profile…; the list follows
// profiles made or removed here, and those of other instances once a window comes forward.
Glib::RefPtr<Gio::Menu> MainMenu::profilesMenu() {
    auto& app = delegate_;
    Profiles& profiles = app.profiles();
    // The state is the running profile's name, and GTK checks the item whose target equals the
    // state. Choosing another profile does not change the state, since an activate handler
    // replaces the default state change, so the check stays on the running one.
    auto open = Gio::SimpleAction::create("openProfile", Glib::VARIANT_TYPE_STRING,
                                          Glib::Variant<Glib::ustring>::create(profiles.runningMark().name));
    open->signal_activate().connect([&app](const Glib::VariantBase& chosen) {
        auto name = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(chosen).get();
        // A value returned here is the failure message; an empty optional means there is nothing
        // to tell.
        if (auto failed = app.profiles().openInWindow(name)) app.frontToasts().show(*failed, ToastCenter::Kind::error);
    });
    application_->add_action(open);
    action("newProfile", [&app] { profiles_section::askNewProfile(app.profiles(), app.keyWindow()); });

    auto list = Gio::Menu::create();
    auto fill = [list, &profiles] {
        // Refills the same menu object, because the "Open in Window" section stays linked to it; a
        // new object would not reach the bar.
        list->remove_all();
        for (const auto& mark : profiles.all()) {
            // The name travels as a variant target instead of inside a detailed action string, so
            // a profile name with colons, brackets or quotes needs no escaping.
            auto entry = Gio::MenuItem::create(mark.name, "");
            entry->set_action_and_target("app.openProfile", Glib::Variant<Glib::ustring>::create(mark.name));
            list->append_item(entry);
        }
    };
    fill();
    observations_ += profiles.changed().connect(fill);
    observations_ += app.keyWindowEvents().keyWindowChanged.connect(fill);
    auto menu = Gio::Menu::create();
    menu->append_section("Open in Window", list);
    menu->append_section(section({item("New Profile…", "app.newProfile")}));
    return menu;
}

void MainMenu::buildFileMenu() {
    auto& app = delegate_;
    command(C::newWindow, [&app] { app.newWindowCommand(); });
    command(C::newPrivateWindow, [&app] { app.privateWindows().open(); });
    command(C::newTab, [&app] { app.frontBrowser()->newTab(); });
    command(C::newThread, [&app] { app.newThreadCommand(); });
    command(C::reopenClosed, [&app] { app.reopenClosedCommand(app.keyWindow()); });
    command(C::newTabGroup, [&app] { app.frontBrowser()->newGroupFromSelection(); });
    command(C::closeWindow, [&app] {
        // Goes through the window's ordinary close request, as its close button does, and does
        // nothing while no window is open.
        if (auto* window = app.keyWindow()) window->close();
    });
    command(C::closeTab, [&app] { app.closeTabOrWindow(app.keyWindow()); });
    command(C::savePage, [&app] {
        if (auto browser = app.keyBrowser()) tab_pages::savePageAs(*browser);
    });
    action("exportPDF", [&app] {
        if (auto browser = app.keyBrowser()) tab_pages::exportAsPDF(*browser);
    });
    action("saveScreenshot", [&app] {
        if (auto browser = app.keyBrowser()) tab_pages::saveScreenshot(*browser);
    });
    command(C::print, [&app] {
        auto model = app.keyBrowser();
        // The page is null when the window is off the browse surface, or when there is no window,
        // and then nothing is printed. The null model is never reached, since commandPage() gives
        // no page for it.
        if (auto tab = commandPage(model)) model->runPrint(tab);
    });
    action("printPreview", [&app] {
        if (auto browser = app.keyBrowser()) tab_pages::printPreview(*browser);
    });
    action("installAsApp", [&app] {
        if (auto browser = app.keyBrowser()) tab_pages::installAsApp(*browser);
    });

    // A section of its own, because titledItem() replaces the menu's first item whenever the title
    // switches between window and tab.
    auto reopen = Gio::Menu::create();
    auto followReopen = [this, reopen, &app] {
        titledItem(reopen, app.reopenMenu().reopensWindow.get() ? "Reopen Closed Window" : "Reopen Closed Tab",
                   C::reopenClosed);
    };
    observations_ += app.reopenMenu().reopensWindow.observe(followReopen);
    followReopen();

    auto menu = Gio::Menu::create();
    menu->append_section(section({item("New Window", C::newWindow), item("New Private Window", C::newPrivateWindow),
                                  item("New Tab", C::newTab), item("New Thread", C::newThread)}));
    menu->append_section(reopen);
    menu->append_section(section(
        {item("New Tab Group", C::newTabGroup), item("Close Window", C::closeWindow), item("Close Tab", C::closeTab),
         item("Save Page As…", C::savePage), item("Export as PDF…", "app.exportPDF"),
         item("Save Screenshot…", "app.saveScreenshot"), item("Install as App…", "app.installAsApp")}));
    menu->append_section(section({item("Print Preview…", "app.printPreview"), item("Print…", C::print)}));
    menubar_->append_submenu("File", menu);
}

void MainMenu::buildEditMenu() {
    auto& app = delegate_;
    auto keep = command(C::keepPassage, [&app] {
        auto model = app.keyBrowser();
        // The enabled state below follows only whether a private window is key. The surface is not
        // tracked there, so it is checked at activation, and the mode is checked again with it.
        if (!model || model->mode() != BrowsingMode::normal || model->surface.get() != BrowserSurface::browse) return;
        if (auto tab = model->active()) app.workspace().kept().keep(tab);
    });
    auto follow = [&app, keep] { keep->set_enabled(!app.memoryMenu().privateWindowIsKey.get()); };
    observations_ += app.memoryMenu().privateWindowIsKey.observe(follow);
    follow();
    using edit_commands::Edit;
    // The bookmarks manager stays out of the application's list of windows: when it is the active
    // one, the edit commands are its.
    auto editTarget = [this, &app]() -> Gtk::Window* {
        // Looked up at each use, because the manager does not exist until it is first opened and
        // its window can go away later. While another window is active, the key window is the
        // target.
        Gtk::Window* manager = bookmarksWindow_ ? bookmarksWindow_->window() : nullptr;
        return manager && manager->is_active() ? manager : app.keyWindow();
    };
    auto editAction = [this, editTarget](const std::string& name, Edit edit) {
        return action(name, [editTarget, edit] {
            Gtk::Window* target = editTarget();
            // Null when the target is the manager or another kind of window. The page and undo
            // handler parts are then skipped, and perform() works on the native window alone.
            auto* window = dynamic_cast<VeskWindow*>(target);
            GtkWindow* native = target ? target->gobj() : nullptr;
            bool pageField = window && window->pageHasEditableFocus();
            // Only an undo that no field or page took reaches the window's undoHandler; that way
            // Ctrl+Z while typing changes the text and not the browser.
            if (edit_commands::perform(native, edit, pageField)) return;
            if (edit == Edit::undo && window && window->undoHandler) window->undoHandler();
        });
    };
    // Kept as members so that followEditTarget() can switch both on and off; the other edit
    // actions stay enabled.
    undoRedo_ = {editAction("undo", Edit::undo), editAction("redo", Edit::redo)};
    observations_ +=
        application_->property_active_window().signal_changed().connect(life_.guard([this] { followEditTarget(); }));
    editAction("cut", Edit::cut);
    editAction("copy", Edit::copy);
    editAction("paste", Edit::paste);
    editAction("selectAll", Edit::selectAll);
    // Delete: the focused field's selection, else the bookmarks manager's selected bookmarks.
    action("delete", [this, editTarget] {
        Gtk::Window* target = editTarget();
        auto* window = dynamic_cast<VeskWindow*>(target);
        GtkWindow* native = target ? target->gobj() : nullptr;
        // The field comes first, so Delete while editing text in the manager removes characters
        // and not the selected bookmarks. The second step also requires the manager's window to be
        // the target, so a browser window never deletes bookmarks this way.
        if (edit_commands::perform(native, Edit::erase, window && window->pageHasEditableFocus())) return;
        if (bookmarksWindow_ && bookmarksWindow_->window() && bookmarksWindow_->window() == target) {
            bookmarksWindow_->deleteSelection();
        }
    });
    // The fields and pages answer these keys themselves; the items only show them.
    auto menu = Gio::Menu::create();
    menu->append_section(section({item("Undo", "app.undo", "<Control>z"), item("Redo", "app.redo", "<Shift><Control>z")}));
    menu->append_section(section({item("Cut", "app.cut", "<Control>x"), item("Copy", "app.copy", "<Control>c"),
                                  item("Paste", "app.paste", "<Control>v"), item("Delete", "app.delete"),
                                  item("Select All", "app.selectAll", "<Control>a")}));
    menu->append_section(section({item("Keep Passage", C::keepPassage)}));
    menubar_->append_submenu("Edit", menu);
}

// The manager has no undo of its own: there Undo and Redo are the focused text field's, and
// disabled without one.
void MainMenu::followEditTarget() {
    Gtk::Window* manager = bookmarksWindow_ ? bookmarksWindow_->window() : nullptr;
    GtkWidget* focus = manager && manager->is_active() ? gtk_root_get_focus(GTK_ROOT(manager->gobj())) : nullptr;
    // Enabled in three cases: no manager window, a manager that is not active, or an active
    // manager with a text field focused. With the manager active and its list focused, or with no
    // focus at all, both type checks are false and the actions go off.
    bool enabled = !manager || !manager->is_active() || GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus);
    for (const auto& each : undoRedo_) each->set_enabled(enabled);
}

// Runs after each showing of the manager. Comparing the window with watchedManager_ keeps a second
// showing of the same window from connecting the handlers twice, while a window made anew gets its
// own.
void MainMenu::watchManager() {
    Gtk::Window* manager = bookmarksWindow_->window();
    if (manager && manager != watchedManager_) {
        watchedManager_ = manager;
        auto follow = life_.guard([this] { followEditTarget(); });
        manager->property_is_active().signal_changed().connect(follow);
        manager->property_focus_widget().signal_changed().connect(follow);
        manager->signal_destroy().connect(life_.guard([this, manager] {
            // Forgets the pointer so that a later window is watched even if it is allocated at the
            // same address. The comparison keeps a late signal from an old window from clearing a
            // newer one.
            if (watchedManager_ == manager) watchedManager_ = nullptr;
            // The manager lets go of its window after this signal.
            main_loop::soon(life_, [this] { followEditTarget(); });
        }));
    }
    followEditTarget();
}

void MainMenu::buildViewMenu() {
    auto& app = delegate_;
    command(C::toggleWall, [&app] {
        if (auto model = app.keyBrowser()) model->toggleWall();
    });
    auto layout = Gio::SimpleAction::create_radio_string("tabLayout", "vertical");
    // The handler changes the key window's model and leaves the action's state alone. The state
    // comes back through followLayout, so the radio mark shows the layout in force and not merely
    // the one clicked. "vertical" above is only the starting value.
    layout->signal_activate().connect([&app](const Glib::VariantBase& value) {
        auto chosen = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        if (auto model = app.keyBrowser()) {
            model->setTabLayout(chosen == "horizontal" ? TabLayout::horizontal : TabLayout::vertical);
        }
    });
    application_->add_action(layout);
    auto followLayout = [&app, layout] {
        // Setting the state does not emit activate, so following the model cannot loop back into
        // setTabLayout().
        layout->set_state(Glib::Variant<Glib::ustring>::create(rawValue(app.layoutMenu().layout().get())));
    };
    observations_ += app.layoutMenu().layout().observe(followLayout);
    followLayout();
    command(C::readerView, [&app] { tab_pages::toggleReader(commandPage(app.keyBrowser()), app.preferences()); });
    observations_ += app.preferences().changed().connect([&app](const std::string& key) {
        if (key != DesignSystem::kTextScaleKey) return;
        auto windows = app.windows().models();
        // The normal windows' models do not include the private ones, so these are added to the
        // local list; reader pages in both kinds then take the new text scale.
        for (const auto& each : app.privateWindows().entries()) windows.push_back(each->model);
        tab_pages::restyleReaders(windows, app.preferences());
    });
    auto split = Gio::SimpleAction::create_bool("splitView", false);
    // As with the layout, the model does the toggling and followSplit brings the result back. A
    // toggle that changes nothing leaves the check as it was.
    split->signal_activate().connect([&app](const Glib::VariantBase&) {
        if (auto model = app.keyBrowser()) model->toggleSplitView();
    });
    application_->add_action(split);
    auto followSplit = [&app, split] {
        split->set_state(Glib::Variant<bool>::create(app.splitMenu().showsSplit().get()));
    };
    observations_ += app.splitMenu().showsSplit().observe(followSplit);
    followSplit();
    command(C::zoomIn, [&app] { app.zoomCommand(1); });
    command(C::zoomOut, [&app] { app.zoomCommand(-1); });
    command(C::actualSize, [&app] { app.zoomCommand(0); });
    command(C::fullScreen, [&app] {
        if (Gtk::Window* window = app.keyWindow()) reading_commands::toggleFullScreen(*window);
    });
    command(C::caretBrowsing, [&app] { reading_commands::toggleCaretBrowsing(app.preferences(), app.keyWindow()); });
    using Mode = ProjectsScreenState::Mode;
    auto showProjects = [&app] { app.showProjects(Mode::map); };
    command(C::projectsMap, showProjects);
    command(C::projectsList, [&app] { app.showProjects(Mode::list); });
    action("rearrangeAreas", [showProjects, &app] {
        // The map is shown first, from whatever surface or list mode the window was in, so the
        // areas move on the screen that draws them.
        showProjects();
        app.workspace().areas().arrange(ProjectAreasModel::Reason::manual);
    });
    action("previousArrangement", [showProjects, &app] {
        showProjects();
        app.workspace().areas().restorePrevious(0);
    });

    auto tabs = Gio::Menu::create();
    // The part after "::" is a string target. GTK marks the item whose target equals the action's
    // state, so these words must match what rawValue() gives for each layout.
    tabs->append_item(item("Vertical Tabs", "app.tabLayout::vertical"));
    tabs->append_item(item("Horizontal Tabs", "app.tabLayout::horizontal"));
    auto first = section({item("Show or Hide Wall", C::toggleWall)});
    first->append_submenu("Tabs", tabs);
    command(C::compactMode, [&app] {
        if (auto model = app.keyBrowser()) model->toggleCompactWindow();
    });
    auto compact = Gio::Menu::create();
    auto followCompact = [this, compact, &app] {
        titledItem(compact, app.compactMenu().compact().get() ? "Exit Compact Mode" : "Enter Compact Mode",
                   C::compactMode);
    };
    observations_ += app.compactMenu().compact().observe(followCompact);
    followCompact();
    auto menu = Gio::Menu::create();
    menu->append_section(first);
    menu->append_section(compact);
    menu->append_section(section({item("Zoom In", C::zoomIn), item("Zoom Out", C::zoomOut),
                                  item("Actual Size", C::actualSize)}));
    menu->append_section(section({item("Reader View", C::readerView), item("Split View", "app.splitView")}));
    menu->append_section(section({item("Full Screen", C::fullScreen), item("Caret Browsing", C::caretBrowsing)}));
    menu->append_section(section({item("Show as Map", C::projectsMap), item("Show as List", C::projectsList),
                                  item("Rearrange Areas", "app.rearrangeAreas"),
                                  item("Previous Arrangement", "app.previousArrangement")}));
    menubar_->append_submenu("View", menu);
}

void MainMenu::buildGoMenu() {
    auto& app = delegate_;
    command(C::sendTask, [&app] { app.sendTaskCommand(); });
    command(C::threads, [&app] {
        app.frontWindowStep();
        app.workspace().projectActions().toggleThreadsPanel();
    });
    command(C::stopTask, [&app] { app.workspace().projectActions().stopFocusedTask(); });
    command(C::projects, [&app] { app.frontWindowStep()->model->toggleSurface(BrowserSurface::projects); });
    command(C::history, [&app] { app.frontWindowStep()->model->toggleSurface(BrowserSurface::history); });
    command(C::openLocation, [&app] { app.frontBrowser()->openLocation(); });
    // One key with four meanings, tried in order: the walk-through, an open full thread, History,
    // then the tab. Each match returns, so the tab behind the shown surface does not go back as
    // well.
    command(C::back, [&app] {
        // The walk-through's Back shares the key.
        if (auto* window = app.onboarding().window(); window && window == app.keyWindow()) {
            app.onboarding().model()->back();
            return;
        }
        // While a full-thread page shows, the same keys lead back to Projects.
        auto model = app.keyBrowser();
        auto& page = app.workspace().threadsNavigator().fullThread;
        // The open thread is held by the workspace and not by the window, so it can be set while
        // this window shows something else. The surface test keeps Back from closing it there.
        if (model && model->surface.get() == BrowserSurface::projects && page.get()) {
            page.set(std::nullopt);
            return;
        }
        // While History shows, the same keys step to the previous day with history.
        if (model && model->surface.get() == BrowserSurface::history) {
            history_screen::stepDay(app.workspace().history(), -1);
            return;
        }
        if (auto tab = activeTab(model)) tab->goBack();
    });
    command(C::forward, [&app] {
        auto model = app.keyBrowser();
        // The counterpart of Back for History, with +1 for the next day. Elsewhere the active tab
        // goes forward.
        if (model && model->surface.get() == BrowserSurface::history) {
            history_screen::stepDay(app.workspace().history(), 1);
            return;
        }
        tab_pages::goForward(activeTab(model));
    });
    command(C::reload, [&app] {
        if (auto tab = activeTab(app.keyBrowser())) tab->reload();
    });
    command(C::reloadIgnoringCache, [&app] {
        if (auto tab = activeTab(app.keyBrowser())) tab->reloadIgnoringCache();
    });
    command(C::stopLoading, [&app] {
        auto model = app.keyBrowser();
        if (auto tab = model ? model->active() : nullptr) tab->stopLoading();
    });
    auto next = command(C::nextNewPart, [&app] { app.workspace().since().stepActive(1); });
    auto previous = command(C::previousNewPart, [&app] { app.workspace().since().stepActive(-1); });
    // One rule for both actions: there must be new parts, and the key window must not be private.
    // Either value can change alone, so both are observed.
    auto followParts = [&app, next, previous] {
        bool enabled = !app.memoryMenu().privateWindowIsKey.get() &&
                       app.memoryMenu().hasNewParts.get();
        next->set_enabled(enabled);
        previous->set_enabled(enabled);
    };
    observations_ += app.memoryMenu().privateWindowIsKey.observe(followParts);
    observations_ += app.memoryMenu().hasNewParts.observe(followParts);
    followParts();
    command(C::previousTab, [&app] {
        if (auto model = app.keyBrowser()) model->selectRelative(-1);
    });
    command(C::nextTab, [&app] {
        if (auto model = app.keyBrowser()) model->selectRelative(1);
    });
    // A bare number in a detailed action name is parsed as a 32-bit integer, so the parameter type
    // must be INT32 for the items and accelerators built by detailedAction() to match this action.
    auto goTo = Gio::SimpleAction::create("goToTab", Glib::VARIANT_TYPE_INT32);
    goTo->signal_activate().connect([&app](const Glib::VariantBase& value) {
        int number = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(value).get();
        if (auto model = app.keyBrowser()) model->selectNumber(number);
    });
    application_->add_action(goTo);
    command(C::lastTab, [&app] {
        if (auto model = app.keyBrowser()) model->selectNumber(9);
    });
    command(C::find, [&app] { app.findCommand(); });
    command(C::findNext, [&app] { app.findAgainCommand(false); });
    command(C::findPrevious, [&app] { app.findAgainCommand(true); });

    auto goToTab = Gio::Menu::create();
    // Here n is the tab's number, while item() takes a zero-based index: for tab 8 it passes 7,
    // and detailedAction() adds the one back. Number 9 is left to Last Tab.
    for (int n = 1; n <= 8; ++n) goToTab->append_item(item("Tab " + std::to_string(n), C::goToTab, n - 1));
    goToTab->append_item(item("Last Tab", C::lastTab));
    auto tabs = section({item("Previous Tab", C::previousTab), item("Next Tab", C::nextTab)});
    tabs->append_submenu("Go to Tab", goToTab);
    auto menu = Gio::Menu::create();
    menu->append_section(section({item("Send a Task…", C::sendTask), item("Threads", C::threads),
                                  item("Stop Task", C::stopTask), item("Projects", C::projects),
                                  item("History", C::history)}));
    menu->append_section(section({item("Open Location", C::openLocation), item("Back", C::back),
                                  item("Forward", C::forward), item("Reload", C::reload),
                                  item("Reload Ignoring Cache", C::reloadIgnoringCache),
                                  item("Stop Loading", C::stopLoading), item("Next New Part", C::nextNewPart),
                                  item("Previous New Part", C::previousNewPart)}));
    menu->append_section(tabs);
    menu->append_section(section(
        {item("Find in Page", C::find), item("Find Next", C::findNext), item("Find Previous", C::findPrevious)}));
    menubar_->append_submenu("Go", menu);
}

void MainMenu::buildLaterMenus() {
    auto& app = delegate_;
    command(C::showAllBookmarks, [this, &app] {
        // Made at the first use and kept, so later activations show the same manager object again.
        if (!bookmarksWindow_) bookmarksWindow_ = std::make_unique<BookmarksWindow>(app.preferences(), application_);
        bookmarksWindow_->show(
            app.session(),
            [&app](const std::string& url, LinkDisposition disposition) {
                // The browser is looked up when a bookmark is opened, not when the manager is
                // shown, because the front window may have changed in between.
                if (auto browser = app.frontBrowser()) browser->openBookmark(url, disposition);
            },
            [&app](const std::string& url) { return app.windows().cachedIcon(url); });
        // After show(), since watchManager() reads the manager's window and there may be none
        // before it.
        watchManager();
    });
    application_->add_action_with_parameter("openBookmark", Glib::VariantType("s"), [&app](const Glib::VariantBase& value) {
        auto url = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        if (auto browser = app.frontBrowser()) browser->newTab(url);
    });
    command(C::bookmarksBar, [&app] {
        // Only the preference is written; the menu's title follows through the change signal
        // below. The fallback of false must be the same here and in followBar, or an unset
        // preference would show one state and toggle from the other.
        app.preferences().set("VeskBookmarksBar", !app.preferences().get<bool>("VeskBookmarksBar", false));
    });
    command(C::bookmarkPage, [&app] {
        if (auto model = app.keyBrowser()) model->bookmarkPage();
    });
    command(C::viewSource, [&app] { tab_pages::viewSource(commandPage(app.keyBrowser())); });
    command(C::webInspector, [&app] { tab_pages::showInspector(commandPage(app.keyBrowser())); });
    // The same step as Go's Previous Tab under a command of its own, since each command has one
    // action name and its own shortcuts.
    command(C::showPreviousTab, [&app] {
        if (auto model = app.keyBrowser()) model->selectRelative(-1);
    });
    command(C::showNextTab, [&app] {
        if (auto model = app.keyBrowser()) model->selectRelative(1);
    });
    action("moveTabToNewWindow", [&app] { app.moveTabToNewWindowCommand(app.keyWindow()); });
    action("importBookmarksFile", [&app] { app.importBookmarksFile(); });
    action("exportBookmarksFile", [&app] { app.exportBookmarksFile(); });
    command(C::muteTab, [&app] {
        if (auto tab = activeTab(app.keyBrowser())) tab->toggleAudioMuted();
    });

    auto bar = Gio::Menu::create();
    auto followBar = [this, bar, &app] {
        titledItem(bar, app.preferences().get<bool>("VeskBookmarksBar", false) ? "Hide Bookmarks Bar" : "Show Bookmarks Bar",
                   C::bookmarksBar);
    };
    observations_ += app.preferences().changed().connect([followBar](const std::string& key) {
        if (key == "VeskBookmarksBar") followBar();
    });
    followBar();
    auto bookmarks = Gio::Menu::create();
    bookmarks->append_section(section({item("Show All Bookmarks", C::showAllBookmarks)}));
    bookmarks->append_section(bar);
    bookmarks->append_section(section({item("Bookmark Page…", C::bookmarkPage)}));
    bookmarks->append_section(section(
        {item("Import from File…", "app.importBookmarksFile"), item("Export to File…", "app.exportBookmarksFile")}));
    // The generated items: the top level's folders and bookmarks in order, from the session once launched.
    const int fixed = bookmarks->get_n_items();
    observations_ += bookmarksMenu_.tree.observe([this, bookmarks, fixed] {
        bookmark_menus::fillMenu(bookmarksMenu_.tree.get(), bookmarks, fixed, "app.openBookmark");
    });
    // Bound from the main loop, not during construction. The tree's observer is already connected
    // by then, so the first bookmarks to arrive fill the menu.
    main_loop::soon(life_, [this, &app] { bookmarksMenu_.bind(app.session()); });
    menubar_->append_submenu("Bookmarks", bookmarks);

    auto develop = section({item("View Source", C::viewSource), item("Show Web Inspector", C::webInspector)});
    menubar_->append_submenu("Develop", develop);

    auto window = Gio::Menu::create();
    window->append_section(
        section({item("Show Previous Tab", C::showPreviousTab), item("Show Next Tab", C::showNextTab),
                 item("Move Tab to New Window", "app.moveTabToNewWindow"), item("Mute or Unmute Tab", C::muteTab)}));
    menubar_->append_submenu("Window", window);
}

void MainMenu::buildHelpMenu() {
    auto& app = delegate_;
    command(C::help, [&app] { app.openSitePage("help"); });
    action("keyboardShortcuts", [&app] {
        // The pane is chosen before the settings are shown, so they open on the shortcuts.
        settings_pane::select(SettingsPane::shortcuts, app.preferences());
        app.showSettings();
    });
    action("sendFeedback", [] {
        // The catch stays inside the handler because the activation comes from C code, which a C++
        // exception must not pass through.
        try {
            std::string address = "mailto:feedback@";
            address.append(update_feed::kProductDomain);
            Gio::AppInfo::launch_default_for_uri(address);
        } catch (const Glib::Error&) {
            // No mail program is set up; nothing to open.
        }
    });
    action("reportIssue", [&app] { app.openSitePage("support"); });
    action("terms", [&app] { app.openSitePage("terms.html"); });
    action("privacy", [&app] { app.openSitePage("privacy.html"); });
    action("welcome", [&app] { app.showWelcome(); });

    auto menu = Gio::Menu::create();
    menu->append_section(section({item("Vesk Help", C::help), item("Keyboard Shortcuts", "app.keyboardShortcuts")}));
    menu->append_section(section({item("Send Feedback…", "app.sendFeedback"), item("Report an Issue", "app.reportIssue")}));
    menu->append_section(section({item("Terms", "app.terms"), item("Privacy", "app.privacy")}));
    menu->append_section(section({item("Welcome to Vesk", "app.welcome")}));
    menubar_->append_submenu("Help", menu);
}

}  // namespace vesk

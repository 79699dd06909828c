/*
 * Makes the composer's two menu buttons and carries out what is picked in them. The constructor
 * registers the handlers in one action group, and the menu items refer to them by `composer.`
 * names, with a string target where a choice must be told apart. Each menu is filled from the
 * model's state at the time of the call, so a later change needs a new button. Agent, access and
 * website permission also live as action states, which are brought back in line with the model and
 * services whenever the options menu is built.
 */
#include "ui/composer/composer_menus.h"

#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/composer/composer_note_rules.h"
#include "ui/design/accessibility.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"

namespace vesk {
namespace {

using RD = ComposerModel::RouteDisplay;
using composer_note::accessName;

// These keys serve as item targets and as action states, and the change handlers compare against
// the same words, so a key must be changed in all those places together.
std::string providerKey(AgentProvider provider) { return provider == AgentProvider::codex ? "codex" : "claude"; }
std::string accessKey(AgentAccess access) { return access == AgentAccess::projectWrite ? "projectWrite" : "readOnly"; }

// The cast throws if the variant holds anything but a string, so use this only with actions whose
// parameter or state is one.
std::string text(const Glib::VariantBase& value) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
}

// The target is set as a variant instead of being written into a detailed action string, so an id
// or key needs no quoting.
Glib::RefPtr<Gio::MenuItem> item(const std::string& label, const std::string& action, const std::string& target) {
    auto made = Gio::MenuItem::create(label, "");
    made->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(target));
    return made;
}

Gtk::MenuButton* menuButton() {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->add_css_class("vesk-plain");
    button->set_valign(Gtk::Align::CENTER);
    return button;
}

}  // namespace

// The handlers capture `this` and reach the model, host and services through it, so this object
// must outlive any activation of its actions.
ComposerMenus::ComposerMenus(Host& host, ComposerModel& model, ComposerMenusServices services)
    : host_(host), model_(model), services_(services) {
    actions_->add_action("point", [this] { model_.pointAt(); });
    actions_->add_action_with_parameter("attach", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        auto id = text(value);
        // The chip is looked up by id when the item is picked. If it has left the list since the
        // menu was built, nothing happens.
        for (const auto& chip : model_.chips.get())
            if (chip.id() == id) {
                auto kind = chip.kind;  // attaching replaces the list the chip is in
                model_.attach(kind);
                return;
            }
    });
    actions_->add_action("why", [this] { host_.showRouteReason(); });
    actions_->add_action("searchDeeper", [this] { services_.router.searchDeeper(); });
    actions_->add_action("answer", [this] { model_.answerWithoutProject(); });
    actions_->add_action("anywhere", [this] { model_.choose(model_.anywhereProject()); });
    actions_->add_action_with_parameter("thread", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        auto id = text(value);
        // An empty id stands for no thread, and the model is given nullopt. Any other id must
        // match a recent thread, or the pick is ignored.
        if (id.empty()) {
            model_.continueThread(std::nullopt);
            return;
        }
        for (const auto& thread : model_.recentThreads())
            if (thread.id == id) model_.continueThread(thread);
    });
    addChoiceActions();
    actions_->add_action("sendOpen", [this] { model_.send(true); });
}

// Adds the three actions that hold a state. Once a change-state handler is connected, GIO no
// longer stores the requested state itself, so each handler ends by calling `set_state`; without
// it the mark in the menu would not move.
void ComposerMenus::addChoiceActions() {
    auto agent = Gio::SimpleAction::create_radio_string("agent", providerKey(model_.provider()));
    agent->signal_change_state().connect([this, agent](const Glib::VariantBase& value) {
        auto key = text(value);
        // Picking the agent already in use leaves the model untouched.
        if (key == providerKey(model_.provider())) return;
        model_.setProvider(key == "codex" ? AgentProvider::codex : AgentProvider::claude);
        agent->set_state(value);
    });
    actions_->add_action(agent);
    auto access = Gio::SimpleAction::create_radio_string("access", accessKey(services_.access.get()));
    access->signal_change_state().connect([this, access](const Glib::VariantBase& value) {
        auto key = text(value);
        if (key == accessKey(services_.access.get())) return;
        // Any key other than "projectWrite" falls back to read only, the narrower access.
        model_.setAccess(key == "projectWrite" ? AgentAccess::projectWrite : AgentAccess::readOnly);
        access->set_state(value);
    });
    actions_->add_action(access);
    auto websites = Gio::SimpleAction::create_bool("websites", services_.allowWebsiteInteraction.get());
    websites->signal_change_state().connect([this, websites](const Glib::VariantBase& value) {
        // The switch is written straight to the service's value, whereas agent and access go
        // through the model's setters.
        bool on = Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get();
        services_.allowWebsiteInteraction.set(on);
        websites->set_state(value);
    });
    actions_->add_action(websites);
}

Gtk::MenuButton* ComposerMenus::attachmentMenu() const {
    auto* button = menuButton();
    button->set_icon_name(symbols::iconName("plus"));
    button->set_tooltip_text("Add context \u00B7 You can also drop links and files");
    accessibility::label(*button, "Add context");
    auto menu = Gio::Menu::create();
    bool canPoint = model_.canPoint();
    if (canPoint) menu->append("Point at an element\u2026", "composer.point");
    bool offered = false;
    for (const auto& chip : model_.chips.get()) {
        // Chips that are already attached are not offered again.
        if (chip.attached) continue;
        offered = true;
        menu->append_item(item(menu_label::verbatim("Attach " + chip.label()), "composer.attach", chip.id()));
    }
    // With nothing to point at and no chip left to attach, a single line of advice keeps the menu
    // from being empty. The constructor adds no action called `nothing`, so the line is a hint and
    // not a command.
    if (!canPoint && !offered) menu->append("Drop a link or file into your message", "composer.nothing");
    button->set_menu_model(menu);
    return button;
}

// Sections appear in a fixed order, and some depend on the route: the reason only if there is one
// with text, the destination only while it needs clarifying, and access only when the target is
// not a page.
Gtk::MenuButton* ComposerMenus::optionsMenu(const Display& display) {
    auto* button = menuButton();
    bool page = composer_note::isPage(display);
    showTaskOn(*button, page);
    auto menu = Gio::Menu::create();
    auto reason = composer_note::routeReason(display);
    if (reason && !reason->empty()) {
        auto first = Gio::Menu::create();
        first->append("Why this destination?", "composer.why");
        menu->append_section(first);
    }
    appendDestination(*menu, display);
    appendThreads(*menu, page);
    appendAgents(*menu);
    if (!page) appendAccess(*menu);
    auto last = Gio::Menu::create();
    last->append("Send and open thread", "composer.sendOpen");
    menu->append_section(last);
    // Action states may have fallen behind the model since the last menu, so they are brought up
    // to date before the new one is attached.
    followState();
    button->set_menu_model(menu);
    return button;
}

void ComposerMenus::showTaskOn(Gtk::MenuButton& button, bool page) const {
    std::string agent = displayName(model_.provider());
    // For a page the text says read only whatever access is stored, which matches the access
    // section being left out of its menu.
    std::string access = page ? "Read only" : accessName(services_.access.get());
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* symbol = Gtk::make_managed<Gtk::Image>();
    symbol->set_from_icon_name(symbols::iconName("slider.horizontal.3"));
    face->append(*symbol);
    auto* caption =
        Gtk::make_managed<Gtk::Label>(composer_note::taskCaption(model_.provider(), services_.access.get(), page));
    caption->add_css_class("vesk-composer-task-caption");
    caption->set_ellipsize(Pango::EllipsizeMode::END);
    // A long caption is cut at about 28 characters; the tooltip and the accessible name still give
    // agent and access in full.
    caption->set_max_width_chars(28);
    face->append(*caption);
    button.set_child(*face);
    button.set_tooltip_text("Task options \u00B7 " + agent + " \u00B7 " + access);
    accessibility::label(button, "Task options, " + agent + ", " + access);
}

void ComposerMenus::appendDestination(Gio::Menu& menu, const Display& display) const {
    const auto* clarify = std::get_if<RD::Clarify>(&display);
    if (!clarify) return;
    auto where = Gio::Menu::create();
    // Not offered while a deeper search is already running.
    if (clarify->canSearchDeeper && !clarify->searchingDeeper) where->append("Search deeper", "composer.searchDeeper");
    where->append(model_.answerWithoutProjectTitle(), "composer.answer");
    const auto& library = services_.projectLibrary;
    bool routable = false;
    // One known project whose path is among the available ones is enough to hide "Anywhere". With
    // projects /a and /b and only /b available it is hidden; with neither available, or no
    // projects at all, it is shown.
    for (const auto& project : library.projects.get())
        routable = routable || library.availableProjectIDs.get().contains(project.path);
    if (!routable) where->append("Anywhere", "composer.anywhere");
    menu.append_section("Destination", where);
}

void ComposerMenus::appendThreads(Gio::Menu& menu, bool page) const {
    const AgentThread* target = services_.actions.targetThread();
    // A page gets this section only when a thread is already targeted.
    if (page && !target) return;
    auto threads = Gio::Menu::create();
    threads->append_item(item("Start a new thread", "composer.thread", ""));
    for (const auto& thread : model_.recentThreads())
        threads->append_item(item(menu_label::verbatim("Continue: " + thread.title), "composer.thread", thread.id));
    auto section = Gio::Menu::create();
    // The submenu's title shows the current choice: the targeted thread, or a new one.
    section->append_submenu(target ? menu_label::verbatim("Continue: " + target->title) : "New thread", threads);
    menu.append_section(section);
}

void ComposerMenus::appendAgents(Gio::Menu& menu) const {
    auto agents = Gio::Menu::create();
    // An item whose target equals the action's state is drawn as the selected one, so these keys
    // must match those that `followState` sets.
    for (AgentProvider provider : {AgentProvider::codex, AgentProvider::claude})
        agents->append_item(item(displayName(provider), "composer.agent", providerKey(provider)));
    menu.append_section("Agent", agents);
}

void ComposerMenus::appendAccess(Gio::Menu& menu) const {
    auto accessMenu = Gio::Menu::create();
    for (AgentAccess each : {AgentAccess::readOnly, AgentAccess::projectWrite})
        accessMenu->append_item(item(accessName(each), "composer.access", accessKey(each)));
    // This item has no target and its action holds a boolean, so it shows as a check mark beside
    // the two exclusive choices above.
    accessMenu->append("Allow website clicks and typing", "composer.websites");
    menu.append_section("Access", accessMenu);
}

void ComposerMenus::followState() const {
    // A thread continued keeps its agent.
    action("agent")->set_enabled(services_.actions.targetThread() == nullptr);
    // `set_state` doesn't emit the change-state signal, so this copies the model into the actions
    // without running the handlers that write back to it.
    action("agent")->set_state(Glib::Variant<Glib::ustring>::create(providerKey(model_.provider())));
    action("access")->set_state(Glib::Variant<Glib::ustring>::create(accessKey(services_.access.get())));
    action("websites")->set_state(Glib::Variant<bool>::create(services_.allowWebsiteInteraction.get()));
    // Sending is also allowed while a route is still awaited, not only when the model can send at
    // once.
    action("sendOpen")->set_enabled(model_.canSend() || model_.waitingForRoute.get());
}

// An unknown name gives null, and `followState` uses the result unchecked, so pass only names
// registered by the constructor.
Glib::RefPtr<Gio::SimpleAction> ComposerMenus::action(const std::string& name) const {
    return std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action(name));
}

}  // namespace vesk

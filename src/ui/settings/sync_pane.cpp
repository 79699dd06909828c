#include <memory>
#include <set>

#include <gtkmm/switch.h>

#include "core/sync/sync_model.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/live_view.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {
namespace {

using Reach = SyncPaneState::Reach;

constexpr const char* kInstallCommand = "sudo apt install syncthing";

using setting_form::secondary;

std::string reachSentence(const SyncPaneState& state) {
    switch (state.reach) {
        case Reach::looking:
            return "Looking for Syncthing\u2026";
        case Reach::notInstalled:
            return "Syncthing is not installed. Vesk syncs through it: install Debian\u2019s package.";
        case Reach::notRunning:
            return "Syncthing is installed but not running.";
        case Reach::starting:
            return "Starting Syncthing\u2026";
        case Reach::refused:
            return "Vesk cannot use this Syncthing yet.";
        case Reach::running:
            return state.enabled ? "Library folder: " + folderStateSentence(state.status.library)
                                 : "Syncthing is running.";
    }
    return {};
}

std::string machineSentence(const SyncMachine& machine) {
    if (machine.connected) return "Connected";
    if (machine.lastSeen) return "Last seen " + machine.lastSeen->substr(0, 16).replace(10, 1, " ");
    return "Not seen yet";
}

void statusSection(Gtk::Box& box, SyncModel& model, const setting_form::CopiedCommands& copied) {
    auto& owner = static_cast<LiveBox&>(box);
    const SyncPaneState& state = model.state.get();
    bool canTurnOn = state.reach == Reach::running && !state.busy;
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_active(state.enabled);
    toggle->set_sensitive(state.enabled || canTurnOn);
    toggle->set_valign(Gtk::Align::CENTER);
    toggle->set_name("sync-switch");
    accessibility::label(*toggle, "Sync this Library");
    toggle->property_active().signal_changed().connect([toggle, &model] {
        bool on = toggle->get_active();
        setting_form::afterSignal(*toggle, [&model, on] { model.setEnabled(on); });
    });
    SettingsForm::row(box, "Sync this Library", reachSentence(state), toggle);
    const LibraryFolder& folder = model.folder();
    auto* shared = secondary("Shared in Syncthing as \u201C" + folder.label + "\u201D, folder ID " + folder.id);
    shared->set_name("sync-folder");
    shared->set_selectable(true);
    SettingsForm::add(box, *shared);

    if (state.reach == Reach::notRunning) {
        auto* start = vesk_controls::button({"Start Syncthing"}, {});
        start->set_name("start-syncthing");
        start->signal_clicked().connect([&model] { model.startSyncthing(); });
        SettingsForm::row(box, "Start Syncthing as your user\u2019s service", "", start);
    } else if (state.reach == Reach::notInstalled) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* command = setting_form::text(kInstallCommand, {"vesk-settings-command", "vesk-ink"});
        command->set_selectable(true);
        command->set_hexpand(true);
        command->set_xalign(0);
        row->append(*command);
        row->append(*setting_form::copyButton(kInstallCommand, copied, owner));
        SettingsForm::add(box, *row);
    } else if (state.reach == Reach::starting || state.busy) {
        SettingsForm::add(box, *Gtk::make_managed<Spinner>(13, false, true));
    }
    if (!state.problem.empty()) {
        auto* problem = secondary(state.problem);
        problem->set_name("sync-problem");
        problem->add_css_class("vesk-settings-error");
        SettingsForm::add(box, *problem);
    }
}

void thisMachineSection(Gtk::Box& box, SyncModel& model, const setting_form::CopiedCommands& copied) {
    auto& owner = static_cast<LiveBox&>(box);
    const std::string& id = model.state.get().status.ownDeviceId;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->set_hexpand(true);
    column->append(*setting_form::text("This machine\u2019s ID", {"vesk-settings-name"}));
    auto* shown = setting_form::text(id.empty() ? "Shown once Syncthing runs" : id,
                                     {"vesk-settings-command", id.empty() ? "vesk-ink3" : "vesk-ink"});
    shown->set_selectable(!id.empty());
    shown->set_wrap(true);
    shown->set_name("own-device-id");
    column->append(*shown);
    row->append(*column);
    if (!id.empty()) row->append(*setting_form::copyButton(id, copied, owner));
    SettingsForm::add(box, *row);
}

void machinesSection(Gtk::Box& box, SyncModel& model) {
    const auto& machines = model.state.get().status.machines;
    if (machines.empty())
        SettingsForm::add(box, *secondary("No other machine yet. Add one by the ID its Sync settings show."));
    for (const SyncMachine& machine : machines) {
        auto* remove = vesk_controls::button({"Remove"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        remove->set_name("remove-" + machine.deviceId);
        accessibility::label(*remove, "Remove " + (machine.name.empty() ? machine.deviceId : machine.name));
        remove->signal_clicked().connect([&model, id = machine.deviceId, remove] {
            setting_form::afterSignal(*remove, [&model, id] { model.removeMachine(id); });
        });
        std::string title = machine.name.empty() ? machine.deviceId.substr(0, 7) : machine.name;
        SettingsForm::row(box, title, machineSentence(machine) + " \u00B7 " + machine.deviceId.substr(0, 7), remove);
    }
}

// Fields outside the live parts, so a refresh never takes what the user is typing.
void addMachineRow(Gtk::Box& section, SyncModel& model) {
    auto* id = Gtk::make_managed<VeskField>("Device ID");
    id->set_name("new-device-id");
    id->set_hexpand(true);
    auto* name = Gtk::make_managed<VeskField>("Name, such as Laptop");
    name->set_name("new-device-name");
    auto* add = vesk_controls::button({"Add Machine"}, {});
    add->set_name("add-machine");
    auto submit = [&model, id, name] {
        model.addMachine(id->text(), name->text());
        if (model.state.get().problem.empty()) {
            id->setText("");
            name->setText("");
        }
    };
    add->signal_clicked().connect(submit);
    id->signalSubmit().connect(submit);
    name->signalSubmit().connect(submit);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*id);
    row->append(*name);
    row->append(*add);
    SettingsForm::add(section, *row);
}

LiveBox* live(SyncModel& model, std::function<void(Gtk::Box&)> build) {
    auto* box = Gtk::make_managed<LiveBox>(std::move(build));
    box->watch(model.state.changed());
    return box;
}

}  // namespace

Gtk::Widget* sync(Sync models) {
    SyncModel& model = models.model;
    auto* form = Gtk::make_managed<SettingsForm>();
    form->set_name("sync-pane");
    auto copied = std::make_shared<std::set<std::string>>();

    auto& status = form->section(
        "Sync",
        "Bookmarks with their folders and order, the zoom kept for each site, your own search engines, the "
        "permissions you gave sites and your open tabs go to your other machines through Syncthing, peer to peer: "
        "no account and no server. Passwords stay in each machine\u2019s keyring; cookies, caches, project folders "
        "and agent threads stay on each machine. Nothing leaves this machine until sync is on.");
    status.append(*live(model, [&model, copied](Gtk::Box& box) { statusSection(box, model, copied); }));

    auto& machine = form->section("This machine", "Give this ID to your other machines, and add theirs here.");
    machine.append(*live(model, [&model, copied](Gtk::Box& box) { thisMachineSection(box, model, copied); }));

    auto& others = form->section("Other machines");
    others.append(*live(model, [&model](Gtk::Box& box) { machinesSection(box, model); }));
    addMachineRow(others, model);

    form->signal_map().connect([&model] { model.startWatching(); });
    form->signal_unmap().connect([&model] { model.stopWatching(); });
    return form;
}

}  // namespace vesk::settings_panes

// The dev servers bound to their views: the address chip's dev server section and its actions.

#include "app/shell/app_delegate.h"
#include "core/addressbar/address_chip_facts.h"
#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "ui/addressbar/address_chip.h"
#include "ui/devservers/dev_server_views.h"

namespace vesk {

DevServerActions VeskAppDelegate::devServerActions() {
    return {
        .sendTask = life_.guard([this](const AgentProject& project) {
            workspace_.composer().summon(ComposerModel::Origin::command(), BrowserSurface::browse);
            workspace_.composer().choose(project);
        }),
        .openTerminal =
            [](const std::string& folder) {
                AgentProject project;
                project.path = folder;
                ProjectActions::openInTerminal(project);
            },
        .showInFiles = [](const std::string& folder) { desktop_folder::showInFiles(folder); },
<<<<<<< HEAD:src/app/shell/dev_server_views.cpp
        .copied = life_.guard([this] {
            frontToasts().show("Copied URL", ToastCenter::Kind::info, ToastCenter::Icon::symbol("doc.on.doc"));
        }),
=======
        .copied =
            [this, alive] {
                if (!alive.isOver())
                    frontToasts().show("Copied URL", ToastCenter::Kind::info, ToastCenter::Icon::symbol("doc.on.doc"));
            },
>>>>>>> f12e0593 (The tray's rules without a display are in core/atwork/tray_rules and the shell's dev server chip binding in dev_server_chip.cpp, so no two files share a name for different things):src/app/shell/dev_server_chip.cpp
    };
}

void VeskAppDelegate::bindDevServers() {
    auto alive = life_.watch();
    AddressChip::setSection(
        AddressChipFact::Kind::devServer,
        [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
            if (alive.isOver() || !tab) return nullptr;
            DevServers& servers = workspace_.devServers();
            auto server = servers.server(tab->url.get());
            if (!server) return nullptr;
            return Gtk::make_managed<DevServerChipSection>(*server, servers.project(*server), tab->url.get(),
                                                           std::move(close), devServerActions(), servers.home);
        });
}

}  // namespace vesk

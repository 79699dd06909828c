/*
 * Supplies the address chip's section for a page that a known dev server serves. When the chip
 * asks for the section, the tab's current URL is looked up among the servers, and a match yields a
 * view holding the server, its project and a set of actions. The actions that reach the composer
 * or the front window are guarded by `life`; the two that only need a folder are not.
 */
#include "app/shell/dev_server_chip.h"

#include "app/shell/front_window.h"
#include "core/addressbar/address_chip_facts.h"
#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/workspace/workspace_model.h"
#include "ui/addressbar/address_chip.h"
#include "ui/devservers/dev_server_views.h"

namespace vesk::dev_server_chip {
namespace {

DevServerActions actions(const Services& services, const Lifetime& life) {
    return {
        .sendTask = life.guard([services](const AgentProject& project) {
            // The composer is summoned first and the server's project chosen in it afterwards.
            services.composer.summon(ComposerModel::Origin::command(), BrowserSurface::browse);
            services.composer.choose(project);
        }),
        .openTerminal =
            [](const std::string& folder) {
                // Only the path is filled in; this temporary project exists just to carry the
                // folder to `openInTerminal`.
                AgentProject project;
                project.path = folder;
                ProjectActions::openInTerminal(project);
            },
        .showInFiles = [](const std::string& folder) { desktop_folder::showInFiles(folder); },
        .copied = life.guard([services] {
            services.front.frontToasts().show("Copied URL", ToastCenter::Kind::info,
                                              ToastCenter::Icon::symbol("doc.on.doc"));
        }),
    };
}

}  // namespace

void bind(Services services, const Lifetime& life) {
    // `life` is captured by reference, which holds because the guard made from it stops the
    // function from running once it has ended.
    AddressChip::setSection(
        AddressChipFact::Kind::devServer, life.guard([services, &life](const AddressChipFact&, const TabPointer& tab,
                                                                       std::function<void()> close) -> Gtk::Widget* {
            if (!tab) return nullptr;
            auto server = services.servers.server(tab->url.get());
            if (!server) return nullptr;
            return Gtk::make_managed<DevServerChipSection>(*server, services.servers.project(*server), tab->url.get(),
                                                           std::move(close), actions(services, life),
                                                           services.servers.home);
        }));
}

}  // namespace vesk::dev_server_chip

#include "app/shell/window_registries.h"

#include "app/shell/tab_pages.h"
#include "core/workspace/workspace_model.h"

namespace vesk::window_registries {

std::unique_ptr<BrowserWindows> normal(const Services& services, BrowserWindows::MakeWindow makeWindow,
                                       const Lifetime& life) {
    auto windows = std::make_unique<BrowserWindows>(services.session, services.preferences,
                                                    tab_pages::normalPages(services.preferences, services.httpsOnly),
                                                    tab_pages::normalIcons(), std::move(makeWindow));
    WorkspaceModel& workspace = services.workspace;
    windows->onOpen = life.guard([&workspace](const std::vector<BrowserWindows::EntryPointer>& entries) {
        std::vector<std::shared_ptr<BrowserModel>> models;
        for (const auto& entry : entries) models.push_back(entry->model);
        workspace.connect(models);
    });
    windows->onFront = life.guard([&workspace](const BrowserWindows::EntryPointer& entry) {
        workspace.focus(entry->model, entry->toasts.get());
    });
    windows->onClose =
        life.guard([&workspace](const BrowserWindows::EntryPointer& entry, const BrowserWindows::EntryPointer& next) {
            workspace.disconnect(entry->model, next ? next->model : nullptr);
        });
    return windows;
}

std::unique_ptr<PrivateWindows> privates(const Services& services, PrivateWindows::MakeWindow makeWindow,
                                         PrivateWindows::Front front) {
    auto windows = std::make_unique<PrivateWindows>(services.session, services.preferences, std::move(makeWindow),
                                                    std::move(front));
    windows->tabSleep = services.workspace.tabSleep();
    windows->httpsOnly = services.httpsOnly;
    return windows;
}

}  // namespace vesk::window_registries

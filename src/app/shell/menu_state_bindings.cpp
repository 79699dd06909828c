#include "app/shell/menu_state_bindings.h"

#include "app/shell/browser_windows.h"
#include "app/shell/key_window_browser.h"
#include "core/menusscreen/menu_bar_state.h"
#include "core/menusscreen/menu_states.h"
#include "core/threads/agent_hub.h"

namespace vesk::menu_state_bindings {

void bind(const Services& services, const Lifetime& life, Subscriptions& observations) {
    AgentHub& hub = services.hub;
    auto countTasks = [&hub, &menuBar = services.menuBar] {
        menuBar.tasksAtWork.set(static_cast<int>(hub.busyThreadIDs.get().size()));
    };
    observations += hub.busyThreadIDs.observe(countTasks);
    countTasks();
    KeyWindowBrowser& key = services.key;
    auto keyIsPrivate = life.guard([&key] { return key.keyIsPrivate(); });
    KeyBrowser keyBrowser = life.guard([&key] { return key.keyBrowser(); });
    services.memory.bind(services.keyWindowEvents, keyIsPrivate);
    services.compact.bind(services.keyWindowEvents, keyBrowser);
    services.layout.bind(services.keyWindowEvents, keyBrowser);
    services.split.bind(services.keyWindowEvents, keyBrowser);
    BrowserWindows& windows = services.windows;
    services.reopen.bind(services.keyWindowEvents, windows.closedWindows.changed(),
                         life.guard([&windows] { return windows.lastClosedAt(); }), keyIsPrivate, keyBrowser);
}

}  // namespace vesk::menu_state_bindings

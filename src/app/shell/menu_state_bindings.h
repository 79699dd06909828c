#pragma once
// The menus' states bound to what they follow: the key window's browser and privacy, the closed
// windows, and the tasks at work.

namespace vesk {

class AgentHub;
class BrowserWindows;
class CompactMenuState;
class KeyWindowBrowser;
class LayoutMenuState;
class Lifetime;
class MemoryMenuState;
class MenuBarState;
class ReopenMenuState;
class SplitMenuState;
class Subscriptions;
struct KeyWindowEvents;

namespace menu_state_bindings {

struct Services {
    AgentHub& hub;  // its tasks at work
    MenuBarState& menuBar;
    MemoryMenuState& memory;
    CompactMenuState& compact;
    LayoutMenuState& layout;
    SplitMenuState& split;
    ReopenMenuState& reopen;
    KeyWindowEvents& keyWindowEvents;
    BrowserWindows& windows;  // their closed windows, which the reopen command weighs
    KeyWindowBrowser& key;
};

// Binds the states while `life` lasts; the count of tasks at work follows through `observations`.
void bind(const Services& services, const Lifetime& life, Subscriptions& observations);

}  // namespace menu_state_bindings
}  // namespace vesk

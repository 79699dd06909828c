#pragma once
// The dev servers bound to the address chip: its section for a page a running dev server serves,
// with the section's actions.

namespace vesk {

class ComposerModel;
class DevServers;
class FrontWindow;
class Lifetime;

namespace dev_server_chip {

struct Services {
    DevServers& servers;      // which server serves the tab's page
    ComposerModel& composer;  // Send Task chooses the server's project
    FrontWindow& front;       // where Copy URL's toast shows
};

// Sets the chip's dev server section, while `life` lasts.
void bind(Services services, const Lifetime& life);

}  // namespace dev_server_chip
}  // namespace vesk

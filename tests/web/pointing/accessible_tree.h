#pragma once
// What web processes publish on the accessibility bus (AT-SPI over D-Bus), read as a screen
// reader would. Blocking D-Bus calls: use it off the main loop while the page's view keeps running.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

struct AccessibleNode {
    std::string name;
    std::string role;  // the engine's computed ARIA role, "" when it gives none
    std::string id;    // the element's id attribute, "" when none
};

// Every node of the web documents titled `document` (other suites' pages share the bus); nothing,
// with `error` set, when the bus cannot be reached.
std::optional<std::vector<AccessibleNode>> webAccessibles(const std::string& document, std::string& error);

}  // namespace vesk::testing

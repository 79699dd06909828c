#pragma once
// The General pane's proxy section: the system's settings, no proxy, or an address of the user's
// with the hosts reached without it.

#include <string>

namespace vesk {

class Preferences;
class SettingsForm;

namespace proxy_section {

// What the address field's note says of a typed address: empty when it is usable.
std::string addressProblem(const std::string& typed);

void add(SettingsForm& form, Preferences& preferences);

}  // namespace proxy_section
}  // namespace vesk

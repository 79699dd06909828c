#pragma once
// GTK's warnings and criticals, as the display suites' log writer records them.

#include <string>

namespace vesk::testing {

// Records warnings and criticals, then writes every message as GLib would. Installed by the main.
// A widget snapshotted without an allocation fails the running test.
void recordGtkWarnings();

// Counts the recorded warnings whose message holds `needle`, from its construction on.
class GtkWarnings {
public:
    explicit GtkWarnings(std::string needle);
    int count() const;

private:
    std::string needle_;
    std::size_t from_;
};

}  // namespace vesk::testing

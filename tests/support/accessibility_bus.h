#pragma once
// The accessibility bus (AT-SPI over D-Bus) as screen readers reach it. Blocking D-Bus calls: use
// them off the main loop while the windows that answer keep running.

#include <filesystem>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace vesk::testing::accessibility_bus {

// The bus AT_SPI_BUS_ADDRESS names, else the session's, started on demand; none, with `error`
// saying why.
GDBusConnection* join(std::string& error);

// An accessibility bus of the process's own, as at-spi's launcher starts one (a D-Bus daemon with
// at-spi's configuration, which starts the registry), named to GTK and to join() by
// AT_SPI_BUS_ADDRESS while it lasts. The session's launcher keeps one socket for the user, so
// suites running side by side would otherwise take each other's bus.
class Own {
public:
    Own();
    ~Own();
    Own(const Own&) = delete;
    Own& operator=(const Own&) = delete;
    // Whether the bus answers; `error` says why not.
    bool ready(std::string& error);

private:
    std::filesystem::path folder_;
    GPid daemon_ = 0;
};

// A method call that answers `reply` (a type string, or none for any); none, with `error` set
// when asked, on failure.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path, const char* interface,
               const char* method, GVariant* arguments, const char* reply, std::string* error = nullptr);

// The names on the bus.
std::vector<std::string> names(GDBusConnection* bus);

}  // namespace vesk::testing::accessibility_bus

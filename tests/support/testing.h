#pragma once
// Helpers shared by every test suite.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/base/main_loop.h"

namespace vesk::testing {

namespace fs = std::filesystem;

// A fresh folder under the test support folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A fresh folder for an engine session's data, kept until the program ends. The engine's network
// process goes on watching the folder of a session that ended, and crashes when it is removed,
// taking the cookies of every open session with it.
fs::path sessionFolder();

// A file under tests/fixtures.
fs::path fixture(const std::string& relative);

// The whole content of a file, or "" when it cannot be read.
std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& content, fs::perms mode = fs::perms(0644));
// Leaves the temporary file a write of `target` killed midway would leave (five minutes old); answers its path.
fs::path leaveTemporary(const fs::path& target);

// How many times longer than on an idle machine a wait may last: the machine's runnable processes
// over the last minute per processor this test may run on, from 1 to 6. A wait is a bound on
// failure, never a pause, so a loaded machine gets the time it needs and an idle one loses nothing.
double patience();

// Spins the main loop until `done` holds; false when `timeoutMs` (times `patience()`) passed first.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return main_loop::runUntil(done, static_cast<int>(timeoutMs * patience()));
}

// Spins the main loop for about `ms` milliseconds: for a test that measures a time (nothing
// happens before a delay is up), never to wait for something to happen.
void spin(int ms);

// Runs the main loop until nothing is ready to run: posted work, idles and the events already
// queued have been handled, and so has what they set off. Timers set for later are not waited
// for. False when `timeoutMs` (times `patience()`) passed first.
bool runUntilIdle(int timeoutMs = 5000);

// Octal permission bits of a path, not following links.
unsigned mode(const fs::path& path);

// What Ajv (strict mode) makes of a JSON Schema, and whether each instance is valid against it.
struct SchemaCheck {
    bool compiles = false;
    std::string error;  // why it does not compile
    std::vector<bool> valid;
};
SchemaCheck checkSchema(const nlohmann::json& schema, const std::vector<nlohmann::json>& instances = {});

}  // namespace vesk::testing

#pragma once
// Opens a file in the application the desktop chose for its type.

#include <functional>
#include <optional>
#include <string>

namespace vesk::open_file {

// Through the desktop portal's OpenURI.OpenFile where a portal answers, else GIO's default
// application for the file's type. Returns at once; `done` runs on the main loop with nothing
// once the file was handed over, or the sentence to show when nothing could open it.
void open(const std::string& path, std::function<void(std::optional<std::string>)> done);

}  // namespace vesk::open_file

#pragma once
// What typed text means: a web address to open, words to search for, or nothing.

#include <optional>
#include <string>
#include <string_view>

#include "core/search/search_engine.h"

namespace vesk {

class Preferences;

namespace Address {

// The text as an http or https address, when it reads as one.
std::optional<std::string> address(std::string_view text);
// The address to load for typed text: an address, or the engine's results page; nothing for
// text that must not be loaded ("javascript:", "data:", "file:") or blank text.
std::optional<std::string> resolve(std::string_view text, SearchEngine engine);
// As above with the stored engines: a leading keyword searches its engine, other words the default.
std::optional<std::string> resolve(std::string_view text, const Preferences& preferences);
std::optional<std::string> resolve(std::string_view text);
// The host of an address, when it names one.
std::optional<std::string> host(const std::string& url);
// A file address with "." and ".." resolved; nothing for other addresses.
std::optional<std::string> standardizedFile(const std::string& url);
// The last part of the address's path, unescaped ("my page.html" for ".../my%20page.html?q").
std::string lastPathComponent(const std::string& url);

}  // namespace Address
}  // namespace vesk

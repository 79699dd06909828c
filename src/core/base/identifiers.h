#pragma once
// Random UUIDs in the upper-case text form that stored files use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

std::string newUUID();
// `count` new UUIDs drawn from the random source at once.
std::vector<std::string> newUUIDs(std::size_t count);

// The upper-case form of a UUID text in either case; nothing when it is no UUID.
std::optional<std::string> normalizedUUID(std::string_view text);

// `count` bytes from the kernel's random source.
std::string randomBytes(std::size_t count);

}  // namespace vesk

#pragma once
// The parts of an address (URL) that site rules look at.

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct AddressParts {
    std::string scheme;               // lower case
    std::optional<std::string> host;  // as written, percent-decoded, international names in ASCII form; absent for "about:blank"
    int port = -1;                    // -1 when the address names none
};

// How strictly an address is read: `relaxed` forgives the common mistakes of addresses kept by hand
// (white space at the ends, a stray "%").
enum class AddressReading { strict, relaxed };

// Nothing when the text is not an absolute address.
std::optional<AddressParts> parseAddress(std::string_view text, AddressReading reading = AddressReading::strict);

// A plain ASCII http or https address, split where a full parse would give the same parts: a host of
// letters, digits, dots and hyphens, an optional port, and a path and query of characters that are never
// escaped or rewritten. Nothing for anything else (escapes, user info, brackets, dot segments, a second
// "#", spaces, other bytes), which the full parse handles.
struct PlainWebAddress {
    std::string_view scheme;     // as written
    std::string_view authority;  // host and port, as written
    std::string_view path;       // empty or from "/"
    std::string_view query;      // empty or from "?"
    bool hasFragment = false;
};

std::optional<PlainWebAddress> plainWebAddress(std::string_view text);

}  // namespace vesk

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

// Nothing when the text is not an absolute address.
std::optional<AddressParts> parseAddress(std::string_view text);

}  // namespace vesk

#pragma once
// Which hosts count as one site for passwords: the registrable domain of a host under the Public
// Suffix List (private domains included), or nothing for addresses, single labels, public suffixes.

#include <optional>
#include <string>
#include <string_view>

namespace vesk::RegistrableDomain {

std::optional<std::string> of(std::string_view host);

}  // namespace vesk::RegistrableDomain

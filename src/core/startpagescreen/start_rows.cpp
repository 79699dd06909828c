#include "core/startpagescreen/start_rows.h"

#include "core/site/address.h"

namespace vesk {

std::optional<std::string> StartTabRow::domain(std::string_view address) {
    auto parts = parseAddress(address);
    if (!parts || !parts->host || parts->host->empty()) return std::nullopt;
    std::string host = *parts->host;
    if (host.starts_with("www.")) host.erase(0, 4);
    if (host.empty()) return std::nullopt;
    return host;
}

}  // namespace vesk

#include "core/startpage/start_rows.h"

#include "core/site/address.h"

namespace vesk {

std::string ProjectsToday::key(const AgentThread& thread) {
    if (thread.kind == AgentThread::Kind::project) return thread.projectPath;
    if (!thread.page) return "page";
    auto parts = parseAddress(thread.page->url);
    return parts && parts->host ? *parts->host : std::string();
}

std::optional<std::string> StartTabRow::domain(std::string_view address) {
    auto parts = parseAddress(address);
    if (!parts || !parts->host || parts->host->empty()) return std::nullopt;
    std::string host = *parts->host;
    if (host.starts_with("www.")) host.erase(0, 4);
    if (host.empty()) return std::nullopt;
    return host;
}

}  // namespace vesk

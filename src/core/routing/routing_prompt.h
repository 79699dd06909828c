#pragma once
// The two prompts of the project router: the quick pass over a catalogue, and the deep pass that
// searches the project index in the library folder. Pure string building.

#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/records/page_context.h"
#include "core/routing/project_routing_catalog.h"

namespace vesk {

struct RouteCandidate;

struct RoutingPrompt {
    static std::string quick(const std::string& request, const ProjectRoutingCatalog& catalog,
                             const std::optional<PageContext>& page, Date today,
                             const std::vector<std::string>& evidence, const std::vector<std::string>& reading);
    static std::string deep(const std::string& request, const std::optional<PageContext>& page, Date today,
                            const std::vector<RouteCandidate>& earlier, const std::vector<std::string>& reading);
    // The common end of both prompts: date, facts, page, pages read and the request.
    static std::string tail(const std::string& request, const std::optional<PageContext>& page, Date today,
                            const std::vector<std::string>& evidence, const std::vector<std::string>& reading);
    static std::string pageExcerpt(const std::optional<PageContext>& page);
    static std::string readingEvidence(const std::vector<std::string>& lines);
};

}  // namespace vesk

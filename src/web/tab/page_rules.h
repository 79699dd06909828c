#pragma once
// The tab's fixed rules: zoom steps, download referrers, the source view document and the notices
// for addresses the browser does not open.

#include <optional>
#include <string>

namespace vesk::web::page_rules {

inline constexpr double kZoomSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

double clampedZoom(double factor);
// The next step above (direction > 0) or below the current factor; nothing at the ends.
std::optional<double> zoomStep(double current, int direction);

// The "Referer" of a download the tab starts from `page` for `target`.
std::optional<std::string> referrer(const std::string& target, const std::string& page);

// The notice for a link the tab does not open itself; `appName` is the system's application for it.
std::string externalLinkNotice(const std::string& scheme, const std::optional<std::string>& appName);

std::string escapeHTML(const std::string& text);
// A read-only document showing `html` as text, cut at `limit` characters with a note.
std::string sourceDocument(const std::string& html, const std::string& title, const std::string& address, size_t limit);

}  // namespace vesk::web::page_rules

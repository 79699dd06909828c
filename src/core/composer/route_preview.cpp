/*
 * Drives the router for previews and tells them from its other requests by the holds flag on the
 * pending one. start() sets that flag; schedule(), clear() and matches() test it, so a request
 * without it is neither cancelled nor matched here.
 */
#include "core/composer/route_preview.h"

#include "core/text/unicode.h"

namespace vesk {

void RoutePreview::schedule(std::chrono::milliseconds delay, std::function<void()> start) {
    if (router_.isRouting() && holds()) router_.cancel();
    // Stays true after the timer fires or is stopped; clear() resets it.
    scheduled_ = true;
    timer_.once(delay, std::move(start));
}

void RoutePreview::start(const ProjectRouter::Request& request, const std::vector<ComposerChip>& chips) {
    failed_ = false;
    keepPageOf(chips);
    ProjectRouter::Pending pending;
    pending.request = request;
    pending.destination = ProjectRouter::Destination::automatic();
    pending.holds = true;
    router_.start(std::move(pending));
}

void RoutePreview::clear() {
    timer_.cancel();
    scheduled_ = false;
    settled_.reset();
    failed_ = false;
    if (holds()) router_.cancel();
}

bool RoutePreview::holds() const {
    const auto& pending = router_.pending();
    return pending && pending->holds;
}

bool RoutePreview::matches(const std::string& text, const std::vector<ComposerChip>& chips) const {
    const auto& pending = router_.pending();
    if (!pending || !pending->holds) return false;
    // "Fix The Bug" and "fix the bug" count as the same text.
    if (normalForm(pending->request.text) != normalForm(text)) return false;
    return pageKey_ && *pageKey_ == composer_chips::pageKey(chips);
}

ProjectRouter::State RoutePreview::displayed(bool sendWaits) const {
    const auto& state = router_.state.get();
    // A waiting send gets the router's own state, as does a first preview with no settled answer
    // to fall back on.
    if (std::holds_alternative<ProjectRouter::Routing>(state) && !sendWaits && settled_) return *settled_;
    return state;
}

std::string RoutePreview::normalForm(const std::string& value) {
    return unicode::collapsedWhiteSpace(unicode::lowercased(value));
}

}  // namespace vesk

#pragma once
// The route preview while the user types: the debounce before the router is asked, the answer the
// note keeps showing while a newer one is worked out, and whether the router's pending request is
// still the note's text. Main loop only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/composer/composer_chip.h"
#include "core/routing/project_router.h"

namespace vesk {

class RoutePreview {
public:
    explicit RoutePreview(ProjectRouter& router) : router_(router) {}
    RoutePreview(const RoutePreview&) = delete;
    RoutePreview& operator=(const RoutePreview&) = delete;

    // Runs `start` after `delay`, in place of a pending shot; a preview the router works on is dropped.
    void schedule(std::chrono::milliseconds delay, std::function<void()> start);
    void stopTimer() { timer_.cancel(); }
    bool isScheduled() const { return scheduled_; }
    // Asks the router for `request`, the preview of the note's text over `chips`.
    void start(const ProjectRouter::Request& request, const std::vector<ComposerChip>& chips);
    // Notes the chips the preview is for without asking (a resend keeps the router's answer).
    void keepPageOf(const std::vector<ComposerChip>& chips) { pageKey_ = composer_chips::pageKey(chips); }
    // Ends the preview: timer, kept answer, failure, and the router's request when it is the preview's.
    void clear();
    void settle(const ProjectRouter::State& state) { settled_ = state; }
    void forgetSettled() { settled_.reset(); }
    void markFailed() { failed_ = true; }
    bool failed() const { return failed_; }

    // The router's pending request is a preview.
    bool holds() const;
    // The preview is for this text (in its normal form) over these chips' page.
    bool matches(const std::string& text, const std::vector<ComposerChip>& chips) const;
    // The router's state, or the last settled answer while a newer preview runs and no send waits.
    ProjectRouter::State displayed(bool sendWaits) const;

    // Lowercased words joined by single spaces.
    static std::string normalForm(const std::string& value);

private:
    ProjectRouter& router_;
    OwnedTimer timer_;
    bool scheduled_ = false;
    std::optional<ProjectRouter::State> settled_;
    std::optional<std::string> pageKey_;
    bool failed_ = false;
};

}  // namespace vesk

#pragma once
// Scrolls the day column's list: the spring back to its top after a change of day, the glide to a
// row it reveals, and work that waits for the list to lay its rows out.

#include <functional>
#include <optional>
#include <string>

#include "core/base/lifetime.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/history/timeline.h"

namespace vesk {

class TimelineScroll {
public:
    explicit TimelineScroll(Timeline timeline);
    TimelineScroll(const TimelineScroll&) = delete;
    TimelineScroll& operator=(const TimelineScroll&) = delete;

    // Keeps where the list stands as the day changes, for the spring back to the top.
    void holdPlace();
    // From the place held back to the top, with the day's spring, once the new rows are laid out.
    void springToTop(bool reduceMotion);
    // Scrolls a row to the top or the centre; a row the list has not laid out is brought in first.
    void scrollTo(const std::string& key, bool centre);
    // Whether the list is still scrolling on its own.
    bool gliding() const;
    // Runs `run` once the list has laid its rows out; at once when the list has no frame clock.
    void afterListLayout(std::function<void()> run);
    // Ends the glide and the work still waiting.
    void stop();

private:
    // Glides to `target`; given a row, the glide follows where that row stands as the list lays out.
    void glide(double target, const VeskAnimation& animation, std::string row = {}, bool centre = false);
    // Scrolls a row the list laid out to the top or the centre; false when it has none yet.
    bool place(const std::string& key, bool centre, std::optional<double> cameFrom = std::nullopt);
    // How far the list scrolls for a row it laid out to stand at the top or the centre.
    std::optional<double> rowOffset(const std::string& key, bool centre) const;

    Timeline timeline_;
    double heldAt_ = 0;         // the list's scroll when the day changed
    bool springWaits_ = false;  // the spring waits for the new day's rows to be laid out
    VeskFade progress_{1};
    double glideFrom_ = 0, glideTo_ = 0;
    std::string glideRow_;  // the row the glide brings into place, if any
    bool glideCentre_ = false;
    FrameTick tick_;
    Lifetime life_;
};

}  // namespace vesk

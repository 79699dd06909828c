#pragma once
// The focus through the day column's rows: Tab and the arrows walk the rows' controls one by one,
// where the list alone steps a whole row at a time and gives up at a row that holds none. A row the
// list has not made yet is scrolled to first; the focused control is scrolled into sight.

#include <cstddef>

#include "core/base/lifetime.h"
#include "ui/history/timeline.h"

namespace vesk {

class TimelineScroll;

class TimelineFocus {
public:
    // Takes the keys of `timeline`'s list and the focus coming into its scroller.
    TimelineFocus(Timeline timeline, TimelineScroll& scroll);
    TimelineFocus(const TimelineFocus&) = delete;
    TimelineFocus& operator=(const TimelineFocus&) = delete;

    // Moves the focus to the next or previous control of the rows; false where it leaves them to the
    // toolkit. Past the last control the arrows stay; Tab goes on to what follows the list.
    bool move(bool forward, bool arrow);
    // Focuses the first control (or the last, going back) of the rows from `index` on.
    bool focusFrom(long index, bool forward);
    // Ends the work still waiting for the list.
    void stop() { life_.end(); }

private:
    void installKeys();
    // Focuses the first (or last) control of a row the list has not made yet, once it scrolled there.
    void focusWhenShown(std::size_t index, bool forward);
    // Scrolls the focused control into sight once it is laid out.
    void revealFocus();

    Timeline timeline_;
    TimelineScroll& scroll_;
    Lifetime life_;
};

}  // namespace vesk

#pragma once
// The day column's header: the title, the day navigator, the options menu and, where the day column
// stands alone, the button to the find-a-page column. It keeps clear of the window's buttons and
// shortens the navigator's title where the full header does not fit.

#include <functional>

#include <gtkmm/box.h>

#include "core/base/lifetime.h"

namespace vesk {

class DayNavigator;
class HistoryModel;

class HistoryHeader : public Gtk::Box {
public:
    struct Clearance {
        std::function<double()> leading;   // room the window's buttons need at the header's start
        std::function<double()> trailing;  // and at its end
    };

    class Host {
    public:
        virtual ~Host() = default;
        // The find button: the find-a-page column in place of the day.
        virtual void findAPage() = 0;
    };

    HistoryHeader(HistoryModel& history, Clearance clearance, Host& host);

    // Builds its controls for the layout where the day column stands alone (`narrow`) or the wide one.
    void build(bool narrow);
    // The navigator's short title where `dayWidth` is narrower than the header's full form; the
    // window's buttons stand over the find-a-page column when it shows beside the day.
    void fit(int dayWidth, bool besideRecall);
    DayNavigator* navigator() const { return navigator_; }
    // The room the window's buttons need at the end.
    double trailingClearance() const { return clearance_.trailing ? clearance_.trailing() : 0; }

private:
    HistoryModel& history_;
    Clearance clearance_;
    Host& host_;
    bool narrow_ = false;
    int fullWidth_ = 0;  // its natural width with the day's full title, as last measured
    DayNavigator* navigator_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk

#pragma once
// The salon's smaller cards, made for the page to keep: tabs untouched for a while, groups folded
// away, tabs from other machines, the recently closed pages, and the note while there are no
// groups. Their buttons act through the cards' actions or on the window.

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/box.h>

#include "core/base/dates.h"
#include "core/browser/browser_model.h"
#include "core/startpagescreen/start_cards.h"
#include "core/sync/machine_tabs.h"

namespace vesk {

class Preferences;
class StartCardActions;

class SalonCards {
public:
    struct Uses {
        std::shared_ptr<BrowserModel> browser;
        StartCardActions& actions;  // an untouched card's fold and close
        Preferences& preferences;   // where the note's button leads
        std::function<Date()> now;
    };

    explicit SalonCards(Uses uses) : uses_(std::move(uses)) {}

    // In place of the cards while there are none: how grouping starts.
    Gtk::Widget* note(bool unavailable) const;
    // A group untouched for a while, offered to be folded away.
    Gtk::Widget* fold(const StartGroupCard& card) const;
    Gtk::Widget* folded(const FoldedTabGroup& group) const;
    // A few tabs of each of the three machines that told theirs last; a plate opens its page here.
    Gtk::Widget* machines(const std::vector<MachineTabs>& machines) const;
    // The recently closed card's header; `updateClosed` fills it.
    Gtk::Box* closed() const;
    // The first three of `closed` between the header and the spacer, each row kept by entry.
    void updateClosed(Gtk::Box& card, const std::vector<ClosedTabSummary>& closed) const;

private:
    Uses uses_;
};

}  // namespace vesk

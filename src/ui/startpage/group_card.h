#pragma once
// A start page card of a group of tabs: its name and count, its summary (swept while grouping
// runs) or a note in its place, a row per tab, and the footer. Updated in place, the name and the
// summary cross-fade and the count rolls; the rows are kept by tab, and the footer while it offers
// the same actions, so that a press on it (held a moment) is not lost when the card changes.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/base/dates.h"
#include "core/startpagescreen/start_cards.h"
#include "core/startpagescreen/start_page_model.h"

namespace vesk {

class BrowserModel;
class CountingLabel;
class Preferences;
class StartCardActions;
class StartTabRowView;
class SwapLabel;

class GroupCard : public Gtk::Box {
public:
    static constexpr const char* kSignInNote =
        "Sign in to Claude Code or Codex to group tabs by what you\u2019re doing.";
    static constexpr const char* kInvitationNote = "Open a few pages and Vesk groups them by what you\u2019re doing.";

    // Shown in place of the summary.
    struct Note {
        std::string text;
        bool opensSettings = false;  // with the button to the agents' settings
        bool operator==(const Note&) const = default;
    };
    // How the card shows what it holds.
    struct Look {
        bool expanded = false;  // every row, not the first few
        std::optional<Note> note;
        bool organizing = false;  // grouping runs
        bool operator==(const Look&) const = default;
    };
    // The page's part in a card.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void showAllRows(const std::string& cardID) = 0;
        virtual void openThread(const std::string& threadID) = 0;
    };
    struct Uses {
        std::shared_ptr<BrowserModel> browser;
        StartCardActions& actions;  // the footer's and the menu's
        Preferences& preferences;   // where the note's button leads
        std::function<Date()> now;
        Host& host;
    };

    GroupCard(const StartGroupCard& card, Uses uses);

    // Shows `card` as `look` says; nothing changes while both are as shown.
    void update(const StartGroupCard& card, const Look& look, bool animated);
    // The note of the card of all tabs while no grouping runs: how grouping starts.
    static std::optional<Note> noteFor(const StartGroupCard& card, IntelligenceAvailability availability, int tabCount,
                                       bool organizing);

    std::vector<StartTabRowView*> rows() const;
    Gtk::Widget* footer() const { return footer_; }

private:
    void showNote(const std::optional<Note>& note);
    void fillBody(const StartGroupCard& card, bool expanded);
    void fillRows(const StartGroupCard& card, bool expanded);

    Uses uses_;
    SwapLabel* name_ = nullptr;
    CountingLabel* count_ = nullptr;
    Gtk::Box note_{Gtk::Orientation::VERTICAL, 8};  // in place of the summary
    Gtk::Box summaryRow_{Gtk::Orientation::HORIZONTAL, 5};
    SwapLabel* summary_ = nullptr;
    Gtk::Box sweep_;  // behind the summary while grouping runs
    Gtk::Box body_{Gtk::Orientation::VERTICAL, 4};
    Gtk::Box* rows_ = nullptr;  // first in the body
    Gtk::Widget* footer_ = nullptr;
    std::any footerShape_;  // what the footer's actions were built from
    std::any shown_;        // the card and look last shown
};

}  // namespace vesk

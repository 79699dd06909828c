#pragma once
// "Since you were here": the address chip's section for what is new on a tab's page since the
// earlier read: the time of that read, the count and last-read line (its time opens that day in
// History), new section headings, the agent's summary or its loading, failure and sign-in rows,
// Jump to first new with Highlight all new, and turning the notice off for the site.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/memory/since_visit_model.h"

namespace vesk {

class SinceSection : public Gtk::Box {
public:
    // `closePopover` closes the chip's popover; `openAgentSettings` shows the agents' settings.
    SinceSection(SinceVisitModel& model, TabPointer tab, std::function<void()> closePopover = {},
                 std::function<void()> openAgentSettings = {});
    ~SinceSection() override;

    // The facts line's markup: count, " · last read ", the linked time, " for " and the duration.
    static std::string factsMarkup(const std::string& count, const SinceVisitModel::LastRead& read);
    // The summary with its last space made a no-break space, so no word stands alone on a line.
    static std::string keptTogether(std::string text);

private:
    void rebuild();
    void scheduleRebuild();
    Gtk::Widget* facts(const SinceVisitModel::PageState& page);
    Gtk::Widget* summary(const SinceVisitModel::PageState& page);
    // The summary's row, swapped in with a cross-fade when it changes.
    void showSummary(const SinceVisitModel::PageState& page);
    Gtk::Widget* actions(const SinceVisitModel::PageState& page);
    Gtk::Widget* dismissButton();

    SinceVisitModel& model_;
    TabPointer tab_;
    std::function<void()> closePopover_;
    std::function<void()> openAgentSettings_;
    OwnedTimer rebuildSoon_;
    // Kept across rebuilds, so a new summary fades over the one before.
    Gtk::Stack summaries_;
    std::optional<SinceVisitModel::SummaryState> shownSummary_;
    int summaryCount_ = 0;
    Subscriptions observations_;
};

// A text button that stays sunk while on: the section's "Highlight all new".
class QuietToggle : public Gtk::ToggleButton {
public:
    explicit QuietToggle(const std::string& title);
};

}  // namespace vesk

/*
 * Builds the row of controls above the day column and keeps it within the width it is given.
 * build() empties the row and fills it for one of two layouts, and until it has run fit() does
 * nothing. fit() compares the offered width with what the full title needs and leaves any change
 * of title or margin to the next turn of the main loop. history_ and host_ are held as references,
 * so both have to outlive the header.
 */
#include "ui/history/history_header.h"

#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include "core/base/next_turn.h"
#include "core/historyscreen/history_screen.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/menu_sections.h"
#include "ui/design/symbols.h"
#include "ui/history/history_day.h"
#include "ui/history/history_widgets.h"

namespace vesk {

HistoryHeader::HistoryHeader(HistoryModel& history, Clearance clearance, Host& host)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), history_(history), clearance_(std::move(clearance)), host_(host) {
    set_margin_top(20);
}

void HistoryHeader::build(bool narrow) {
    narrow_ = narrow;
    while (auto* child = get_first_child()) remove(*child);
    auto* title = Gtk::make_managed<Gtk::Label>("History");
    title->add_css_class("vesk-displayXL");
    title->add_css_class("ink");
    accessibility::heading(*title, 1);
    append(*title);
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(8, -1);
    append(*space);
    navigator_ = Gtk::make_managed<DayNavigator>(history_, false);  // the day's full title until it does not fit
    append(*navigator_);

    auto* options = Gtk::make_managed<Gtk::MenuButton>();
    options->add_css_class("vesk-plain");
    options->add_css_class("vesk-history-options");
    options->set_icon_name(symbols::iconName("ellipsis"));
    history_widgets::tooltip(*options, "History options");
    accessibility::label(*options, "History options");
    options->set_valign(Gtk::Align::CENTER);
    options->set_size_request(28, 28);
    auto menu = menuOfSections({
        {{"Save History", "history.save"}, {"Sites Not Saved…", "history.sites"}},
        {{"Clear This Day…", "history.clear"}},
        {{"History Settings…", "history.settings"}},
    });
    history_widgets::menuOnOpen(*options, menu);
    append(*options);
    if (narrow_) {
        auto* find = vesk_controls::iconButton("magnifyingglass", "Find a page you remember", std::nullopt, 28, 15);
        find->signal_clicked().connect([this] { host_.findAPage(); });
        append(*find);
    }
    double leading = history_screen::headerLeading(narrow_, clearance_.leading ? clearance_.leading() : 0);
    // This starts with room for the window's buttons in either layout; fit() takes that room out
    // again where the find-a-page column stands beside the day.
    double trailing = (narrow_ ? 16 : 24) + trailingClearance();
    set_margin_start(static_cast<int>(leading));
    set_margin_end(static_cast<int>(trailing));
}

void HistoryHeader::fit(int dayWidth, bool besideRecall) {
    if (!navigator_) return;
    int endMargin =
        (narrow_ ? 16 : 24) + (!besideRecall && clearance_.trailing ? static_cast<int>(clearance_.trailing()) : 0);
    // Measured while the full title shows. A compact header keeps the last value, since its own
    // width says nothing about when the full title fits again. The measured minimum includes the
    // margins, so the current end margin comes off and the new one is added below: 520 measured
    // with a margin of 24 gives 496, and with a new margin of 84 the full title needs 580.
    if (!navigator_->compact()) {
        int minimum = 0, natural = 0, ignored = 0;
        measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        fullWidth_ = minimum - get_margin_end();
    }
    bool compact = dayWidth < fullWidth_ + endMargin;
    // Without this return each allocation would queue another change, even when nothing differs.
    if (compact == navigator_->compact() && endMargin == get_margin_end()) return;
    // The title's text and the margin change on the next turn, outside this allocation.
    main_loop::soon(life_, [this, compact, endMargin] {
        if (!navigator_) return;
        set_margin_end(endMargin);
        navigator_->setCompact(compact);
    });
}

}  // namespace vesk

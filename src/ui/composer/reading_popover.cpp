/*
 * Decides when the popover with the offered pages appears, whether it takes the keyboard focus,
 * and what it lists. Hover reports go through one delayed timer, while the chip's click or key
 * calls show() directly; both paths end in show(), which rebuilds the content from the model's
 * current chip. The popover's autohide flag doubles as the record of its mode: on when it holds
 * the focus, off when it only follows the pointer. open_ is what is wanted, and it can differ from
 * what is visible.
 */
#include "ui/composer/reading_popover.h"

#include <gtkmm/eventcontrollermotion.h>
#include <sigc++/connection.h>

#include "core/base/next_turn.h"
#include "core/composer/composer_note_rules.h"
#include "core/site/title_cleaner.h"
#include "core/wording/calendar.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/symbols.h"

namespace vesk {
namespace {

using namespace composer_views;

// Callers keep their copy of the chip in a local for as long as they use this pointer, since it
// may point into it.
const ReadingOffer* offerOf(const std::optional<ComposerChip>& chip) {
    return chip ? chip->as<ReadingOffer>() : nullptr;
}

}  // namespace

ReadingPopover::ReadingPopover(Host& host, ComposerModel& model, std::unique_ptr<Gtk::Popover> popover)
    : host_(host), model_(model), popover_(std::move(popover)) {
    // Opened from the keyboard or a click it holds the focus; Escape or a click outside closes it
    // and gives the focus back to the text.
    popover_->signal_closed().connect([this] {
        // Does nothing for a hover popover, which took no focus, or when show(false, ...) has
        // already cleared open_. What remains is a dismissal by the user, or show() finding
        // nothing to show.
        if (!open_ || !popover_->get_autohide()) return;
        open_ = false;
        timer_.cancel();
        // Counting up makes every request a new value, even when the text was the last to be asked
        // for.
        model_.focusRequest.set(model_.focusRequest.get() + 1);
    });
}

// Cancels the pending show first, then detaches the popover, which GTK needs before its parent
// goes away.
void ReadingPopover::release() {
    timer_.cancel();
    if (popover_->get_parent()) popover_->unparent();
}

// An absent argument keeps that side's last state. Moving from chip to popover first reports the
// chip as left and starts the 250 ms wait; the popover's enter then cancels it, and as wanted and
// open_ are both true nothing more happens. The timer reads both flags again when it fires.
void ReadingPopover::hovered(std::optional<bool> chip, std::optional<bool> popover) {
    if (chip) hover_.chip = *chip;
    if (popover) hover_.popover = *popover;
    timer_.cancel();
    bool wanted = hover_.chip || hover_.popover;
    if (wanted == open_) return;
    timer_.once(std::chrono::milliseconds(wanted ? 350 : 250), [this] { show(hover_.chip || hover_.popover, false); });
}

void ReadingPopover::openFromChip() {
    timer_.cancel();
    // open_ is read for the argument before show() overwrites it.
    show(true, !open_);
}

void ReadingPopover::followOffer() {
    auto chip = model_.readingChip();
    const ReadingOffer* offer = offerOf(chip);
    std::string pages;
    if (offer)
        for (const auto& page : offer->pages) pages += page.id + "|";
    // Pages are compared by id and order: "a|b|" turning into "a|" rebuilds the rows, while a
    // change of title alone does not.
    if (pages == pages_) return;
    pages_ = pages;
    // A hidden popover needs no work, as show() builds its content afresh.
    if (!popover_->get_visible()) return;
    if (offer) {
        show(true, false);
        return;
    }
    // Read before hiding, because show(false, false) clears open_ and so keeps the closed handler
    // from asking for the focus. It is asked for once, below.
    bool heldFocus = popover_->get_autohide();
    timer_.cancel();
    // Forgets the pointer, so a leave event that never comes cannot count as a hover later.
    hover_ = {};
    show(false, false);
    if (heldFocus) model_.focusRequest.set(model_.focusRequest.get() + 1);
}

void ReadingPopover::show(bool shown, bool focus) {
    open_ = shown;
    if (!popover_->get_parent()) return;
    auto chip = model_.readingChip();
    const ReadingOffer* offer = offerOf(chip);
    Gtk::Widget* anchor = host_.readingChip();
    if (!shown || !offer || model_.pickerOpen.get() || !anchor) {
        if (popover_->get_visible()) popover_->popdown();
        return;
    }
    auto* column = pagesColumn(*offer);
    // A popover that already holds the focus keeps it through a rebuild, so the mode only changes
    // from hover to focus while visible.
    bool takesFocus = focus || (popover_->get_visible() && popover_->get_autohide());
    // Closed before the switch, while autohide is still off, so the closed handler ignores it.
    if (popover_->get_visible() && takesFocus != popover_->get_autohide()) popover_->popdown();
    open_ = true;
    popover_->set_autohide(takesFocus);
    popover_->set_child(*column);
    host_.placePopover(*popover_, anchor, width);
    popover_->popup();
    if (focus && first_) focusFirstPage();
}

Gtk::Box* ReadingPopover::pagesColumn(const ReadingOffer& offer) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->add_css_class("pages");
    column->set_size_request(static_cast<int>(width), -1);
    auto* title = label("Pages you read", {"eyebrow", "ink3"});
    title->set_margin_bottom(6);
    column->append(*title);
    g_object_set(column->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*column, "Pages you read");
    // Cleared before the rows are made, so it cannot keep pointing at a button of the column being
    // replaced.
    first_ = nullptr;
    for (const auto& page : offer.pages) {
        auto* leave = pageRow(*column, page);
        if (!first_) first_ = leave;
    }
    auto* show =
        vesk_controls::button({"Show what will be sent"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    show->set_halign(Gtk::Align::START);
    show->add_css_class("flush-start");
    show->set_margin_top(6);
    show->signal_clicked().connect([this] { model_.showReadingBlock(); });
    auto* rule = hairline();
    rule->set_margin_top(8);
    column->append(*rule);
    column->append(*show);
    auto motion = Gtk::EventControllerMotion::create();
    // Reports only the popover's half of the hover; the chip's half stays as last known.
    motion->signal_enter().connect([this](double, double) { hovered(std::nullopt, true); });
    motion->signal_leave().connect([this] { hovered(std::nullopt, false); });
    column->add_controller(motion);
    return column;
}

// One page: its icon, title, visit and leave-out button, then its kept passage. Returns the
// leave-out button.
Gtk::Button* ReadingPopover::pageRow(Gtk::Box& column, const ReadingPage& page) {
    bool parses = g_uri_is_valid(page.url.c_str(), G_URI_FLAGS_NONE, nullptr);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->add_css_class("page");
    std::optional<std::string> address = parses ? std::optional(page.url) : std::nullopt;
    row->append(*favicon({cachedIcon(page.url), address}, 14, VeskColor::Token::paperRaised));
    auto* name = label(TitleCleaner::clean(page.title, address), {"ink"});
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_hexpand(true);
    row->append(*name);
    row->append(*label(composer_note::visitText(page.visitedAt, page.seconds, Calendar::current()), {"visit", "ink3"}));
    auto* leave = Gtk::make_managed<Gtk::Button>();
    vesk_controls::veskPlainButton(*leave, {5, false});
    leave->add_css_class("leave");
    leave->set_child(*symbol("xmark", 9));
    leave->set_size_request(20, 20);
    leave->set_tooltip_text("Leave this page out");
    accessibility::label(*leave, "Leave out " + page.title);
    // The id is copied because the row outlives this call, while the page reference belongs to the
    // caller's offer.
    leave->signal_clicked().connect([this, id = page.id] { model_.removeReadingPage(id); });
    row->append(*leave);
    column.append(*row);
    if (page.kept) {
        auto* kept = label(*page.kept, {"kept", "ink2"});
        kept->set_ellipsize(Pango::EllipsizeMode::END);
        kept->set_single_line_mode(true);
        column.append(*kept);
    }
    return leave;
}

// The popover's own surface takes the focus once it is shown.
void ReadingPopover::focusFirstPage() {
    // The focus moves in a later turn of the main loop, so the callback goes through life_ and
    // looks at first_ again when it runs.
    auto focusFirst = life_.guard([this] {
        if (first_) first_->grab_focus();
    });
    if (popover_->get_mapped()) {
        main_loop::soon(focusFirst);
        return;
    }
    // The handler needs its own connection to disconnect itself, and that exists only after
    // connect() returns, hence the shared holder. It acts on the first map only.
    auto once = std::make_shared<sigc::connection>();
    *once = popover_->signal_map().connect([focusFirst, once] {
        once->disconnect();
        main_loop::soon(focusFirst);
    });
}

// The window's stored icon of a page address; none when the address does not parse or the window
// is gone.
SiteIconPointer ReadingPopover::cachedIcon(const std::string& url) const {
    auto browser = model_.browser();
    if (!browser || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return nullptr;
    return browser->cachedIcon(url);
}

}  // namespace vesk

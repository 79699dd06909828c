// The note's "Pages you read" popover: shown on hover or from the keyboard, a row for each offered
// page with its leave-out button, and the sheet of what will be sent.
#include <gtkmm/eventcontrollermotion.h>
#include <sigc++/connection.h>

#include "core/base/next_turn.h"
#include "core/composer/composer_note_rules.h"
#include "core/composer/composer_workspace.h"
#include "core/site/title_cleaner.h"
#include "core/wording/calendar.h"
#include "ui/composer/composer_note.h"
#include "ui/composer/context_chips.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/symbols.h"

namespace vesk {
namespace {

using namespace composer_views;

}  // namespace

// Each argument updates its own half of the hover state, and nullopt leaves that half as it was.
// Chip and popover count as one area: if the pointer leaves the chip, a 250 ms close starts; if it
// enters the popover 100 ms later, the timer is cancelled, wanted is true again and equals
// readingOpen_, so nothing closes.
void ComposerNote::readingHovered(std::optional<bool> chip, std::optional<bool> popover) {
    if (chip) readingHover_.chip = *chip;
    if (popover) readingHover_.popover = *popover;
    // Cancelled before the comparison, so a pointer that comes back in time also drops the change
    // that was pending.
    readingTimer_.cancel();
    bool wanted = readingHover_.chip || readingHover_.popover;
    if (wanted == readingOpen_) return;
    // The callback reads the hover flags again when it fires. It passes false for focus, so
    // hovering does not pull the keys out of the text.
    readingTimer_.once(std::chrono::milliseconds(wanted ? 350 : 250),
                       [this] { showReadingPopover(readingHover_.chip || readingHover_.popover, false); });
}

// The window's stored icon of a page address; none when the address does not parse or the window
// is gone.
SiteIconPointer ComposerNote::cachedIcon(const std::string& url) const {
    auto browser = model_.browser();
    if (!browser || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return nullptr;
    return browser->cachedIcon(url);
}

// An open popover follows the offer: a row less for each page left out, and it goes with the chip,
// giving the focus back to the text when it held it.
void ComposerNote::followReadingOffer() {
    // The chip can hold something other than a reading offer; the cast then gives null and the
    // case is handled like no chip.
    auto chip = model_.readingChip();
    const ReadingOffer* offer = chip ? chip->as<ReadingOffer>() : nullptr;
    // A fingerprint of the offer: pages a and b give "a|b|", no offer gives "". A changed order
    // counts as a change, a changed title does not.
    std::string pages;
    if (offer)
        for (const auto& page : offer->pages) pages += page.id + "|";
    if (pages == readingPages_) return;
    readingPages_ = pages;
    if (!readingPopover_->get_visible()) return;
    if (offer) {
        showReadingPopover(true, false);
        return;
    }
    // Read before closing. Autohide is on just when the popover was opened for the keyboard, so it
    // tells whether the focus must go back to the text.
    bool heldFocus = readingPopover_->get_autohide();
    readingTimer_.cancel();
    // With the chip gone, no leave event can be counted on to clear these flags.
    readingHover_ = {};
    showReadingPopover(false, false);
    // The request is a counter: adding one makes a new value even if the last request was the
    // same.
    if (heldFocus) model_.focusRequest.set(model_.focusRequest.get() + 1);
}

bool ComposerNote::readingPopoverShown() const { return readingPopover_->get_visible(); }

// Builds the content afresh on each showing, so a call while it is open also serves as the refresh
// after a page was left out. Any missing condition, such as an open picker or no chip to point at,
// turns the call into a close.
void ComposerNote::showReadingPopover(bool shown, bool focus) {
    readingOpen_ = shown;
    // A popover without a parent cannot be shown. readingOpen_ is already set by then, and
    // readingHovered compares against it.
    if (!readingPopover_->get_parent()) return;
    auto chip = model_.readingChip();
    const ReadingOffer* offer = chip ? chip->as<ReadingOffer>() : nullptr;
    if (!shown || !offer || model_.pickerOpen.get() || !chipsRow_ || !chipsRow_->readingChip()) {
        if (readingPopover_->get_visible()) readingPopover_->popdown();
        return;
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->add_css_class("pages");
    column->set_size_request(340, -1);
    auto* title = label("Pages you read", {"eyebrow", "ink3"});
    title->set_margin_bottom(6);
    column->append(*title);
    g_object_set(column->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*column, "Pages you read");
    Gtk::Button* first = nullptr;
    for (const auto& page : offer->pages) {
        auto* leave = readingRow(*column, page);
        if (!first) first = leave;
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
    motion->signal_enter().connect([this](double, double) { readingHovered(std::nullopt, true); });
    motion->signal_leave().connect([this] { readingHovered(std::nullopt, false); });
    column->add_controller(motion);
    readingFirst_ = first;
    // A rebuild keeps the mode the popover is in. Opened from the keyboard, then one page left
    // out: focus is false, but it is visible with autohide on, so takesFocus stays true.
    bool takesFocus = focus || (readingPopover_->get_visible() && readingPopover_->get_autohide());
    // Going from hover to keyboard mode closes the popover first, so autohide changes while it is
    // hidden.
    if (readingPopover_->get_visible() && takesFocus != readingPopover_->get_autohide()) readingPopover_->popdown();
    readingOpen_ = true;
    readingPopover_->set_autohide(takesFocus);
    readingPopover_->set_child(*column);
    placePopover(*readingPopover_, chipsRow_->readingChip(), 340);
    readingPopover_->popup();
    if (focus && first) {
        // The popover's own surface takes the focus once it is shown.
        auto focusFirst = life_.guard([this] {
            if (readingFirst_) readingFirst_->grab_focus();
        });
        if (readingPopover_->get_mapped()) {
            main_loop::soon(focusFirst);
        } else {
            // Shared so that the handler can hold the connection it must cut, which does not exist
            // until connect returns.
            auto once = std::make_shared<sigc::connection>();
            *once = readingPopover_->signal_map().connect([focusFirst, once] {
                // Without this, each later showing, even by hover, would take the focus.
                once->disconnect();
                main_loop::soon(focusFirst);
            });
        }
    }
}

// One page of the reading popover: its icon, title, visit and leave-out button, then its kept
// passage. Returns the leave-out button.
Gtk::Button* ComposerNote::readingRow(Gtk::Box& column, const ReadingPage& page) {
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
    // The id is copied because page refers into the offer, which may have changed by the time of
    // the click.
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

// The model's value drives the sheet, and closing the sheet only clears that value. An empty value
// hides the sheet but keeps the object until the next one replaces it, so clearing from the
// sheet's own callback does not destroy it in mid-call.
void ComposerNote::followReadingSheet() {
    const auto& block = model_.readingSheet.get();
    if (!block) {
        if (sheet_) sheet_->hide();
        return;
    }
    sheet_ = std::make_unique<ReadingBlockSheet>("Pages you read", *block,
                                                 [this] { model_.readingSheet.set(std::nullopt); });
    sheet_->presentOver(*this);
}

}  // namespace vesk

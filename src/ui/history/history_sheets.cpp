/*
 * Builds the modal dialogs through which a person deletes a day from History or manages the sites
 * it doesn't save. The two sheets share a scaffold: frame() sets up the window and returns the
 * column they append to, and keys() adds the keyboard handling. Clearing a day is purely an answer
 * passed to the caller's callback, either from a sheet that also reports a checkbox or from a
 * plain message dialog. The sites sheet instead works on the live model: its buttons ask the model
 * for changes, and the list is redrawn when the observed exclusions change or a deletion answers.
 */
#include "ui/history/history_sheets.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>

#include "core/history/day_headlines.h"
#include "core/historyscreen/history_screen.h"
#include "ui/design/accessibility.h"
#include "ui/design/symbols.h"
#include "ui/history/history_styles.h"
#include "ui/history/history_widgets.h"
#include "core/base/next_turn.h"

namespace vesk {
namespace {

using history_widgets::text;

namespace hs = history_screen;

// Applies to any sheet, before its own content is added. The column becomes the window's child, so
// the window owns it and the returned pointer is good only while the sheet lives. A height of -1
// leaves the sheet as tall as its content needs.
Gtk::Box* frame(Gtk::Window& sheet, Gtk::Window* parent, int width, const std::string& title, const std::string& explanation) {
    history_styles::install();
    sheet.set_modal(true);
    if (parent) sheet.set_transient_for(*parent);
    sheet.set_resizable(false);
    sheet.set_default_size(width, -1);
    sheet.set_title(title);
    // Closing destroys the window instead of hiding it, so code that runs after close() must not
    // count on the sheet.
    sheet.set_hide_on_close(false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    column->add_css_class("vesk-history");
    column->add_css_class("vesk-history-sheet");
    column->set_size_request(width, -1);
    column->append(*text(title, {"vesk-displayM", "ink"}));
    auto* words = text(explanation, {"ink2", "s125"});
    words->set_wrap(true);
    words->set_max_width_chars(40);
    column->append(*words);
    sheet.set_child(*column);
    return column;
}

// A click leaves the keyboard focus where it was, for instance in a text field, while Tab can
// still reach the button.
Gtk::Button* styled(const std::string& title, VeskButtonStyle::Kind kind, VeskButtonStyle::Size size) {
    auto* button = vesk_controls::button({title}, {kind, size});
    button->set_focus_on_click(false);
    return button;
}

// Escape closes the sheet; Return runs `confirm` when given.
void keys(Gtk::Window& sheet, std::function<void()> confirm) {
    auto controller = Gtk::EventControllerKey::create();
    // The controller belongs to the sheet, so the captured reference can't outlive it. Returning
    // true stops the key here; false lets other handlers have it, which is what happens to Return
    // when `confirm` is empty.
    controller->signal_key_pressed().connect(
        [&sheet, confirm](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Escape) {
                sheet.close();
                return true;
            }
            if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && confirm) {
                confirm();
                return true;
            }
            return false;
        },
        false);
    sheet.add_controller(controller);
}

}  // namespace

ClearDaySheet::ClearDaySheet(Gtk::Window* parent, Date day, std::int64_t pages, std::int64_t keptPassages,
                             std::function<void(bool)> clear, const Calendar& calendar)
    : clear_(std::move(clear)) {
    auto* column = frame(*this, parent, 400, hs::clearTitle(day, calendar),
                         "The day’s pages and its summary leave History. Pages you saved on other days stay.");
    removeKept_.set_label(hs::keptCheckbox(keptPassages));
    removeKept_.add_css_class("s13");
    // Kept passages go along with the day unless the person unticks this.
    removeKept_.set_active(true);
    column->append(removeKept_);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_margin_top(4);
    row->set_halign(Gtk::Align::END);
    auto* cancel = styled("Cancel", VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular);
    cancel->signal_clicked().connect([this] { close(); });
    row->append(*cancel);
    auto* confirmButton = styled(hs::clearButton(pages), VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular);
    confirmButton->signal_clicked().connect([this] { confirm(); });
    row->append(*confirmButton);
    column->append(*row);
    set_default_widget(*confirmButton);
    keys(*this, [this] { confirm(); });
}

// Both the answer and the callback are taken into locals before close(), since the sheet's members
// may be gone afterwards. Closing first also means the callback runs with the sheet already out of
// the way, free to open another window. An empty callback just closes.
void ClearDaySheet::confirm() {
    bool removeKept = removeKept_.get_active();
    auto clear = clear_;
    close();
    if (clear) clear(removeKept);
}

void confirmClearDay(Gtk::Window* parent, Date day, std::int64_t pages, const Calendar& calendar,
                     std::function<void()> clear) {
    // Nothing else holds this dialog, so its response handler has to delete it. The first `false`
    // turns markup off, so characters such as & in the title show as they are; the last `true`
    // makes it modal.
    auto* dialog = new Gtk::MessageDialog(hs::clearTitle(day, calendar), false, Gtk::MessageType::QUESTION,
                                          Gtk::ButtonsType::NONE, true);
    if (parent) dialog->set_transient_for(*parent);
    dialog->set_secondary_text("The day’s pages and its summary leave History. Pages you saved on other days stay.");
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    auto* destroy = dialog->add_button(hs::clearButton(pages), Gtk::ResponseType::OK);
    destroy->add_css_class("destructive-action");
    accessibility::nameDialogButtons(*dialog);
    dialog->set_default_response(Gtk::ResponseType::OK);
    // Any response ends the dialog, including the one sent when it is dismissed by Escape, but
    // only OK clears. Deletion waits for a later turn of the main loop because the dialog is still
    // emitting this signal.
    dialog->signal_response().connect([dialog, clear = std::move(clear)](int response) {
        if (response == Gtk::ResponseType::OK && clear) clear();
        dialog->hide();
        main_loop::soon([dialog] { delete dialog; });
    });
    dialog->show();
}

HistorySitesSheet::HistorySitesSheet(Gtk::Window* parent, HistoryModel& history)
    : history_(history), field_("Add a site, such as docs.example.org", VeskField::Role::plain) {
    auto* column = frame(*this, parent, 440, "Sites not saved",
                         "Pages from these sites never go into History. Their subdomains are included.");
    auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    field_.set_hexpand(true);
    addRow->append(field_);
    add_ = styled("Add", VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular);
    add_->signal_clicked().connect([this] { add(); });
    addRow->append(*add_);
    column->append(*addRow);
    field_.signalSubmit().connect([this] { add(); });
    // Add is enabled only while the text normalizes to a site. The direct call after connecting
    // sets the state for the initial text, for which no change is signalled.
    auto follow = [this] { add_->set_sensitive(history_sites::normalized(field_.text()).has_value()); };
    field_.input().signal_changed().connect(follow);
    follow();

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // The list grows with its rows up to 220 pixels and then scrolls. Rows are at least 32 high,
    // so six may fit at 192, while seven need 224 and scroll.
    scroller->set_max_content_height(220);
    scroller->set_propagate_natural_height(true);
    scroller->set_child(list_);
    column->append(*scroller);
    problem_.add_css_class("bad");
    problem_.add_css_class("s115");
    problem_.set_xalign(0);
    problem_.set_wrap(true);
    problem_.set_visible(false);
    column->append(problem_);

    auto* doneRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    doneRow->set_halign(Gtk::Align::END);
    auto* done = styled("Done", VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular);
    done->signal_clicked().connect([this] { close(); });
    doneRow->append(*done);
    column->append(*doneRow);
    set_default_widget(*done);
    // No `confirm` is given, so Return stays free for the field's submit and for Done, the default
    // widget.
    keys(*this, {});
    // Adding a site or saving one again never touches the list directly; this observer redraws it.
    // The call below fills it for the first time.
    observations_ += history_.excludedSites.observe([this] { rebuild(); });
    rebuild();
}

HistorySitesSheet::~HistorySitesSheet() {
    // The observer captures `this`, so it is cut while the members rebuild() uses still exist.
    observations_.cut();
}

void HistorySitesSheet::add() {
    // Checked again because submitting from the field doesn't pass through the button and its
    // disabled state. Rejected text stays in the field to be corrected.
    if (!history_sites::normalized(field_.text())) return;
    history_.neverSaveHistory(field_.text());
    field_.setText("");
}

// The result arrives through a callback that uses this sheet, hence the guard from `life_`. A
// count, even 0, is remembered in `removed_` and clears an earlier problem; no count means
// failure, and the problem line is shown.
void HistorySitesSheet::removePages(const std::string& site) {
    auto life = life_.watch();
    history_.removeVisits(site, life.guard([this, life, site](std::optional<std::int64_t> count) {
        if (count) {
            removed_[site] = *count;
            problem_.set_visible(false);
        } else {
            // The row keeps its button; the model's sentence says what went wrong.
            problem_.set_text(history_.storageError.get().value_or("Couldn’t delete the saved pages from " + site + "."));
            problem_.set_visible(true);
        }
        // Redrawing destroys the row whose button started this, so it is put off in case the
        // answer comes while that click is still being handled.
        main_loop::soon(life, [this] { rebuild(); });
    }));
}

// Discards every row and builds the list anew from the model, so no row holds state of its own.
// What must survive a redraw, the deletion counts, lives in `removed_`.
void HistorySitesSheet::rebuild() {
    while (auto* child = list_.get_first_child()) list_.remove(*child);
    const auto& sites = history_.excludedSites.get();
    if (sites.empty()) {
        list_.append(*text("Every site is saved.", {"ink3", "s125"}));
        return;
    }
    for (const auto& site : sites) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        row->set_size_request(-1, 32);
        auto* globe = Gtk::make_managed<Gtk::Image>();
        globe->set_from_icon_name(symbols::iconName("globe"));
        globe->set_pixel_size(12);
        globe->add_css_class("ink3");
        row->append(*globe);
        auto* name = text(site, {"s13"});
        name->set_hexpand(true);
        row->append(*name);
        // With 12 stored for a site, its row shows the text for 12 deleted pages in place of the
        // delete button.
        if (auto found = removed_.find(site); found != removed_.end()) {
            row->append(*text(hs::deletedText(found->second), {"ink3", "s115"}));
        } else {
            auto* remove = styled("Delete saved pages", VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small);
            remove->signal_clicked().connect([this, site] { removePages(site); });
            row->append(*remove);
        }
        auto* again = styled("Save again", VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small);
        // Saving again changes the exclusions, and the observer then destroys this very button, so
        // the call waits until the click has finished. The site is captured by value because the
        // list it came from changes too.
        again->signal_clicked().connect(
            [this, site] { main_loop::soon(life_, [this, site] { history_.saveHistory(site); }); });
        row->append(*again);
        list_.append(*row);
    }
}

}  // namespace vesk

/*
 * Shows the downloads of a shared model in a popover under an icon button. follow subscribes to
 * the items in the model's list; a change of state leads to restructure, a change of bytes or name
 * to update. rows_ mirrors the rows on show, and restructure compares it with the model to choose
 * between changing labels in place and building the list anew. The answer to an open request
 * arrives through a callback, which stores any problem and has the list rebuilt. These callbacks
 * capture the button, so the destructor has to end them before the members go.
 */
#include "ui/pagestrip/downloads_button.h"

#include <glib.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/layouts.h"
#include "ui/design/line_clamp.h"
#include "ui/design/symbols.h"

namespace vesk {

namespace downloads_list {

namespace {
// A negative count is shown as zero; cast directly to unsigned it would become a huge size. Units
// are decimal, so 1500000 reads as 1.5 MB.
std::string size(std::int64_t bytes) {
    gchar* text = g_format_size(static_cast<guint64>(std::max<std::int64_t>(bytes, 0)));
    std::string out = text;
    g_free(text);
    return out;
}
}  // namespace

// Without an expected size only the received part is given: 500000 of 2000000 reads as "500.0 kB
// of 2.0 MB", else just "500.0 kB".
std::string bytesText(std::int64_t received, std::optional<std::int64_t> expected) {
    return expected ? size(received) + " of " + size(*expected) : size(received);
}

// Meant for ended downloads: whatever is neither cancelled nor failed is described by its size.
std::string outcomeText(const DownloadItem& item) {
    const auto& state = item.state.get();
    if (std::holds_alternative<DownloadItem::Cancelled>(state)) return "Cancelled";
    if (const auto* failed = std::get_if<DownloadItem::Failed>(&state)) return failed->message;
    return size(item.receivedBytes.get());
}

}  // namespace downloads_list

DownloadsButton::DownloadsButton(std::shared_ptr<DownloadsModel> downloads)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0), downloads_(std::move(downloads)) {
    set_margin_end(4);
    set_valign(Gtk::Align::CENTER);
    button_.add_css_class("vesk-icon-button");
    button_.set_size_request(28, 28);
    button_.set_tooltip_text("Downloads");
    accessibility::label(button_, "Downloads");
    append(button_);
    // The popover is parented by hand rather than put in a container, so the destructor must
    // unparent it by hand.
    popover_.set_parent(button_);
    popover_.add_css_class("vesk-downloads-popover");
    popover_.set_position(Gtk::PositionType::BOTTOM);
    popover_.set_child(list_);
    list_.set_margin_top(14);
    list_.set_margin_bottom(14);
    list_.set_margin_start(14);
    list_.set_margin_end(14);
    list_.set_size_request(320, -1);
    list_.add_css_class("vesk-downloads-list");
    glyph_.set_pixel_size(15);
    button_.set_child(glyph_);
    button_.signal_clicked().connect([this] {
        if (popover_.get_visible()) popover_.popdown(); else popover_.popup();
    });
    connections_ += downloads_->items.observe([this] { follow(); });
    // Builds the rows for downloads that are already in the model.
    follow();
}

DownloadsButton::~DownloadsButton() {
    // Ended first, since the callback made in open is guarded by it and uses this object.
    life_.end();
    connections_.cut();
    itemConnections_.cut();
    popover_.unparent();
}

// Runs when the list itself changes. The old item subscriptions are cut first; otherwise an item
// that stays in the list would be observed once more after each change.
void DownloadsButton::follow() {
    itemConnections_.cut();
    for (const DownloadItemPointer& item : downloads_->items.get()) {
        // A change of phase rebuilds the list; bytes and names change the row in place, so the
        // row's button stays under the pointer while data arrives.
        itemConnections_ += item->state.observe([this] { restructure(); });
        // The observers use the plain pointer to name the item, and they are cut as soon as the
        // list changes.
        const DownloadItem* changed = item.get();
        itemConnections_ += item->receivedBytes.observe([this, changed] { update(*changed); });
        itemConnections_ += item->filename.observe([this, changed] { update(*changed); });
    }
    restructure();
}

// The icon is filled while at least one download is active. It is hidden from assistive technology
// because the button already carries the label.
void DownloadsButton::updateGlyph() {
    accessibility::hide(glyph_);
    glyph_.set_from_icon_name(symbols::iconName(downloads_->activeCount() > 0 ? "arrow.down.circle.fill" : "arrow.down.circle"));
}

// Rows are kept when the same items stand in the same order and none has gone between active and
// ended since its row was built. Then their texts are merely refreshed; anything else builds the
// whole list again.
void DownloadsButton::restructure() {
    const auto& items = downloads_->items.get();
    updateGlyph();
    bool same = items.size() == rows_.size();
    for (std::size_t i = 0; same && i < items.size(); ++i)
        same = rows_[i].item == items[i] && rows_[i].active == items[i]->isActive();
    if (same) {
        for (const auto& item : items) update(*item);
        return;
    }
    // An empty popover has nothing to show, so it closes when the last item goes.
    if (items.empty() && popover_.get_visible()) popover_.popdown();
    while (auto* child = list_.get_first_child()) list_.remove(*child);
    // The old entries point at widgets that have just been removed. Sizing the vector before the
    // loop also keeps the references handed to row valid while the rows are made.
    rows_.assign(items.size(), Row{});
    bool anyEnded = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        list_.append(*row(items[i], rows_[i]));
        ++rowsBuilt_;
        anyEnded = anyEnded || !items[i]->isActive();
    }
    // Being part of the list, the sentence survives later rebuilds until another answer replaces
    // it or takes it away.
    if (openProblem_) {
        auto* problem = Gtk::make_managed<Gtk::Label>(*openProblem_);
        problem->set_xalign(0);
        problem->set_wrap(true);
        problem->add_css_class("vesk-error-line");
        list_.append(*problem);
    }
    if (anyEnded) {
        auto* clear = vesk_controls::button({"Clear finished"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        clear->set_halign(Gtk::Align::START);
        clear->signal_clicked().connect([this] { downloads_->clearInactive(); });
        list_.append(*clear);
    }
}

// The answer holds a problem to show, or nothing, which removes the sentence of an earlier
// attempt.
void DownloadsButton::open(const DownloadItemPointer& item) {
    // Only the last Open's answer counts: an earlier one answered late must not clear its sentence.
    auto asked = opens_.next();
    downloads_->open(*item, life_.guard([this, asked](std::optional<std::string> problem) {
        if (!opens_.isCurrent(asked)) return;
        openProblem_ = std::move(problem);
        // The items have not changed, so restructure would otherwise find the rows the same and
        // return before it reaches the sentence.
        rows_.clear();  // rebuilt with the sentence, or without it
        restructure();
    }));
}

// Refreshes the row of one item in place and does nothing if the item has no row. Ended rows have
// neither bar nor byte label, hence the null checks.
void DownloadsButton::update(const DownloadItem& item) {
    for (const Row& shown : rows_) {
        if (shown.item.get() != &item) continue;
        if (shown.name->get_text().raw() != item.filename.get()) shown.name->set_text(item.filename.get());
        if (shown.bar) {
            // With no known fraction the bar moves one pulse per update, so it stirs as data
            // arrives.
            if (auto fraction = item.fractionCompleted()) shown.bar->set_fraction(*fraction); else shown.bar->pulse();
        }
        if (shown.bytes) shown.bytes->set_text(downloads_list::bytesText(item.receivedBytes.get(), item.expectedBytes.get()));
        return;
    }
}

// Builds one row and records in made what later calls need: the item and its activity for the
// comparison in restructure, and the labels and bar for update.
Gtk::Widget* DownloadsButton::row(const DownloadItemPointer& item, Row& made) {
    made.item = item;
    made.active = item->isActive();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    text->set_hexpand(true);
    auto* name = Gtk::make_managed<Gtk::Label>(item->filename.get());
    name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    name->set_xalign(0);
    name->add_css_class("vesk-download-name");
    text->append(*name);
    made.name = name;
    if (made.active) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        if (auto fraction = item->fractionCompleted()) bar->set_fraction(*fraction); else bar->pulse();
        text->append(*bar);
        auto* bytes = Gtk::make_managed<Gtk::Label>(downloads_list::bytesText(item->receivedBytes.get(), item->expectedBytes.get()));
        bytes->set_xalign(0);
        bytes->add_css_class("vesk-download-bytes");
        text->append(*bytes);
        made.bar = bar;
        // Set for active rows alone; in an ended row bar and bytes keep their initial values.
        made.bytes = bytes;
    } else {
        bool failed = std::holds_alternative<DownloadItem::Failed>(item->state.get());
        auto* outcome = Gtk::make_managed<Gtk::Label>(downloads_list::outcomeText(*item));
        outcome->set_xalign(0);
        clampLines(*outcome, 2);
        outcome->set_hexpand(true);
        outcome->add_css_class(failed ? "vesk-error-line" : "vesk-download-bytes");
        if (failed) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
            auto* mark = Gtk::make_managed<Gtk::Image>();
            mark->set_from_icon_name(symbols::iconName("exclamationmark.circle"));
            mark->set_pixel_size(12);
            mark->set_valign(Gtk::Align::START);
            mark->add_css_class("vesk-error-line");
            // A decoration; the outcome text beside it already tells of the failure.
            accessibility::hide(*mark);
            line->append(*mark);
            line->append(*outcome);
            text->append(*line);
        } else {
            text->append(*outcome);
        }
    }
    row->append(*text);
    // Stays null for failed and cancelled downloads, which get no buttons. An active one gets
    // Cancel, a finished one gets Open and Show in Files.
    Gtk::Button* action = nullptr;
    if (made.active) {
        action = vesk_controls::iconButton("xmark.circle", "Cancel download", std::nullopt, 28, 13);
        // The handler holds the shared pointer, so the item outlives the button that acts on it,
        // even after leaving the model.
        action->signal_clicked().connect([item] { item->cancel(); });
    } else if (std::holds_alternative<DownloadItem::Finished>(item->state.get())) {
        auto* opens = vesk_controls::iconButton("arrow.up.forward.app", "Open", std::nullopt, 28, 13);
        opens->set_valign(Gtk::Align::CENTER);
        opens->signal_clicked().connect([this, item] { open(item); });
        row->append(*opens);
        action = vesk_controls::iconButton("magnifyingglass", "Show in Files", std::nullopt, 28, 13);
        action->signal_clicked().connect([this, item] { downloads_->reveal(*item); });
    }
    if (action) {
        action->set_valign(Gtk::Align::CENTER);
        row->append(*action);
    }
    return Gtk::make_managed<Fenced>(*row);
}

}  // namespace vesk

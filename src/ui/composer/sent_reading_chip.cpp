#include "ui/composer/sent_reading_chip.h"

#include <gtkmm/box.h>

#include "core/composer/composer_note_rules.h"
#include "ui/composer/composer_styles.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/route_views.h"

namespace vesk {

using namespace composer_views;

SentReadingChip::SentReadingChip(SentReading reading) : reading_(std::move(reading)) {
    composer_styles::install();
    plain(*this);
    add_css_class("vesk-sent-reading");
    set_valign(Gtk::Align::CENTER);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    row->append(*symbol("book", 10.5));
    auto* text = label(composer_note::sentReadingLabel(static_cast<std::size_t>(std::max<std::int64_t>(reading_.count, 0))));
    text->set_ellipsize(Pango::EllipsizeMode::END);
    text->set_single_line_mode(true);
    row->append(*text);
    set_child(*row);
    set_tooltip_text("Show what was sent");
    signal_clicked().connect([this] { show(); });
}

SentReadingChip::~SentReadingChip() {
    if (sheet_) sheet_->hide();
}

ReadingBlockSheet* SentReadingChip::sheet() const { return showing_ ? sheet_.get() : nullptr; }

void SentReadingChip::show() {
    if (showing_) return;
    showing_ = true;
    sheet_ = std::make_unique<ReadingBlockSheet>("Pages you read", reading_.block, [this] { showing_ = false; });
    sheet_->presentOver(*this);
}

}  // namespace vesk

#include "ui/contentblocking/blocked_chip_section.h"

#include "core/base/main_loop.h"
#include "ui/settings/form_rows.h"

namespace vesk {

BlockedChipSection::BlockedChipSection(int blocked, bool allowed, std::function<void(bool allow)> change,
                                       std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8) {
    set_name("blocked-content");
    set_margin_start(14);
    set_margin_end(14);
    set_margin_top(10);
    set_margin_bottom(10);
    std::string words = allowed        ? "Ads and trackers are allowed on this site."
                        : blocked == 1 ? "1 request was blocked on this page."
                                       : std::to_string(blocked) + " requests were blocked on this page.";
    auto* sentence = Gtk::make_managed<Gtk::Label>(words);
    sentence->set_halign(Gtk::Align::START);
    sentence->set_wrap(true);
    sentence->add_css_class("vesk-ink");
    append(*sentence);
    if (!change) {
        auto* note = Gtk::make_managed<Gtk::Label>("To allow this site, open it in a normal window.");
        note->set_halign(Gtk::Align::START);
        note->set_wrap(true);
        note->add_css_class("vesk-ink3");
        append(*note);
        return;
    }
    button_ = form_rows::button(allowed ? "Block on this site" : "Allow on this site");
    button_->set_halign(Gtk::Align::START);
    button_->signal_clicked().connect([allowed, change = std::move(change), close = std::move(close)] {
        if (close) close();
        // The page reloads, and the chip rebuilds this section: after the click.
        main_loop::post([change, allowed] { change(!allowed); });
    });
    append(*button_);
}

}  // namespace vesk

/*
 * Lays out a centred column in a scrolling page and fits it to the page's size at each allocation.
 * The constructor builds the column once; size_allocate_vfunc then sets its width and height, and
 * after the layout works out how far the field's list may reach down. That last value is delivered
 * by a posted task, which the page's life guards. The field may be absent, so code that uses it
 * checks for null.
 */
#include "ui/startpage/private_start_page.h"

#include "core/base/main_loop.h"
#include "core/startpagescreen/start_texts.h"
#include "ui/design/accessibility.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_search_field.h"
#include "ui/startpage/start_styles.h"

namespace vesk {

PrivateStartPage::PrivateStartPage(std::shared_ptr<BrowserModel> browser, HistoryModel& history, Lifetime::Watch alive,
                                   ToastCenter* toasts)
    : browser_(std::move(browser)) {
    start_styles::install();
    add_css_class("vesk-start");
    // The external policy shows no horizontal bar and does not make the page as wide as its
    // content. The column's requested width therefore cannot stop the window from getting
    // narrower.
    set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    hero_.set_halign(Gtk::Align::CENTER);
    hero_.set_valign(Gtk::Align::START);
    auto* top = Gtk::make_managed<Gtk::Box>();
    top->set_size_request(-1, 28);
    // This box and its twin at the bottom share the spare height, which centres the content
    // between them; neither gets less than 28.
    top->set_vexpand(true);
    hero_.append(*top);
    auto* heading = start_rows::plain("A private window.", {"vesk-start-greeting"});
    heading->set_xalign(0.5);
    heading->set_justify(Gtk::Justification::CENTER);
    heading->set_wrap(true);
    accessibility::heading(*heading, 1);
    hero_.append(*heading);
    // The field is made just when the window already has an active tab; otherwise field_ stays
    // null for the life of the page.
    if (browser_->active()) {
        field_ = Gtk::make_managed<StartSearchField>(
            browser_, StartSearchField::Services{.history = &history, .alive = std::move(alive), .toasts = toasts});
        field_->set_size_request(-1, static_cast<int>(StartSearchField::kHeight));
        field_->set_margin_top(28);
        hero_.append(*field_);
    }
    auto* note = start_rows::plain(
        "Pages here stay out of History. Closing this window removes its tabs, cookies and site data.", {"s13", "ink2"},
        3);
    note->set_xalign(0.5);
    note->set_justify(Gtk::Justification::CENTER);
    note->set_halign(Gtk::Align::CENTER);
    note->set_size_request(-1, -1);
    note->set_max_width_chars(60);
    note->set_margin_top(20);
    hero_.append(*note);
    auto* bottom = Gtk::make_managed<Gtk::Box>();
    bottom->set_size_request(-1, 28);
    bottom->set_vexpand(true);
    hero_.append(*bottom);
    hero_.append(bottomGap_);
    set_child(hero_);
}

// A room update still waiting in the main loop sees that the life is over and leaves the field
// alone.
PrivateStartPage::~PrivateStartPage() { life_.end(); }

void PrivateStartPage::size_allocate_vfunc(int width, int height, int baseline) {
    const int content = static_cast<int>(StartTexts::heroWidth(width));
    const int hero = static_cast<int>(StartTexts::heroHeight(height));
    // The requests are set before the base class allocates, as that call lays out the column.
    hero_.set_size_request(content, hero);
    // Extra space under the lower spacer lifts the content a little above the middle: a hero
    // height of 700 gives a gap of 56.
    bottomGap_.set_size_request(-1, static_cast<int>(0.08 * hero));
    if (field_) field_->set_size_request(content, static_cast<int>(StartSearchField::kHeight));
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    // The list may hang down to 16 above the page's bottom edge; told after the allocation.
    if (!field_) return;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(field_->Gtk::Widget::gobj(), Gtk::Widget::gobj(), &bounds)) return;
    // In a page 800 high with the field's lower edge at 420, the list gets 800 - 420 - 16 = 364.
    // The value can go below zero when the field lies near or past the bottom edge.
    const double room = height - (bounds.origin.y + bounds.size.height) - 16;
    main_loop::post([this, room, alive = life_.watch()] {
        if (!alive.isOver() && field_) field_->setListRoom(room);
    });
}

}  // namespace vesk

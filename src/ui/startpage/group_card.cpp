/*
 * Lays out a card's fixed pieces once and then fills them in place. The constructor builds the
 * header, note, summary and body without any of the card's text, so a card shows its content only
 * after update has run. Update stops early if card and look equal those last shown; otherwise it
 * sets the texts, lets showNote swap the note, and has fillBody arrange the body, where fillRows
 * matches existing rows to the entries. The remembered footer shape decides whether the footer
 * survives a refill.
 */
#include "ui/startpage/group_card.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "core/startpagescreen/start_texts.h"
#include "core/wording/calendar.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/startpage/group_card_footer.h"
#include "ui/startpage/salon_layout_manager.h"
#include "ui/startpage/start_card_actions.h"
#include "ui/startpage/start_card_rows.h"

namespace vesk {

using start_rows::plain;

GroupCard::GroupCard(const StartGroupCard& card, Uses uses)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4), uses_(std::move(uses)) {
    add_css_class("vesk-start-card");
    // A starting role only: update sets it again from the card's own size.
    SalonLayoutManager::setRole(*this, SalonRole::card(StartCardSize::medium));
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    name_ = Gtk::make_managed<SwapLabel>([](Gtk::Label& name) {
        name.set_xalign(0);
        clampLines(name, 2);
    });
    name_->set_hexpand(true);
    header->append(*name_);
    count_ =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{11.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 18});
    count_->set_valign(Gtk::Align::START);
    count_->set_margin_top(2);
    header->append(*count_);
    append(*header);
    note_.set_margin_top(6);
    note_.set_margin_bottom(10);
    note_.set_visible(false);
    append(note_);
    // The sweep reaches 2 beyond the text on every side, so the row gives up those 2.
    auto* glyph = onFirstLine(*Gtk::make_managed<ActivityGlyph>(13, false, std::string("Written by Vesk")), {"s125"});
    glyph->set_margin_top(2);
    summaryRow_.append(*glyph);
    summary_ = Gtk::make_managed<SwapLabel>([](Gtk::Label& text) {
        text.set_xalign(0);
        text.set_wrap(true);
        text.set_ellipsize(Pango::EllipsizeMode::END);
        text.add_css_class("s125");
        text.add_css_class("ink2");
    });
    summary_->set_margin(2);
    // The text fills the bounds the sweep shares: an overlay would give it the height of its
    // narrowest width and set its lines that much lower.
    auto* behind = Gtk::make_managed<Fenced>();
    behind->set_hexpand(true);
    sweep_.add_css_class("vesk-start-sweep");
    sweep_.set_overflow(Gtk::Overflow::HIDDEN);
    sweep_.set_opacity(0.7);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_hexpand(true);
    sweep->set_vexpand(true);
    sweep_.append(*sweep);
    sweep_.set_visible(false);
    accessibility::hide(sweep_);
    behind->add(sweep_);
    behind->add(*summary_);
    summaryRow_.append(*behind);
    summaryRow_.set_margin_top(4);
    summaryRow_.set_margin_bottom(6);
    append(summaryRow_);
    body_.set_vexpand(true);
    rows_ = Gtk::make_managed<StartRowsColumn>();
    body_.append(*rows_);
    append(body_);
    uses_.actions.attachMenu(*this, card);
}

// The order of the tests matters: with one tab and grouping unavailable the sign-in note wins over
// the invitation. When grouping is available, 2 tabs still give the invitation and 3 give no note.
// Any other kind of card, or a running grouping, gives none.
std::optional<GroupCard::Note> GroupCard::noteFor(const StartGroupCard& card, IntelligenceAvailability availability,
                                                  int tabCount, bool organizing) {
    if (card.kind != StartGroupCard::Kind::allTabs || organizing) return std::nullopt;
    if (availability == IntelligenceAvailability::unavailable) return Note{kSignInNote, true};
    if (tabCount <= 2) return Note{kInvitationNote, false};
    return std::nullopt;
}

void GroupCard::update(const StartGroupCard& card, const Look& look, bool animated) {
    const auto inputs = std::tuple(card, look);
    // The cast gives null while shown_ is empty, so the first call always goes through.
    if (const auto* shown = std::any_cast<decltype(inputs)>(&shown_); shown && *shown == inputs) return;
    const bool large = card.isLarge();
    SalonLayoutManager::setRole(*this, SalonRole::card(large ? StartCardSize::large : StartCardSize::medium));
    // This replaces the whole set of classes, so the other size's class does not linger when a
    // card grows or shrinks.
    name_->set_css_classes({large ? "vesk-displayM" : "vesk-displayS"});
    name_->setText(card.name, animated);
    const std::string count = StartTexts::tabs(static_cast<int>(card.entries.size()));
    count_->set(count, 200, animated && !DesignSystem::shared().reduceMotion());
    accessibility::label(*this, card.name + ", " + count);
    showNote(look.note);
    summaryRow_.set_visible(!look.note && !card.summary.empty());
    summary_->setLines(large ? 2 : 3);
    summary_->setText(StartTexts::keepLastWordsTogether(card.summary), animated);
    // The sweep lies inside the summary row, so it can be seen only while that row is visible too.
    sweep_.set_visible(look.organizing);
    fillBody(card, look.expanded);
    shown_ = inputs;
}

// The note's text and, when it leads to the agents' settings, the button there.
void GroupCard::showNote(const std::optional<Note>& note) {
    // The same note stays as it is, so that a press on its button is not lost.
    auto* shown = dynamic_cast<Gtk::Label*>(note_.get_first_child());
    // The widgets themselves record what is shown: a sibling after the label means the settings
    // button is there. Both text and button must match, or the note is rebuilt.
    if (note && note_.get_visible() && shown && shown->get_text().raw() == note->text &&
        (shown->get_next_sibling() != nullptr) == note->opensSettings)
        return;
    while (auto* child = note_.get_first_child()) note_.remove(*child);
    note_.set_visible(note.has_value());
    if (!note) return;
    auto* text = plain(note->text, {"s125", "ink2"}, 4);
    text->set_ellipsize(Pango::EllipsizeMode::NONE);
    note_.append(*text);
    if (note->opensSettings) note_.append(*start_rows::setUpAgents(uses_.preferences));
}

// In the order shown. The cast passes over the "N more" button, which shares the column. A later
// update may remove rows, so the pointers should not be kept across one.
std::vector<StartTabRowView*> GroupCard::rows() const {
    std::vector<StartTabRowView*> out;
    for (auto* child = rows_->get_first_child(); child; child = child->get_next_sibling())
        if (auto* row = dynamic_cast<StartTabRowView*>(child)) out.push_back(row);
    return out;
}

// The rows, then what follows them, made anew but for the footer while it offers the same actions.
void GroupCard::fillBody(const StartGroupCard& card, bool expanded) {
    // The footer is kept only while all four values match. The number of tabs is one of them, so
    // going from 5 to 6 tabs rebuilds it even if the same actions are on offer.
    const auto shape =
        std::tuple(card.offersCompare(), card.offersTabGroup(), card.untouchedSince.has_value(), card.entries.size());
    const auto* built = std::any_cast<decltype(shape)>(&footerShape_);
    // Cleared before the loop below, so that an outdated footer no longer counts as the one to
    // keep and is removed with the rest.
    if (!built || *built != shape) footer_ = nullptr;
    for (auto* after = rows_->get_next_sibling(); after;) {
        // Fetched before the removal, which unlinks `after` from its siblings and may destroy it.
        auto* next = after->get_next_sibling();
        if (after != footer_) body_.remove(*after);
        after = next;
    }
    fillRows(card, expanded);
    Gtk::Widget* placed = rows_;
    auto place = [&](Gtk::Widget& piece) {
        // Each piece goes right after the one before it, starting from the rows. A kept footer
        // therefore needs no move: rows, footer becomes rows, spacer, footer and then rows,
        // spacer, hairline, footer.
        body_.insert_child_after(piece, *placed);
        placed = &piece;
    };
    if (card.isLarge()) {
        if (auto caption = StartCards::caption(card.firstOpened, card.lastActive, uses_.now(), Calendar::current())) {
            auto* line = plain(*caption, {"s115", "ink3"});
            line->set_margin_top(10);
            line->set_margin_bottom(8);
            place(*line);
        }
    }
    place(*start_rows::spacer());
    if (card.taskLink) {
        auto* strip = Gtk::make_managed<StartTaskLinkStrip>(
            *card.taskLink, [this, id = card.taskLink->threadID] { uses_.host.openThread(id); });
        strip->set_margin_bottom(8);
        place(*strip);
    }
    place(*start_rows::hairline());
    if (!footer_) {
        footer_ = groupCardFooter(uses_.actions.footer(card));
        footerShape_ = shape;
        place(*footer_);
    }
}

// A row per tab, kept by tab, up to the card's limit unless expanded, then "N more".
void GroupCard::fillRows(const StartGroupCard& card, bool expanded) {
    using RowKey = std::tuple<std::string, int, bool>;
    // The key holds what a row is constructed with besides the tab and browser, so a tab whose
    // depth changes gets a new row. Children that are not rows, such as the "N more" button, are
    // dropped here and made again with the current number.
    std::map<RowKey, StartTabRowView*> before;
    for (auto* child = rows_->get_first_child(); child;) {
        auto* next = child->get_next_sibling();
        if (auto* row = dynamic_cast<StartTabRowView*>(child))
            before[{row->tab()->id(), row->depth(), row->afterKid()}] = row;
        else rows_->remove(*child);
        child = next;
    }
    // With a limit of 5 and 8 entries, 5 are shown and the button at the end says "3 more".
    // Expanded, all 8 are shown and there is no button.
    const int shown = expanded ? static_cast<int>(card.entries.size())
                               : std::min(card.rowLimit(), static_cast<int>(card.entries.size()));
    Gtk::Widget* previous = nullptr;
    for (int i = 0; i < shown; ++i) {
        const auto& entry = card.entries[static_cast<std::size_t>(i)];
        auto tab = uses_.browser->tab(entry.id);
        // An entry whose tab the browser does not find gets no row, and the next row follows the
        // last one placed.
        if (!tab) continue;
        // Taken from the entry before, whether or not it got a row: depths 0, 1, 0 give false,
        // false, true.
        const bool afterKid = i > 0 && card.entries[static_cast<std::size_t>(i - 1)].depth > 0;
        Gtk::Widget* row = nullptr;
        // The tab itself must match as well as its id, or the row would go on showing another tab
        // object. A reused row leaves the map, so what remains there at the end is no longer
        // wanted.
        if (auto found = before.find({entry.id, entry.depth, afterKid});
            found != before.end() && found->second->tab() == tab) {
            row = found->second;
            before.erase(found);
            previous ? rows_->reorder_child_after(*row, *previous) : rows_->reorder_child_at_start(*row);
        } else {
            row = Gtk::make_managed<StartTabRowView>(tab, entry.depth, afterKid, uses_.browser);
            previous ? rows_->insert_child_after(*row, *previous) : rows_->insert_child_at_start(*row);
        }
        previous = row;
    }
    // Placed rows were each put at the start or after the previous one, so the leftovers sit
    // behind them and can go without disturbing the order.
    for (auto& [key, gone] : before) rows_->remove(*gone);
    if (const int hidden = static_cast<int>(card.entries.size()) - shown; hidden > 0) {
        auto* more = start_rows::action(std::to_string(hidden) + " more",
                                        [this, id = card.id()] { uses_.host.showAllRows(id); });
        more->set_margin_start(25);
        accessibility::label(*more, "Show " + std::to_string(hidden) + " more tabs");
        rows_->append(*more);
    }
    rows_->queue_draw();
}

}  // namespace vesk

/*
 * Builds the cards of the start page's salon from model data and wires their buttons to the
 * browser and the shared card actions. Most cards are made whole in one call from the same parts:
 * a card box tagged with its layout role, a name with its caption, a row of favicon plates and a
 * footer. The recently closed card works differently: closed makes an empty frame and updateClosed
 * fills it and keeps it current, reusing rows by id. Many click handlers capture this object, so
 * it must outlive the cards it makes.
 */
#include "ui/startpage/salon_cards.h"

#include <algorithm>

#include <giomm/menu.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "core/startpagescreen/start_texts.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/startpage/group_card.h"
#include "ui/startpage/salon_layout_manager.h"
#include "ui/startpage/start_card_actions.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/wall/tab_title.h"

namespace vesk {
namespace {

using start_rows::action;
using start_rows::plain;

// A tab card's favicon plates, then the group's summary filling the rest of the row.
Gtk::Box* platesRow(const std::vector<Gtk::Widget*>& plates, Gtk::Widget* summary) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_margin_top(9);
    row->set_margin_bottom(6);
    for (Gtk::Widget* plate : plates) row->append(*plate);
    // A null summary leaves the plates alone in the row. The margin adds to the row's spacing, so
    // the text starts 12 after the last plate.
    if (summary) {
        summary->set_margin_start(6);
        summary->set_hexpand(true);
        row->append(*summary);
    }
    return row;
}

// A small button of a card's footer, which leaves the focus where it was when clicked.
Gtk::Button* footerButton(const VeskButtonLabel& label, VeskButtonStyle::Kind kind, std::function<void()> act) {
    auto* button = vesk_controls::button(label, {kind, VeskButtonStyle::Size::small});
    button->set_focus_on_click(false);
    button->signal_clicked().connect(std::move(act));
    return button;
}

// An empty title adds no heading, for cards that bring their own first line. The role decides the
// style classes and is also stored on the box for the layout manager to read.
Gtk::Box* card(const std::string& title, SalonRole role) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    box->add_css_class("vesk-start-card");
    if (role.kind == SalonRole::Kind::lit) box->add_css_class("lit");
    if (!title.empty()) {
        auto* heading = plain(title, {role.kind == SalonRole::Kind::lit ? "eyebrow" : "title"});
        accessibility::heading(*heading, 3);
        box->append(*heading);
    }
    SalonLayoutManager::setRole(*box, role);
    return box;
}

// The name beside its caption, or over it when the two do not fit side by side.
Gtk::Widget* nameAndCaption(const std::string& name, const std::string& caption) {
    auto* layout = Gtk::make_managed<Gtk::FlowBox>();
    layout->set_selection_mode(Gtk::SelectionMode::NONE);
    // Two children per line at most and one at least: the caption sits beside the name while both
    // fit and drops below it when they do not.
    layout->set_max_children_per_line(2);
    layout->set_min_children_per_line(1);
    layout->set_column_spacing(8);
    layout->set_row_spacing(2);
    layout->set_homogeneous(false);
    layout->set_can_focus(false);
    auto* title = plain(name, {"vesk-displayS"});
    // An ellipsized label would shrink to fit beside its neighbour; without that it asks for its
    // full width, which makes the line wrap.
    title->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*title);
    auto* small = plain(caption, {"s115", "ink3", "numeric"});
    small->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*small);
    // The flow box wraps each label in a child that can take focus; this keeps plain text out of
    // the keyboard's path.
    for (auto* child = layout->get_first_child(); child; child = child->get_next_sibling()) child->set_can_focus(false);
    return layout;
}

}  // namespace

Gtk::Widget* SalonCards::note(bool unavailable) const {
    auto* note = card("", SalonRole::wide());
    note->set_spacing(10);
    auto* text = plain(unavailable ? GroupCard::kSignInNote : GroupCard::kInvitationNote, {"s13", "ink2"}, 3);
    text->set_ellipsize(Pango::EllipsizeMode::NONE);
    note->append(*text);
    // The set-up control goes with the sign-in wording alone; the invitation stands as text.
    if (unavailable) note->append(*start_rows::setUpAgents(uses_.preferences));
    return note;
}

// The count covers the whole group, while the plates cover at most its first five entries. A tab
// that is gone is skipped without a replacement: of eight entries with one of the first five
// missing, four plates appear and the button still says "Close all 8".
Gtk::Widget* SalonCards::fold(const StartGroupCard& group) const {
    const int count = static_cast<int>(group.entries.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->append(*nameAndCaption(group.name, StartTexts::untouched(count, group.untouchedSince, uses_.now())));
    std::vector<Gtk::Widget*> plates;
    for (std::size_t i = 0; i < group.entries.size() && i < 5; ++i) {
        auto tab = uses_.browser->tab(group.entries[i].id);
        if (!tab) continue;
        // The click handler holds the tab weakly, so it does not keep a closed tab alive, and a
        // click after that does nothing.
        std::weak_ptr<BrowserTab> weak = tab;
        plates.push_back(Gtk::make_managed<FaviconPlate>(tab, [this, weak] {
            if (auto shown = weak.lock()) uses_.browser->select(shown);
        }));
    }
    TabTitle* summary = nullptr;
    if (!group.summary.empty()) {
        summary = Gtk::make_managed<TabTitle>();
        summary->setText(group.summary);
        summary->setLook({.color = VeskColor{VeskColor::Token::ink2}});
        // The label role and the full summary as its name let assistive tools read the whole text,
        // however much of it fits beside the plates.
        g_object_set(summary->Gtk::Widget::gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
        accessibility::label(*summary, group.summary);
        summary->add_css_class("s125");
        summary->set_valign(Gtk::Align::CENTER);
    }
    box->append(*platesRow(plates, summary));
    box->append(*start_rows::spacer());
    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    // The group is copied into the handlers, because the reference passed in need not last as long
    // as the card.
    auto* fold = footerButton({.title = "Fold away", .systemImage = "line.3.horizontal"},
                              VeskButtonStyle::Kind::secondary, [this, group] { uses_.actions.fold(group); });
    fold->set_tooltip_text("Fold these tabs away; they wait here until you restore them");
    footer->append(*fold);
    footer->append(*action(count == 1 ? "Close" : "Close all " + std::to_string(count),
                           [this, group] { uses_.actions.closeAll(group); }));
    box->append(*footer);
    uses_.actions.attachMenu(*box, group);
    return box;
}

// These tabs are saved and not open, so icons come from the cache by address and handlers keep ids
// instead of tab objects. A plate restores its one tab, while the Restore button passes just the
// group's id.
Gtk::Widget* SalonCards::folded(const FoldedTabGroup& group) const {
    const int count = static_cast<int>(group.tabs.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->set_tooltip_text(group.name);
    box->append(
        *nameAndCaption(group.name, StartTexts::foldedAway(count, group.foldedAt, uses_.now(), Calendar::current())));
    std::vector<Gtk::Widget*> plates;
    // At most six plates; the caption and the menu still count every tab in the group.
    for (std::size_t i = 0; i < group.tabs.size() && i < 6; ++i) {
        const SavedTab& saved = group.tabs[i];
        plates.push_back(Gtk::make_managed<FaviconPlate>(
            uses_.browser->cachedIcon(saved.url), saved.url, "Restore " + saved.title,
            [this, id = group.id, tab = saved.id] { uses_.browser->restoreFolded(id, tab); }));
    }
    box->append(*platesRow(plates, group.summary.empty() ? nullptr : plain(group.summary, {"s125", "ink2"})));
    box->append(*start_rows::spacer());
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    actions->append(*footerButton({.title = "Restore"}, VeskButtonStyle::Kind::secondary,
                                  [this, id = group.id] { uses_.browser->restoreFolded(id); }));
    auto* remove = footerButton({.title = "Remove"}, VeskButtonStyle::Kind::quiet,
                                [this, id = group.id] { uses_.browser->discardFolded(id); });
    remove->set_tooltip_text("Take these pages off the start page without opening them");
    actions->append(*remove);
    box->append(*actions);
    // The menu is made when asked for, from copies of the id and the count. In the action names
    // the part after the double colon is the target, so an id of a1 gives the action
    // startcard.restore the string a1.
    context_menu::attach(*box, [id = group.id, count] {
        auto menu = Gio::Menu::create();
        menu->append(StartTexts::restoreItem(count), "startcard.restore::" + id);
        menu->append("Remove from Start Page", "startcard.discard::" + id);
        return Glib::RefPtr<Gio::MenuModel>(menu);
    });
    return box;
}

Gtk::Widget* SalonCards::machines(const std::vector<MachineTabs>& machines) const {
    auto* box = card("", SalonRole::card(StartCardSize::small));
    auto* title = plain("Tabs from other machines", {"vesk-displayS"});
    accessibility::heading(*title, 3);
    title->set_margin_bottom(5);
    box->append(*title);
    // The first three machines get a section each, with up to six plates; further machines are not
    // shown. The caption counts all of a machine's tabs, so nine tabs read "9 tabs" above six
    // plates.
    for (std::size_t shown = 0; shown < machines.size() && shown < 3; ++shown) {
        const MachineTabs& machine = machines[shown];
        const int count = static_cast<int>(machine.tabs.size());
        box->append(*nameAndCaption(machine.name, std::to_string(count) + (count == 1 ? " tab" : " tabs")));
        std::vector<Gtk::Widget*> plates;
        for (std::size_t i = 0; i < machine.tabs.size() && i < 6; ++i) {
            const MachineTab& tab = machine.tabs[i];
            plates.push_back(Gtk::make_managed<FaviconPlate>(
                uses_.browser->cachedIcon(tab.url), tab.url, "Open " + tab.title,
                [this, url = tab.url] { uses_.browser->openBookmark(url, LinkDisposition::currentTab); }));
        }
        box->append(*platesRow(plates, nullptr));
    }
    box->append(*start_rows::spacer());
    return box;
}

// Makes the header and a spacer with no rows between them. updateClosed relies on this order: it
// takes the first child as the header and puts rows right after it.
Gtk::Box* SalonCards::closed() const {
    auto* box = card("", SalonRole::card(StartCardSize::small));
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->set_margin_bottom(5);
    auto* title = plain("Recently closed", {"vesk-displayS"});
    accessibility::heading(*title, 3);
    title->set_hexpand(true);
    header->append(*title);
    header->append(*vesk_controls::keyhint("Shift+Ctrl+T", 11.5));
    box->append(*header);
    box->append(*start_rows::spacer());
    return box;
}

// Brings the rows in line with the list while keeping the widgets that stay. If A, B, C are shown
// and the list becomes D, A, B, then D is made and placed under the header, A and B are moved
// behind it, and C is removed.
void SalonCards::updateClosed(Gtk::Box& box, const std::vector<ClosedTabSummary>& closedTabs) const {
    auto* header = box.get_first_child();
    std::map<std::string, ClosedRowView*> before;
    // The cast passes over the spacer, so just the closed-tab rows are gathered by id.
    for (auto* child = header->get_next_sibling(); child; child = child->get_next_sibling())
        if (auto* row = dynamic_cast<ClosedRowView*>(child)) before[row->id()] = row;
    // Read once, so that all rows measure their age from the same moment.
    const Date now = uses_.now();
    const auto calendar = Calendar::current();
    Gtk::Widget* previous = header;
    int shown = 0;
    for (const auto& closed : closedTabs) {
        // Stops at the fourth entry, after three rows.
        if (shown++ == 3) break;
        ClosedRowView* row = nullptr;
        if (auto found = before.find(closed.id); found != before.end()) {
            row = found->second;
            // A row that is kept leaves the map, so what remains after the loop is exactly what
            // has to go.
            before.erase(found);
            box.reorder_child_after(*row, *previous);
        } else {
            row = Gtk::make_managed<ClosedRowView>(closed, uses_.browser->cachedIcon(closed.url),
                                                   [this, id = closed.id] { uses_.browser->reopenClosedTab(id); });
            box.insert_child_after(*row, *previous);
        }
        // Set on reused rows as well as new ones, since the age grows even when the list stays the
        // same.
        row->setAge(VeskTime::age(closed.closedAt, now, calendar));
        // The next row goes after this one, which gives the rows the list's order and keeps the
        // spacer behind them.
        previous = row;
    }
    // Runs after the loop, when no kept row is left in the map; with an empty list it clears all
    // the rows.
    for (auto& [id, gone] : before) box.remove(*gone);
}

}  // namespace vesk

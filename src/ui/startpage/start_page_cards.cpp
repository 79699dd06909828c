/*
 * Builds the cards of the start page's salon, and updates group cards and the recently closed list
 * in place rather than replacing them. A group card takes two steps: groupCard lays out empty
 * parts and remembers them in a KeptCard, then updateGroupCard fills them from a StartGroupCard
 * and hands rows and footer to fillGroupBody. cards_ carries each KeptCard from one rebuild to the
 * next, and expanded_ holds the ids of cards showing all their rows. closedCard and
 * updateClosedCard divide their work the same way; the other cards are built in one go from the
 * values at hand.
 */
#include "ui/startpage/start_page.h"

#include <algorithm>

#include <giomm/menu.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "core/grouping/tab_grouping_coordinator.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/seals/seal_book.h"
#include "core/startpagescreen/start_texts.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/startpage/group_card_footer.h"
#include "ui/startpage/salon_layout_manager.h"
#include "ui/startpage/start_card_actions.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/today_card.h"
#include "ui/wall/tab_title.h"

// The salon's cards: a card per group of tabs, folded and recently closed pages, the note while
// there are no groups, Today in your projects, and what their buttons and menus do.

namespace vesk {
namespace {

constexpr const char* kSignInNote = "Sign in to Claude Code or Codex to group tabs by what you\u2019re doing.";
constexpr const char* kInvitationNote = "Open a few pages and Vesk groups them by what you\u2019re doing.";

using start_rows::plain;

// A text-only button. The callback is moved into the signal connection, so whatever it captures
// lives as long as the button does.
Gtk::Button* action(const std::string& title, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*plain(title, {"s125"}));
    button->add_css_class("vesk-start-action");
    button->signal_clicked().connect(std::move(act));
    accessibility::nameFromContent(*button);
    return button;
}

// A tab card's favicon plates, then the group's summary filling the rest of the row.
Gtk::Box* platesRow(const std::vector<Gtk::Widget*>& plates, Gtk::Widget* summary) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_margin_top(9);
    row->set_margin_bottom(6);
    for (Gtk::Widget* plate : plates) row->append(*plate);
    // A null summary is allowed and leaves the plates alone in the row, as on the card of other
    // machines.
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

// The frame shared by the cards built here. An empty title adds no heading, for callers that lay
// out their own header; the role is handed to the layout manager, which places the card by it.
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
    // At most two children per line and at least one: the flow box sets name and caption side by
    // side while both fit and otherwise wraps the caption onto a second line.
    auto* layout = Gtk::make_managed<Gtk::FlowBox>();
    layout->set_selection_mode(Gtk::SelectionMode::NONE);
    layout->set_max_children_per_line(2);
    layout->set_min_children_per_line(1);
    layout->set_column_spacing(8);
    layout->set_row_spacing(2);
    layout->set_homogeneous(false);
    layout->set_can_focus(false);
    auto* title = plain(name, {"vesk-displayS"});
    title->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*title);
    auto* small = plain(caption, {"s115", "ink3", "numeric"});
    small->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*small);
    // A flow box wraps each appended widget in a child of its own that can take the focus. Without
    // this loop the Tab key would stop at the name and at the caption, though neither does
    // anything.
    for (auto* child = layout->get_first_child(); child; child = child->get_next_sibling()) child->set_can_focus(false);
    return layout;
}

// Pushes what follows to the card's bottom.
Gtk::Widget* cardSpacer() {
    // Takes up all spare height, and keeps a gap of 4 when there is none to spare.
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_vexpand(true);
    spacer->set_size_request(-1, 4);
    return spacer;
}

}  // namespace

// In place of the cards while there are none: how grouping starts.
Gtk::Widget* StartPage::noteCard(bool unavailable) {
    auto* note = card("", SalonRole::wide());
    note->set_spacing(10);
    auto* text = plain(unavailable ? kSignInNote : kInvitationNote, {"s13", "ink2"}, 3);
    text->set_ellipsize(Pango::EllipsizeMode::NONE);
    note->append(*text);
    if (unavailable) note->append(*setUpAgents());
    return note;
}

// Reuses the card kept under the group's id, or makes one. A reused entry is taken out of
// `before`, so what is left there afterwards are cards this rebuild did not claim. An entry
// without a name label was not built by groupCard and has no parts to update, so it counts as
// missing.
Gtk::Widget* StartPage::keepGroupCard(std::map<std::string, KeptCard>& before, const StartGroupCard& group) {
    auto found = before.find(group.id());
    if (found == before.end() || !found->second.name) {
        KeptCard made = groupCard(group);
        // A new card gets its first texts without animation, as there is nothing to cross-fade
        // from.
        updateGroupCard(made, group, false);
        cards_[group.id()] = made;
        return made.widget;
    }
    KeptCard kept = std::move(found->second);
    before.erase(found);
    // The update runs before the entry goes back into cards_, because it changes the inputs and
    // footer stored in `kept` and the map receives a copy.
    updateGroupCard(kept, group, built_);
    cards_[group.id()] = kept;
    return kept.widget;
}

// Lays out the parts only: the name, count, summary and rows stay empty until updateGroupCard
// runs. The medium size is likewise a starting value that the update replaces.
StartPage::KeptCard StartPage::groupCard(const StartGroupCard& group) {
    auto* box = card("", SalonRole::card(StartCardSize::medium));
    KeptCard kept{.widget = box};
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    kept.name = Gtk::make_managed<SwapLabel>([](Gtk::Label& name) {
        name.set_xalign(0);
        clampLines(name, 2);
    });
    kept.name->set_hexpand(true);
    header->append(*kept.name);
    kept.count =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{11.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 18});
    kept.count->set_valign(Gtk::Align::START);
    kept.count->set_margin_top(2);
    header->append(*kept.count);
    box->append(*header);
    kept.note = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    kept.note->set_margin_top(6);
    kept.note->set_margin_bottom(10);
    // Hidden until showNote has something to say, so the empty box and its margins take no room.
    kept.note->set_visible(false);
    box->append(*kept.note);
    // The sweep reaches 2 beyond the text on every side, so the row gives up those 2.
    auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* glyph = onFirstLine(*Gtk::make_managed<ActivityGlyph>(13, false, std::string("Written by Vesk")), {"s125"});
    glyph->set_margin_top(2);
    summary->append(*glyph);
    kept.summary = Gtk::make_managed<SwapLabel>([](Gtk::Label& text) {
        text.set_xalign(0);
        text.set_wrap(true);
        text.set_ellipsize(Pango::EllipsizeMode::END);
        text.add_css_class("s125");
        text.add_css_class("ink2");
    });
    // This margin is the 2 by which the sweep reaches past the text on each side.
    kept.summary->set_margin(2);
    // The text fills the bounds the sweep shares: an overlay would give it the height of its
    // narrowest width and set its lines that much lower.
    auto* behind = Gtk::make_managed<Fenced>();
    behind->set_hexpand(true);
    kept.sweep = Gtk::make_managed<Gtk::Box>();
    kept.sweep->add_css_class("vesk-start-sweep");
    kept.sweep->set_overflow(Gtk::Overflow::HIDDEN);
    kept.sweep->set_opacity(0.7);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_hexpand(true);
    sweep->set_vexpand(true);
    kept.sweep->append(*sweep);
    kept.sweep->set_visible(false);
    // The sweep is decoration, so assistive technology is told to pass over it.
    accessibility::hide(*kept.sweep);
    behind->add(*kept.sweep);
    behind->add(*kept.summary);
    summary->append(*behind);
    summary->set_margin_top(4);
    summary->set_margin_bottom(6);
    box->append(*summary);
    kept.summaryRow = summary;
    kept.body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    kept.body->set_vexpand(true);
    // The rows column has to be the body's first child: fillGroupBody fetches it from there with
    // an unchecked cast and treats everything behind it as replaceable.
    kept.body->append(*Gtk::make_managed<StartRowsColumn>());
    box->append(*kept.body);
    cardActions_->attachMenu(*box, group);
    return kept;
}

// Whether the services are over is asked first, so the grouping's activity is not read once they
// are.
bool StartPage::organizing() const { return !shared_.alive.isOver() && !shared_.tabGroups.activity.get().isIdle(); }

// The card of all tabs says how grouping starts while no grouping runs.
std::optional<StartPage::CardNote> StartPage::noteFor(const StartGroupCard& group) const {
    if (group.kind != StartGroupCard::Kind::allTabs || organizing()) return std::nullopt;
    // Being signed out wins over having few tabs: with one tab open and no agent available, the
    // card asks for a sign-in and offers the settings button.
    if (model_->availability.get() == IntelligenceAvailability::unavailable) return CardNote{kSignInNote, true};
    // Two tabs still bring the invitation; from the third on the card has no note.
    if (model_->tabCount.get() <= 2) return CardNote{kInvitationNote, false};
    return std::nullopt;
}

// The note's text and, when it leads to the agents' settings, the button there.
void StartPage::showNote(Gtk::Box& box, const std::optional<CardNote>& note) {
    // The same note stays as it is, so that a press on its button is not lost.
    auto* shown = dynamic_cast<Gtk::Label*>(box.get_first_child());
    // The shown note is recognised by its structure: a label first, then a second child only when
    // there is a settings button. Anything else added to this box would make the comparison fail
    // or match wrongly.
    if (note && box.get_visible() && shown && shown->get_text().raw() == note->text &&
        (shown->get_next_sibling() != nullptr) == note->opensSettings)
        return;
    while (auto* child = box.get_first_child()) box.remove(*child);
    // Without a note the box is emptied and hidden, which also gives the summary row its place
    // back.
    box.set_visible(note.has_value());
    if (!note) return;
    auto* text = plain(note->text, {"s125", "ink2"}, 4);
    text->set_ellipsize(Pango::EllipsizeMode::NONE);
    box.append(*text);
    if (note->opensSettings) box.append(*setUpAgents());
}

Gtk::Widget* StartPage::setUpAgents() {
    auto* button = open_settings::paneButton(
        std::string(settings_pane::rawValue(SettingsPane::agents)), {.title = "Set up agents"},
        {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small}, shared_.preferences);
    // A click leaves the keyboard focus where it was, for instance in the start field.
    button->set_focus_on_click(false);
    button->set_halign(Gtk::Align::START);
    return button;
}

// Name and summary cross-fade and the count rolls when `animated`; the rows are kept by tab.
void StartPage::updateGroupCard(KeptCard& kept, const StartGroupCard& group, bool animated) {
    const auto note = noteFor(group);
    const bool organizing = this->organizing();
    // Everything the card's look is decided by, apart from the clock. Whether the card is expanded
    // has to be in here, or "more" would add the id to expanded_ and the rebuild would then return
    // early with the rows unchanged.
    const auto inputs = std::tuple(group, expanded_.contains(group.id()), note, organizing);
    if (const auto* shown = std::any_cast<decltype(inputs)>(&kept.inputs); shown && *shown == inputs) return;
    const bool large = group.isLarge();
    SalonLayoutManager::setRole(*kept.widget, SalonRole::card(large ? StartCardSize::large : StartCardSize::medium));
    kept.name->set_css_classes({large ? "vesk-displayM" : "vesk-displayS"});
    kept.name->setText(group.name, animated);
    const std::string count = StartTexts::tabs(static_cast<int>(group.entries.size()));
    // The count rolls only if the caller asks for animation and the user has not asked for reduced
    // motion; otherwise the new number is simply set.
    kept.count->set(count, 200, animated && !DesignSystem::shared().reduceMotion());
    accessibility::label(*kept.widget, group.name + ", " + count);
    showNote(*kept.note, note);
    // The note takes the summary's place, so the two are not shown together; a group with no
    // summary drops the row, glyph included.
    kept.summaryRow->set_visible(!note && !group.summary.empty());
    kept.summary->setLines(large ? 2 : 3);
    kept.summary->setText(StartTexts::keepLastWordsTogether(group.summary), animated);
    kept.sweep->set_visible(organizing);
    fillGroupBody(kept, group);
    // Stored last, once every part shows these inputs, so that the next call can compare against
    // what is on screen.
    kept.inputs = inputs;
}

// The rows, kept by tab, then what follows them, made anew but for the footer: it is kept while it
// offers the same actions, so that a press on it (held a moment) is not lost when the card changes.
void StartPage::fillGroupBody(KeptCard& kept, const StartGroupCard& group) {
    Gtk::Box& body = *kept.body;
    auto* rows = static_cast<StartRowsColumn*>(body.get_first_child());
    // What decides whether the footer may stay. Renaming the group leaves it in place, while going
    // from 4 entries to 5 makes a new one.
    const auto shape = std::tuple(group.offersCompare(), group.offersTabGroup(), group.untouchedSince.has_value(),
                                  group.entries.size());
    const auto* built = std::any_cast<decltype(shape)>(&kept.footerShape);
    if (!built || *built != shape) kept.footer = nullptr;
    // The next sibling is read before the removal, since a removed child has no siblings and may
    // already be destroyed. Clearing kept.footer above makes this loop remove an outdated footer
    // with the rest.
    for (auto* after = rows->get_next_sibling(); after;) {
        auto* next = after->get_next_sibling();
        if (after != kept.footer) body.remove(*after);
        after = next;
    }
    using RowKey = std::tuple<std::string, int, bool>;
    // Depth and position after a child tab are part of the key because a row receives them only
    // when it is constructed. A tab that moves from depth 0 to depth 1 therefore gets a new row.
    std::map<RowKey, StartTabRowView*> before;
    for (auto* child = rows->get_first_child(); child;) {
        auto* next = child->get_next_sibling();
        if (auto* row = dynamic_cast<StartTabRowView*>(child))
            before[{row->tab()->id(), row->depth(), row->afterKid()}] = row;
        else rows->remove(*child);
        child = next;
    }
    const bool all = expanded_.contains(group.id());
    // With 9 entries and a row limit of 6, 6 rows are shown and the button below reads "3 more";
    // an expanded card shows all 9 and has no button.
    const int shown = all ? static_cast<int>(group.entries.size())
                          : std::min(group.rowLimit(), static_cast<int>(group.entries.size()));
    Gtk::Widget* previous = nullptr;
    for (int i = 0; i < shown; ++i) {
        const auto& entry = group.entries[static_cast<std::size_t>(i)];
        auto tab = browser_->tab(entry.id);
        // An entry whose tab the browser no longer has gets no row, but still uses up one of the
        // shown places, so the number on the "more" button is unaffected.
        if (!tab) continue;
        const bool afterKid = i > 0 && group.entries[static_cast<std::size_t>(i - 1)].depth > 0;
        Gtk::Widget* row = nullptr;
        // The id alone is not enough: the row must also hold this very tab object. If not, the old
        // row stays in `before` and is removed after the loop.
        if (auto found = before.find({entry.id, entry.depth, afterKid});
            found != before.end() && found->second->tab() == tab) {
            // Moving the existing widget instead of recreating it keeps its state, such as focus
            // or a press in progress. Erasing it from `before` saves it from the removal below.
            row = found->second;
            before.erase(found);
            previous ? rows->reorder_child_after(*row, *previous) : rows->reorder_child_at_start(*row);
        } else {
            row = Gtk::make_managed<StartTabRowView>(tab, entry.depth, afterKid, browser_);
            previous ? rows->insert_child_after(*row, *previous) : rows->insert_child_at_start(*row);
        }
        previous = row;
    }
    // What is still in the map was not claimed by an entry: closed tabs, rows now past the limit,
    // and rows whose depth changed.
    for (auto& [key, gone] : before) rows->remove(*gone);
    if (const int hidden = static_cast<int>(group.entries.size()) - shown; hidden > 0) {
        // The id is captured by value because `group` is a reference that need not outlive this
        // call, while the button does.
        auto* more = action(std::to_string(hidden) + " more", [this, id = group.id()] {
            expanded_.insert(id);
            rebuildCards();
        });
        more->set_margin_start(25);
        accessibility::label(*more, "Show " + std::to_string(hidden) + " more tabs");
        rows->append(*more);
    }
    rows->queue_draw();
    // The last piece placed, beginning with the rows. Each new piece goes directly after it, so a
    // kept footer, still in the body, is pushed along and ends up last without being moved.
    Gtk::Widget* placed = rows;
    auto place = [&](Gtk::Widget& piece) {
        body.insert_child_after(piece, *placed);
        placed = &piece;
    };
    if (group.isLarge()) {
        if (auto caption =
                StartCards::caption(group.firstOpened, group.lastActive, options_.now(), Calendar::current())) {
            auto* line = plain(*caption, {"s115", "ink3"});
            line->set_margin_top(10);
            line->set_margin_bottom(8);
            place(*line);
        }
    }
    place(*cardSpacer());
    if (group.taskLink) {
        auto* strip = Gtk::make_managed<StartTaskLinkStrip>(*group.taskLink,
                                                            [this, id = group.taskLink->threadID] { openThread(id); });
        strip->set_margin_bottom(8);
        place(*strip);
    }
    place(*start_rows::hairline());
    // Null only when the shape changed or the card is new. The shape is recorded together with the
    // footer it belongs to, so the two cannot drift apart.
    if (!kept.footer) {
        kept.footer = groupCardFooter(cardActions_->footer(group));
        kept.footerShape = shape;
        place(*kept.footer);
    }
}

// A small card offering to fold away or close a group that has lain untouched. It shows up to five
// plates and, unlike a group card, has no update step.
Gtk::Widget* StartPage::foldCard(const StartGroupCard& group) {
    const int count = static_cast<int>(group.entries.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->append(*nameAndCaption(group.name, StartTexts::untouched(count, group.untouchedSince, options_.now())));
    std::vector<Gtk::Widget*> plates;
    // The limit counts entries, not plates: if one of the first five tabs is gone, four plates
    // appear and the sixth entry does not move up.
    for (std::size_t i = 0; i < group.entries.size() && i < 5; ++i) {
        auto tab = browser_->tab(group.entries[i].id);
        if (!tab) continue;
        // The click handler holds the tab weakly, so it does not keep a closed tab alive by
        // itself, and a click after the tab is gone does nothing.
        std::weak_ptr<BrowserTab> weak = tab;
        plates.push_back(Gtk::make_managed<FaviconPlate>(tab, [this, weak] {
            if (auto shown = weak.lock()) browser_->select(shown);
        }));
    }
    TabTitle* summary = nullptr;
    if (!group.summary.empty()) {
        summary = Gtk::make_managed<TabTitle>();
        summary->setText(group.summary);
        summary->setLook({.color = VeskColor{VeskColor::Token::ink2}});
        // GTK accepts a new accessible role only until the widget's accessible context is
        // realized, so it is set right after creation, before the label that gives it its words.
        g_object_set(summary->Gtk::Widget::gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
        accessibility::label(*summary, group.summary);
        summary->add_css_class("s125");
        summary->set_valign(Gtk::Align::CENTER);
    }
    box->append(*platesRow(plates, summary));
    box->append(*cardSpacer());
    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    // The whole group is captured by value, so the buttons act on the tabs this card shows even if
    // the model's list has since changed.
    auto* fold = footerButton({.title = "Fold away", .systemImage = "line.3.horizontal"},
                              VeskButtonStyle::Kind::secondary, [this, group] { cardActions_->fold(group); });
    fold->set_tooltip_text("Fold these tabs away; they wait here until you restore them");
    footer->append(*fold);
    // One tab reads "Close", four read "Close all 4".
    footer->append(*action(count == 1 ? "Close" : "Close all " + std::to_string(count),
                           [this, group] { cardActions_->closeAll(group); }));
    box->append(*footer);
    cardActions_->attachMenu(*box, group);
    return box;
}

// Stands for tabs already folded away. They are saved records rather than live tabs, so the icons
// come from the browser's cache by address, and a plate restores just its own page where the
// button restores the group.
Gtk::Widget* StartPage::foldedCard(const FoldedTabGroup& group) {
    const int count = static_cast<int>(group.tabs.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->set_tooltip_text(group.name);
    box->append(*nameAndCaption(group.name,
                                StartTexts::foldedAway(count, group.foldedAt, options_.now(), Calendar::current())));
    std::vector<Gtk::Widget*> plates;
    for (std::size_t i = 0; i < group.tabs.size() && i < 6; ++i) {
        const SavedTab& saved = group.tabs[i];
        plates.push_back(Gtk::make_managed<FaviconPlate>(
            browser_->cachedIcon(saved.url), saved.url, "Restore " + saved.title,
            [this, id = group.id, tab = saved.id] { browser_->restoreFolded(id, tab); }));
    }
    box->append(*platesRow(plates, group.summary.empty() ? nullptr : plain(group.summary, {"s125", "ink2"})));
    box->append(*cardSpacer());
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    actions->append(*footerButton({.title = "Restore"}, VeskButtonStyle::Kind::secondary,
                                  [this, id = group.id] { browser_->restoreFolded(id); }));
    auto* remove = footerButton({.title = "Remove"}, VeskButtonStyle::Kind::quiet,
                                [this, id = group.id] { browser_->discardFolded(id); });
    remove->set_tooltip_text("Take these pages off the start page without opening them");
    actions->append(*remove);
    box->append(*actions);
    // The menu is built on request, long after `group` may have gone, so only the id and the count
    // are captured. In the action names, the part after "::" is the string handed to the action as
    // its target.
    context_menu::attach(*box, [id = group.id, count] {
        auto menu = Gio::Menu::create();
        menu->append(StartTexts::restoreItem(count), "startcard.restore::" + id);
        menu->append("Remove from Start Page", "startcard.discard::" + id);
        return Glib::RefPtr<Gio::MenuModel>(menu);
    });
    return box;
}

// A few tabs of each of the three machines that told theirs last; a plate opens its page here.
Gtk::Widget* StartPage::machinesCard(const std::vector<MachineTabs>& machines) {
    auto* box = card("", SalonRole::card(StartCardSize::small));
    auto* title = plain("Tabs from other machines", {"vesk-displayS"});
    accessibility::heading(*title, 3);
    title->set_margin_bottom(5);
    box->append(*title);
    // Takes the first three machines as they come, so the caller's order decides which ones
    // appear. The caption gives a machine's full count even though at most six plates follow it.
    for (std::size_t shown = 0; shown < machines.size() && shown < 3; ++shown) {
        const MachineTabs& machine = machines[shown];
        const int count = static_cast<int>(machine.tabs.size());
        box->append(*nameAndCaption(machine.name, std::to_string(count) + (count == 1 ? " tab" : " tabs")));
        std::vector<Gtk::Widget*> plates;
        for (std::size_t i = 0; i < machine.tabs.size() && i < 6; ++i) {
            const MachineTab& tab = machine.tabs[i];
            // The address is copied into the handler because `machines` belongs to the caller; the
            // title is only needed now, for the plate's label.
            plates.push_back(Gtk::make_managed<FaviconPlate>(
                browser_->cachedIcon(tab.url), tab.url, "Open " + tab.title,
                [this, url = tab.url] { browser_->openBookmark(url, LinkDisposition::currentTab); }));
        }
        box->append(*platesRow(plates, nullptr));
    }
    box->append(*cardSpacer());
    return box;
}

// Makes the frame only, a header and a spacer. updateClosedCard depends on the header being the
// first child and puts its rows between the two.
Gtk::Box* StartPage::closedCard() {
    auto* box = card("", SalonRole::card(StartCardSize::small));
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->set_margin_bottom(5);
    auto* title = plain("Recently closed", {"vesk-displayS"});
    accessibility::heading(*title, 3);
    title->set_hexpand(true);
    header->append(*title);
    header->append(*vesk_controls::keyhint("Shift+Ctrl+T", 11.5));
    box->append(*header);
    box->append(*cardSpacer());
    return box;
}

// The first three recently closed pages between the header and the spacer, each row kept by entry.
void StartPage::updateClosedCard(Gtk::Box& box) {
    auto* header = box.get_first_child();
    std::map<std::string, ClosedRowView*> before;
    // The cast picks out the page rows and passes over the spacer, which therefore stays in the
    // box.
    for (auto* child = header->get_next_sibling(); child; child = child->get_next_sibling())
        if (auto* row = dynamic_cast<ClosedRowView*>(child)) before[row->id()] = row;
    const Date now = options_.now();
    const auto calendar = Calendar::current();
    Gtk::Widget* previous = header;
    int shown = 0;
    for (const auto& closed : model_->closed.get()) {
        // Compares before counting up, so the loop stops on reaching the fourth page.
        if (shown++ == 3) break;
        ClosedRowView* row = nullptr;
        if (auto found = before.find(closed.id); found != before.end()) {
            row = found->second;
            before.erase(found);
            // Placing each row after the previous one restores the model's order, and a newly
            // closed page lands directly under the header with the kept rows following.
            box.reorder_child_after(*row, *previous);
        } else {
            row = Gtk::make_managed<ClosedRowView>(closed, browser_->cachedIcon(closed.url),
                                                   [this, id = closed.id] { browser_->reopenClosedTab(id); });
            box.insert_child_after(*row, *previous);
        }
        // Set on kept rows as well, since an age goes on growing while the page itself stays the
        // same.
        row->setAge(VeskTime::age(closed.closedAt, now, calendar));
        previous = row;
    }
    // Rows left over belong to pages that were reopened or pushed out of the first three.
    for (auto& [id, gone] : before) box.remove(*gone);
}

// Hands the card a snapshot of the model's current values, along with callbacks that lead back
// into this page, which must therefore outlive the card.
Gtk::Widget* StartPage::todayCard() {
    TodayCard::Actions actions{
        .answer = [this](const std::string& id) { answerThread(id); },
        .openThread = [this](const std::string& id) { openThread(id); },
        .openProject =
            [this](const std::string& path) {
                // The card knows a project only by its path, so the project is looked up at the
                // time of the click. If the library no longer has that path, the projects surface
                // opens instead.
                for (const auto& project : shared_.send.library.projects.get())
                    if (project.path == path) return shared_.projects.openProject(project);
                browser_->setSurface(BrowserSurface::projects);
            },
        .openProjects = [this] { browser_->setSurface(BrowserSurface::projects); },
        .addFolder = options_.addFolder,
    };
    auto* made = Gtk::make_managed<TodayCard>(
        TodayCard::Inputs{model_->today.get(), model_->projectsLoading.get(), model_->availability.get(),
                          shared_.send.projects.projectSeals()},
        std::move(actions),
        TodayCard::Options{.now = options_.now, .preferences = &shared_.preferences, .gallery = options_.gallery});
    SalonLayoutManager::setRole(*made, SalonRole::lit());
    return made;
}

}  // namespace vesk

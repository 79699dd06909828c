/*
 * Carries out what a card offers, whether asked from a menu item, a footer button or a direct
 * call. Menu items carry the card's id as their action's target and footer buttons capture it;
 * both end in `onCard`, which finds the card in the published list and runs the matching method on
 * it. Folding and closing offer an Undo that holds the window weakly, so a toast does not keep it
 * alive. The actions and footer callbacks capture `this`, so this object must outlive whatever can
 * still call them.
 */
#include "ui/startpage/start_card_actions.h"

#include <set>

#include "core/browser/browser_model.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/composer/composer_model.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/startpagescreen/start_texts.h"
#include "core/toasts/toast_center.h"
#include "ui/design/context_menu.h"

namespace vesk {
namespace {

std::vector<std::string> tabIDs(const StartGroupCard& card) {
    std::vector<std::string> ids;
    for (const auto& entry : card.entries) ids.push_back(entry.id);
    return ids;
}

std::string named(const Glib::VariantBase& value) {
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
}

}  // namespace

StartCardActions::StartCardActions(Uses uses) : uses_(std::move(uses)) {
    auto add = [&](const char* name, Act act) {
        group_->add_action_with_parameter(name, Glib::VARIANT_TYPE_STRING,
                                          [this, act](const Glib::VariantBase& value) { onCard(named(value), act); });
    };
    add("ask", &StartCardActions::askAbout);
    add("compare", &StartCardActions::compare);
    add("group", &StartCardActions::makeTabGroup);
    add("fold", &StartCardActions::fold);
    add("close", &StartCardActions::closeAll);
    // These two take a folded group's id, not a card's, so they go to the browser without
    // `onCard`.
    group_->add_action_with_parameter("restore", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        uses_.browser->restoreFolded(named(value));
    });
    group_->add_action_with_parameter("discard", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        uses_.browser->discardFolded(named(value));
    });
}

Glib::RefPtr<Gio::Menu> StartCardActions::menu(const StartGroupCard& card) {
    auto menu = Gio::Menu::create();
    auto actions = Gio::Menu::create();
    // The part after `::` is the action's string target: `startcard.ask::g1` runs `ask` with `g1`.
    actions->append("Ask About These Tabs", "startcard.ask::" + card.id());
    if (card.offersCompare() && !card.untouchedSince) actions->append("Compare", "startcard.compare::" + card.id());
    if (card.offersTabGroup()) actions->append("Make a Tab Group", "startcard.group::" + card.id());
    actions->append("Fold Away", "startcard.fold::" + card.id());
    menu->append_section(actions);
    auto close = Gio::Menu::create();
    close->append(StartTexts::closeItem(static_cast<int>(card.entries.size())), "startcard.close::" + card.id());
    menu->append_section(close);
    return menu;
}

void StartCardActions::attachMenu(Gtk::Widget& widget, const StartGroupCard& card) const {
    // The list is searched anew at each opening. `first`, copied when the menu was attached,
    // serves when the card has left the list; its items then find no card and do nothing.
    context_menu::attach(widget, [cards = &uses_.cards, id = card.id(), first = card] {
        for (const auto& each : cards->get())
            if (each.id() == id) return Glib::RefPtr<Gio::MenuModel>(menu(each));
        return Glib::RefPtr<Gio::MenuModel>(menu(first));
    });
}

GroupCardFooterActions StartCardActions::footer(const StartGroupCard& card) {
    const std::string id = card.id();
    // `more` is null for a card that offers no tab group. Its entries are fixed now, from this
    // card, while the ids in them are looked up when chosen.
    return GroupCardFooterActions{
        .offersCompare = card.offersCompare(),
        .offersTabGroup = card.offersTabGroup(),
        .ask = [this, id] { onCard(id, &StartCardActions::askAbout); },
        .compare = [this, id] { onCard(id, &StartCardActions::compare); },
        .makeTabGroup = [this, id] { onCard(id, &StartCardActions::makeTabGroup); },
        .fold = [this, id] { onCard(id, &StartCardActions::fold); },
        .closeAll = [this, id] { onCard(id, &StartCardActions::closeAll); },
        .more = card.offersTabGroup() ? menu(card) : Glib::RefPtr<Gio::Menu>(),
    };
}

void StartCardActions::onCard(const std::string& id, Act act) {
    for (const auto& each : uses_.cards.get())
        if (each.id() == id) return (this->*act)(each);
}

void StartCardActions::askAbout(const StartGroupCard& card) {
    if (card.entries.empty()) return;
    // Cleared before the composer opens and takes the tabs, so by then no earlier thread is the
    // target.
    uses_.targetThreadID.set(std::nullopt);
    uses_.composer.summon(ComposerModel::Origin::tabGroup(), BrowserSurface::browse);
    uses_.composer.attachTabs({card.name, tabIDs(card)});
}

void StartCardActions::compare(const StartGroupCard& card) {
    uses_.workspace->comparisons().compare(tabIDs(card), uses_.browser);
}

void StartCardActions::makeTabGroup(const StartGroupCard& card) {
    // Checked again because the card found by id may have changed since its menu or footer was
    // built.
    if (!card.offersTabGroup()) return;
    auto made = uses_.workspace->makeTabGroup(card.groupID, *uses_.browser);
    if (made && uses_.toasts)
        uses_.toasts->show("\u201C" + card.name + "\u201D is now a tab group", ToastCenter::Kind::info,
                           ToastCenter::Icon::symbol("rectangle.stack"));
}

void StartCardActions::fold(const StartGroupCard& card) {
    const auto ids = tabIDs(card);
    auto folded = uses_.browser->foldAway(ids, card.name, card.summary);
    if (!folded) return;
    // The toast counts what the folded group holds: 5 tabs asked for and 4 kept reads as 4. The
    // number asked for serves if the group is not listed.
    int count = static_cast<int>(ids.size());
    for (const auto& each : uses_.browser->foldedGroups.get())
        if (each.id == *folded) count = static_cast<int>(each.tabs.size());
    if (!uses_.toasts) return;
    std::weak_ptr<BrowserModel> weak = uses_.browser;
    auto restore = [weak, id = *folded] {
        if (auto window = weak.lock()) window->restoreFolded(id);
    };
    uses_.toasts->show(StartTexts::folded(count), ToastCenter::Kind::undo,
                       ToastCenter::Icon::symbol("line.3.horizontal"), "Undo", restore, restore);
}

void StartCardActions::closeAll(const StartGroupCard& card) {
    BrowserModel& browser = *uses_.browser;
    std::set<std::string> before;
    // What closed is found by comparing the list before and after: with a, b before and c, a, b
    // after, just c is counted and can be reopened. This needs the closes to add their entries
    // before the calls return.
    for (const auto& closed : browser.recentlyClosed.get()) before.insert(closed.id);
    // A group's tabs close through the coordinator, which learns of it at once.
    if (card.kind == StartGroupCard::Kind::group && !card.groupID.empty()) {
        uses_.tabGroups.closeTabs(card.groupID, uses_.browser);
    } else {
        for (const auto& entry : card.entries)
            if (auto tab = browser.tab(entry.id)) browser.close(tab, false);
    }
    std::vector<std::string> closedNow;
    for (const auto& closed : browser.recentlyClosed.get())
        if (!before.contains(closed.id)) closedNow.push_back(closed.id);
    // No new entry means there is nothing to undo, so no toast is shown; `toasts` may also be
    // null.
    if (closedNow.empty() || !uses_.toasts) return;
    std::weak_ptr<BrowserModel> weak = uses_.browser;
    auto reopen = [weak, closedNow] {
        auto window = weak.lock();
        if (!window) return;
        for (const auto& id : closedNow) window->reopenClosedTab(id);
    };
    uses_.toasts->show(StartTexts::closed(static_cast<int>(closedNow.size())), ToastCenter::Kind::info, std::nullopt,
                       "Undo", reopen, reopen);
}

}  // namespace vesk

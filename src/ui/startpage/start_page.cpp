/*
 * Builds the start page: a hero with greeting, search field and facts above a salon of cards for
 * groups, folded groups, closed tabs, other machines and today. Changes in the model end in
 * rebuildCards, which keeps, makes, orders and removes card widgets, then starts the fades and the
 * move. Showing and hiding drive the clocks and the model: while hidden, the page marks its cards
 * stale, and the next show rebuilds them without motion. The page may outlive the services it
 * shares, so most entry points ask shared_.alive before using them.
 */
#include "ui/startpage/start_page.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include "core/atwork/at_work.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/composer/composer_model.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/memory/kept_passages_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/startpagescreen/start_texts.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/startpage/facts_line.h"
#include "ui/startpage/kept_passage_line.h"
#include "ui/startpage/organize_control.h"
#include "ui/startpage/salon_cards.h"
#include "ui/startpage/salon_layout_manager.h"
#include "ui/startpage/start_card_actions.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_search_field.h"
#include "ui/startpage/start_styles.h"
#include "ui/startpage/today_card.h"

namespace vesk {

// The order matters: the model comes first because the card actions refer to its cards, and the
// salon cards then refer to those actions.
StartPage::StartPage(std::shared_ptr<BrowserModel> browser, StartPageServices shared, Options options)
    : browser_(std::move(browser)), shared_(std::move(shared)), options_(std::move(options)) {
    start_styles::install();
    add_css_class("vesk-start");
    set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    auto* groups = &shared_.tabGroups;
    auto inputs = StartPageModel::from(*browser_, *groups, shared_.hub, shared_.send.library, shared_.send.runtime);
    // A page still waiting to be disposed may outlive the shared models.
    inputs.lifetime = shared_.alive;
    inputs.held = &shared_.atWork.heldRows;
    model_ = std::make_unique<StartPageModel>(
        std::move(inputs),
        [projects = &shared_.projects](const AgentThread& thread) { return projects->destinationName(thread); },
        options_.now);
    cardActions_ = std::make_unique<StartCardActions>(StartCardActions::Uses{.browser = browser_,
                                                                             .cards = model_->cards,
                                                                             .tabGroups = shared_.tabGroups,
                                                                             .composer = shared_.send.composer,
                                                                             .targetThreadID = shared_.targetThreadID,
                                                                             .workspace = shared_.workspace,
                                                                             .toasts = options_.toasts});
    insert_action_group("startcard", cardActions_->group());
    salonCards_ = std::make_unique<SalonCards>(SalonCards::Uses{
        .browser = browser_, .actions = *cardActions_, .preferences = shared_.preferences, .now = options_.now});

    hero_.set_halign(Gtk::Align::CENTER);
    hero_.set_hexpand(true);
    greeting_.add_css_class("vesk-start-greeting");
    greeting_.set_justify(Gtk::Justification::CENTER);
    greeting_.set_wrap(true);
    greeting_.set_margin_bottom(28);
    hero_.append(greeting_);
    // The field is made just here, so for a browser that is inactive now field_ stays unset and
    // every later use has to check it.
    if (browser_->active()) {
        StartSearchField::Services services{.history = &shared_.history,
                                            .send = shared_.send,
                                            .alive = shared_.alive,
                                            .toasts = options_.toasts,
                                            .suggestionSource = options_.suggestionSource,
                                            .frameHost = this};
        field_ = Gtk::make_managed<StartSearchField>(browser_, std::move(services));
        field_->set_size_request(560, static_cast<int>(StartSearchField::kHeight));
        hero_.append(*field_);
    }
    facts_ = Gtk::make_managed<FactsLine>([this](const std::string& id) { openThread(id); });
    facts_->set_halign(Gtk::Align::CENTER);
    facts_->set_margin_top(20);
    hero_.append(*facts_);
    kept_ = Gtk::make_managed<KeptPassageLine>(shared_.kept, browser_, true);
    hero_.append(*kept_);
    column_.append(hero_);

    tabs_.append(*start_rows::hairline());
    header_.set_margin_top(20);
    auto* heading = start_rows::plain("Your tabs", {"heading"});
    accessibility::heading(*heading, 2);
    heading->set_valign(Gtk::Align::BASELINE);
    title_.append(*heading);
    summary_.add_css_class("s125");
    summary_.add_css_class("ink3");
    summary_.set_valign(Gtk::Align::BASELINE);
    title_.append(summary_);
    title_.set_valign(Gtk::Align::CENTER);
    header_.append(title_);
    headerGap_.set_hexpand(true);
    headerGap_.set_size_request(12, -1);
    header_.append(headerGap_);
    header_.append(*tabsActions());
    tabs_.append(header_);
    salonLayout_ = SalonLayoutManager::create();
    salon_.set_layout_manager(salonLayout_);
    salon_.set_margin_top(20);
    tabs_.append(salon_);
    tabs_.set_size_request(-1, -1);
    column_.append(tabs_);
    set_child(column_);

    // Whichever value changed, the whole card list is run through again; cards whose inputs are
    // equal come back as the same widgets, so a repeated run costs little.
    for (auto* published :
         {&model_->cards.changed(), &model_->today.changed(), &model_->closed.changed(), &model_->folded.changed(),
          &model_->availability.changed(), &model_->projectsLoading.changed(), &model_->tabCount.changed()})
        connections_ += published->connect([this] { rebuildCards(); });
    // While grouping runs the summaries shimmer and the notes wait.
    if (groups) connections_ += groups->activity.changed().connect([this] { rebuildCards(); });
    // The facts have their own path, so a new count changes the hero line and the tabs' summary
    // without touching a card.
    connections_ += model_->facts.changed().connect([this] { rebuildFacts(); });
    if (options_.otherMachines) connections_ += options_.otherMachines->changed().connect([this] { rebuildCards(); });
    // The clocks run only while the page shows: a page waiting to be disposed may outlive the workspace.
    signal_map().connect([this] { shown(); });
    signal_unmap().connect([this] { hidden(); });
    connections_ += shared_.frontDidChange.connect([this] {
        if (!shared_.alive.isOver() && get_mapped()) bindComposer(true);
    });
    // The greeting and facts are filled and the cards built before the page is first mapped; the
    // clocks wait for shown().
    tick();
    rebuildCards();
}

// The field's frame is given back first, while the composer may still hold it. Ending life_ stops
// posted calls from reaching a destroyed page, and the ticks and connections follow because their
// callbacks use members. The visible count is taken back only if this page still holds one and the
// shared services are there.
StartPage::~StartPage() {
    releaseFieldFrame();
    life_.end();
    stopClocks();
    appearTick_.stop();
    moveTick_.stop();
    leaveTick_.stop();
    connections_.cut();
    if (countedVisible_ && !shared_.alive.isOver()) shared_.tabGroups.setStartPageVisible(false);
}

// For a page that is not mapped. With waited_ set, rebuildCards merely marks the cards stale,
// until shown() catches up. A mapped page is left as it is.
void StartPage::waitUnseen() {
    if (get_mapped() || shared_.alive.isOver()) return;
    waited_ = true;
    model_->setShown(false);
}

// Kept between shows: shown again, the page catches up with what changed at once, without motion.
void StartPage::shown() {
    if (shared_.alive.isOver()) return;
    // countedVisible_ pairs each count with one release, whether that comes from hidden() or from
    // the destructor; a second show in a row adds nothing.
    if (!countedVisible_) shared_.tabGroups.setStartPageVisible(true);
    countedVisible_ = true;
    if (waited_) {
        // With built_ off, rebuildCards skips the fades and the move. It is set again below
        // because no rebuild may have run.
        built_ = false;
        model_->setShown(true);
        // Stale means that a rebuild was asked for while hidden, or that settle() folded cards
        // back.
        if (cardsStale_) rebuildCards();
        tick();
        built_ = true;
    }
    waited_ = false;
    startClocks();
    bindComposer(false);
}

void StartPage::hidden() {
    // Clocks and field frame are let go before the model is told, and waited_ is set before
    // setShown(false), so a change published by that call finds the page already waiting.
    stopClocks();
    releaseFieldFrame();
    waited_ = true;
    if (!shared_.alive.isOver()) {
        model_->setShown(false);
        if (countedVisible_) shared_.tabGroups.setStartPageVisible(false);
    }
    countedVisible_ = false;
    // Settled a turn later, as a new page would show: unmapping is no time to remove children.
    main_loop::soon(life_, [this] {
        // The page may have been shown again within that turn; settling it then would cut its
        // motion and scroll it to the top.
        if (!get_mapped()) settle();
    });
}

// Motion ends where it was going, the cards fold back to their first rows and the page is at its top.
void StartPage::settle() {
    appearTick_.stop();
    // Stopping the tick in mid-fade would leave these cards half transparent, so they are put at
    // full opacity by hand.
    for (auto* each : appearing_) each->set_opacity(1);
    appearing_.clear();
    leaveTick_.stop();
    dropLeaving();
    moveTick_.stop();
    // The card widgets still show their extra rows at this point. Marking them stale makes the
    // next show rebuild them folded.
    if (!expanded_.empty()) cardsStale_ = true;
    expanded_.clear();
    get_vadjustment()->set_value(0);
}

double StartPage::padding() const { return StartTexts::padding(get_width()); }
double StartPage::heroHeight() const { return StartTexts::heroHeight(get_height()); }

// Sizes the hero, field and tabs from the new width and height before the base class allocates,
// then posts what needs the result or would ask for another layout.
void StartPage::size_allocate_vfunc(int width, int height, int baseline) {
    const int pad = static_cast<int>(StartTexts::padding(width));
    column_.set_margin_start(pad);
    column_.set_margin_end(pad);
    column_.set_margin_bottom(40);
    const int hero = static_cast<int>(StartTexts::heroHeight(height));
    const int heroWidth = static_cast<int>(StartTexts::heroWidth(width));
    hero_.set_size_request(heroWidth, hero);
    // A third of the hero less 60, but at least 28: a hero of 600 gives 140, one of 240 would give
    // 20 and gets 28.
    greeting_.set_margin_top(std::max(28, hero / 3 - 60));
    // Never below zero, even when the two paddings are wider than the page.
    const int content = std::max(width - 2 * pad, 0);
    // The tabs stop growing at 1100: content of 1320 gives 1100, content of 800 gives 800.
    tabs_.set_size_request(std::min(content, 1100), -1);
    tabs_.set_halign(Gtk::Align::CENTER);
    if (field_) field_->set_size_request(heroWidth, static_cast<int>(StartSearchField::kHeight));
    const int tabsWidth = std::min(content, 1100);
    // Turning the header changes its size request, which must not happen in the middle of an
    // allocation, so it runs later; the guard drops it if the page has ended by then.
    main_loop::post(life_.guard([this, tabsWidth] { arrangeHeader(tabsWidth); }));
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    // The list may hang down to 16 above the page's bottom edge; told after the allocation.
    if (field_) {
        graphene_rect_t bounds;
        if (gtk_widget_compute_bounds(field_->Gtk::Widget::gobj(), Gtk::Widget::gobj(), &bounds)) {
            // What is left under the field, less 16: in a page 800 high with the field at 300 and
            // 52 high, 800 - 352 - 16 = 432. Scrolled up, the field has a smaller y and the room
            // grows.
            const double room = height - (bounds.origin.y + bounds.size.height) - 16;
            main_loop::post([this, room, alive = life_.watch()] {
                if (alive.isOver() || !field_) return;
                field_->setListRoom(room);
                field_->tellFrame();
            });
        }
    }
}

void StartPage::startClocks() {
    // Being called again while the clocks run must not add a second pair.
    if (!clocks_.empty()) return;
    clocks_ += main_loop::every(life_, std::chrono::seconds(60), [this] { tick(); });
    // The recently closed ages move on.
    clocks_ += main_loop::every(life_, std::chrono::seconds(30), [this] {
        // The ages are worked out during a rebuild; with no closed tabs there is none to move on.
        if (!model_->closed.get().empty()) rebuildCards();
    });
}

void StartPage::stopClocks() { clocks_.cut(); }

// Runs every minute while shown, and once on building or catching up, so that the greeting follows
// the local hour and the ages in the facts stay current.
void StartPage::tick() {
    const Date now = options_.now();
    const auto seconds = static_cast<std::time_t>(std::floor(unixSeconds(now)));
    std::tm local{};
    localtime_r(&seconds, &local);
    greeting_.set_text(StartTexts::greeting(local.tm_hour));
    rebuildFacts();
    if (organizer_) organizer_->refresh();
}

void StartPage::rebuildFacts() {
    // One reading of the time and calendar serves all the ages in the line, so they agree with
    // each other.
    const Date now = options_.now();
    const auto calendar = Calendar::current();
    const StartFacts& facts = model_->facts.get();
    facts_->show(StartTexts::facts(facts, false, [&](Date at) { return VeskTime::ago(at, now, calendar); }));
    // The tabs' summary counts what the facts count: it follows them, not the cards.
    summary_.set_text(StartTexts::tabSummary(facts.tabs, facts.groups));
}

// Organize tabs, when the window follows tab grouping, and the way to the projects.
Gtk::Widget* StartPage::tabsActions() {
    actions_.set_valign(Gtk::Align::START);
    organizer_ =
        Gtk::make_managed<OrganizeControl>(shared_.tabGroups, *model_, browser_, options_.toasts, true, options_.now);
    actions_.append(*organizer_);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->append(*start_rows::plain("Projects", {"s125"}));
    auto* arrow = vesk_controls::iconGlyph("arrow.up.right", 10);
    content->append(*arrow);
    auto* projects = Gtk::make_managed<Gtk::Button>();
    projects->set_child(*content);
    projects->add_css_class("vesk-start-action");
    projects->set_size_request(-1, 28);
    projects->set_valign(Gtk::Align::START);
    projects->set_tooltip_text("Open your projects");
    accessibility::label(*projects, "Projects");
    projects->signal_clicked().connect([this] { browser_->setSurface(BrowserSurface::projects); });
    actions_.append(*projects);
    return &actions_;
}

// The title and the actions side by side when they fit, else the actions under the title.
void StartPage::arrangeHeader(int width) {
    // The minimum widths and baselines are not needed and all land in one variable; just the
    // natural widths decide.
    int ignored = 0, title = 0, actions = 0;
    title_.measure(Gtk::Orientation::HORIZONTAL, -1, ignored, title, ignored, ignored);
    actions_.measure(Gtk::Orientation::HORIZONTAL, -1, ignored, actions, ignored, ignored);
    // Two spacings of 16 stand around the gap, which is at least 12 wide. A title of 300 and
    // actions of 250 need 300 + 32 + 12 + 250 = 594, so at 593 the actions go under the title.
    const bool row = title + 2 * 16 + 12 + actions <= width;
    // Leaving early when nothing changes also ends the cycle: a new orientation causes another
    // allocation, which posts this method again.
    if (row == (header_.get_orientation() == Gtk::Orientation::HORIZONTAL)) return;
    header_.set_orientation(row ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    header_.set_spacing(row ? 16 : 14);
    // In a column the gap would add an empty line with its own spacing, so it is hidden.
    headerGap_.set_visible(row);
    title_.set_halign(row ? Gtk::Align::FILL : Gtk::Align::START);
    actions_.set_halign(row ? Gtk::Align::FILL : Gtk::Align::START);
    if (organizer_) organizer_->setTrailing(row);
}

// Moves the card under this key from `before` to cards_ if it was built from equal inputs, else
// makes a new one. A card whose inputs differ stays in `before`, which is how rebuildCards learns
// that it has to leave.
template <typename Inputs, typename Make>
Gtk::Widget* StartPage::keep(std::map<std::string, KeptCard>& before, const std::string& key, const Inputs& inputs,
                             Make make) {
    if (auto found = before.find(key); found != before.end()) {
        // The cast gives null when the stored inputs have another type, and the card is then made
        // anew.
        if (const auto* same = std::any_cast<Inputs>(&found->second.inputs); same && *same == inputs) {
            auto* widget = found->second.widget;
            cards_[key] = std::move(found->second);
            before.erase(found);
            return widget;
        }
    }
    // The new widget has no parent yet; rebuildCards recognises it by that and inserts it.
    Gtk::Widget* made = make();
    cards_[key] = KeptCard{.widget = made, .inputs = inputs};
    return made;
}

// Group cards are found by their plain id; the other cards have keys of their own, such as "fold:"
// before the id. Gives null when there is no such card now.
Gtk::Widget* StartPage::cardWidget(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second.widget;
}

// Cards are kept by id, so that a change animates inside the card it concerns; only the cards
// that came or went and those built from something else are made anew.
void StartPage::rebuildCards() {
    // A page hidden after its first show waits: shown again, it rebuilds once.
    cardsStale_ = waited_ && !get_mapped();
    if (cardsStale_) return;
    // Cards still wanted are moved back into cards_ one by one, so whatever is left in `before` at
    // the end has gone.
    auto before = std::move(cards_);
    cards_.clear();
    std::vector<Gtk::Widget*> order;
    const auto& cards = model_->cards.get();
    const Date now = options_.now();
    for (const auto& each : cards) {
        // This kind is held back and placed near the end, after the folded, closed and machine
        // cards.
        if (each.kind == StartGroupCard::Kind::others) continue;
        if (!each.untouchedSince) {
            order.push_back(keepGroupCard(before, each));
            continue;
        }
        // The caption is part of the inputs because it changes with time while the group stays
        // equal: once its wording differs, the card is remade.
        const auto caption = StartTexts::untouched(static_cast<int>(each.entries.size()), each.untouchedSince, now);
        order.push_back(
            keep(before, "fold:" + each.id(), std::tuple(each, caption), [&] { return salonCards_->fold(each); }));
    }
    if (cards.empty()) {
        const bool unavailable = model_->availability.get() == IntelligenceAvailability::unavailable;
        order.push_back(keep(before, "note", unavailable, [&] { return salonCards_->note(unavailable); }));
    }
    for (const auto& group : model_->folded.get()) {
        const auto caption =
            StartTexts::foldedAway(static_cast<int>(group.tabs.size()), group.foldedAt, now, Calendar::current());
        order.push_back(
            keep(before, "folded:" + group.id, std::tuple(group, caption), [&] { return salonCards_->folded(group); }));
    }
    if (!model_->closed.get().empty()) {
        // The inputs are the constant true, so this box is kept for as long as there are closed
        // tabs, and updateClosed changes its rows in place. The cast below relies on this key
        // holding nothing but what closed() made.
        auto* box = keep(before, "closed", true, [&] { return salonCards_->closed(); });
        salonCards_->updateClosed(*static_cast<Gtk::Box*>(box), model_->closed.get());
        order.push_back(box);
    }
    if (options_.otherMachines && !options_.otherMachines->get().empty()) {
        const auto& machines = options_.otherMachines->get();
        order.push_back(keep(before, "machines", machines, [&] { return salonCards_->machines(machines); }));
    }
    for (const auto& each : cards)
        if (each.kind == StartGroupCard::Kind::others) order.push_back(keepGroupCard(before, each));
    // The today card is last in the order and is remade when its content, the loading state or the
    // availability changes.
    order.push_back(keep(before, "today",
                         std::tuple(model_->today.get(), model_->projectsLoading.get(), model_->availability.get()),
                         [&] { return todayCard(); }));

    std::vector<Gtk::Widget*> leaving;
    for (auto& [key, gone] : before) {
        // A card may go while it is still fading in; left in the list, the next frame would set
        // the opacity of a removed widget.
        std::erase(appearing_, gone.widget);
        // A card fades out only if the page was built before, motion is allowed and the layout
        // agrees to let it leave; otherwise it is removed at once.
        if (built_ && !DesignSystem::shared().reduceMotion() && salonLayout_->leave(*gone.widget))
            leaving.push_back(gone.widget);
        else salon_.remove(*gone.widget);
    }
    std::vector<Gtk::Widget*> made;
    Gtk::Widget* previous = nullptr;
    for (auto* each : order) {
        // Walks the wanted order and puts each card after the one before it. New cards are
        // inserted, kept ones just reordered, so their state and running animations survive.
        if (each->get_parent() != &salon_) {
            previous ? salon_.insert_child_after(*each, *previous) : salon_.insert_child_at_start(*each);
            made.push_back(each);
        } else {
            previous ? salon_.reorder_child_after(*each, *previous) : salon_.reorder_child_at_start(*each);
        }
        previous = each;
    }
    if (built_) {
        fadeIn(std::move(made));
        fadeOut(std::move(leaving));
        tidy(cards);
    }
    built_ = true;
    // Remembered in order, so that the next tidy() can tell whether cards came, went or changed
    // places.
    shownCardIDs_ = cardIDs(cards);
    shownFoldedIDs_ = foldedIDs();
}

// Unlike keep(), this compares no inputs: the card with the same id is always reused and told its
// new group and look, so the change can animate inside it.
Gtk::Widget* StartPage::keepGroupCard(std::map<std::string, KeptCard>& before, const StartGroupCard& group) {
    const GroupCard::Look look{
        .expanded = expanded_.contains(group.id()),
        .note = GroupCard::noteFor(group, model_->availability.get(), model_->tabCount.get(), organizing()),
        .organizing = organizing(),
    };
    auto found = before.find(group.id());
    auto* kept = found == before.end() ? nullptr : dynamic_cast<GroupCard*>(found->second.widget);
    // Taken out of `before`, or the card would be treated as gone at the end of the rebuild.
    if (kept) before.erase(found);
    auto* card = kept ? kept
                      : Gtk::make_managed<GroupCard>(group, GroupCard::Uses{.browser = browser_,
                                                                            .actions = *cardActions_,
                                                                            .preferences = shared_.preferences,
                                                                            .now = options_.now,
                                                                            .host = *this});
    // Animates only for a card that was there already on a page already built; a new card takes
    // its state at once.
    card->update(group, look, kept && built_);
    cards_[group.id()] = KeptCard{.widget = card};
    return card;
}

// The check of alive has to come first, since the grouping state belongs to the shared services.
bool StartPage::organizing() const { return !shared_.alive.isOver() && !shared_.tabGroups.activity.get().isIdle(); }

Gtk::Widget* StartPage::todayCard() {
    TodayCard::Actions actions{
        .answer = [this](const std::string& id) { answerThread(id); },
        .openThread = [this](const std::string& id) { openThread(id); },
        .openProject =
            [this](const std::string& path) {
                // Looked up by path at the time of the click, as the projects may have changed
                // since the card was made; with no match the projects surface opens instead.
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

std::vector<std::string> StartPage::cardIDs(const std::vector<StartGroupCard>& cards) {
    std::vector<std::string> ids;
    for (const auto& each : cards) ids.push_back(each.id());
    return ids;
}

std::vector<std::string> StartPage::foldedIDs() const {
    std::vector<std::string> ids;
    for (const auto& group : model_->folded.get()) ids.push_back(group.id);
    return ids;
}

// The cards move to their new places when cards came, went or changed order, and when folded
// groups did.
void StartPage::tidy(const std::vector<StartGroupCard>& cards) {
    // Compared with the ids from the last rebuild, so tidy() must run before those are replaced. A
    // change in the folded groups picks the animation even when the cards changed too.
    const bool folded = foldedIDs() != shownFoldedIDs_;
    if (!folded && cardIDs(cards) == shownCardIDs_) return;
    const VeskAnimation& chosen = folded ? VeskMotion::disclose : VeskMotion::tidy;
    salonLayout_->move(salon_, VeskMotion::chosen(chosen, DesignSystem::shared().reduceMotion()));
    salon_.queue_allocate();
    // The in-between places are set in allocation, so the salon has to ask for one again and again
    // while the motion runs.
    whileMoving(salon_, moveTick_, salonLayout_->motion(), [this] { salon_.queue_allocate(); });
}

// Cards that went fade out where they stood, out of the others' way, and are then dropped.
void StartPage::fadeOut(std::vector<Gtk::Widget*> gone) {
    if (gone.empty()) return;
    // One fade serves one batch: cards still leaving from an earlier rebuild are dropped now
    // rather than starting over.
    dropLeaving();
    leaving_ = std::move(gone);
    leave_ = VeskFade(1);
    leave_.set(0, VeskMotion::fadeIn, VeskFade::now());
    // A running tick reads leaving_ and leave_ afresh on each frame, so it carries on with the new
    // batch and needs no second start.
    if (leaveTick_.running()) return;
    leaveTick_.start(salon_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        const double now = VeskFade::now();
        // At the end the cards are removed first, then the tick stops and returns false so that it
        // is not called again.
        if (!leave_.moving(now)) {
            dropLeaving();
            leaveTick_.stop();
            return false;
        }
        for (auto* each : leaving_) each->set_opacity(std::clamp(leave_.level(now), 0.0, 1.0));
        return true;
    });
}

// Removing a card drops the salon's reference to it, so the list is cleared right away and no
// pointer in it is used again.
void StartPage::dropLeaving() {
    for (auto* each : leaving_) salon_.remove(*each);
    leaving_.clear();
    salon_.queue_allocate();
}

// New cards come in from transparent; at once under reduced motion.
void StartPage::fadeIn(std::vector<Gtk::Widget*> made) {
    // With nothing new, a fade already running goes on undisturbed.
    if (made.empty() || DesignSystem::shared().reduceMotion()) return;
    // Cards from an unfinished fade jump to full opacity, because the list is about to be replaced
    // and no later frame would reach them.
    for (auto* each : appearing_) each->set_opacity(1);
    appearing_ = std::move(made);
    appear_ = VeskFade(0);
    appear_.set(1, VeskMotion::fadeIn, VeskFade::now());
    auto frame = [this] {
        const double level = std::clamp(appear_.level(VeskFade::now()), 0.0, 1.0);
        // Once the fade has ended the opacity is set to exactly 1, whatever the last level was,
        // and the list is then emptied.
        for (auto* each : appearing_) each->set_opacity(appear_.moving(VeskFade::now()) ? level : 1);
        if (!appear_.moving(VeskFade::now())) appearing_.clear();
    };
    // Run once at once, so that the new cards are not drawn opaque before the first tick.
    frame();
    whileMoving(salon_, appearTick_, appear_, frame);
}

// The front window's start page takes the composer; bound, it matches what the window shows, and
// follows the window's selection and surface from then on.
void StartPage::bindComposer(bool onlyWhenBound) {
    if (shared_.alive.isOver()) return;
    ComposerModel& composer = shared_.send.composer;
    // When the front window changes, a page whose browser the composer does not work for leaves it
    // alone; being shown is what lets a page take it.
    if (onlyWhenBound && composer.browser() != browser_) return;
    // Attaching needs a start page in this browser, its window in front and a composer that works
    // for another browser, so showing the page again does not attach twice.
    if (ComposerModel::hasStartPage(*browser_) && browser_->isFrontWindow && composer.browser() != browser_)
        composer.attach(browser_, nullptr);
    registerFieldFrame(fieldFrame_);
}

// The send flies from this field only while the composer works for this window.
void StartPage::registerFieldFrame(const Rect& frame) {
    // The frame is kept even when the composer works elsewhere, so that bindComposer can hand it
    // over once this page has the composer.
    fieldFrame_ = frame;
    if (shared_.alive.isOver()) return;
    ComposerModel& composer = shared_.send.composer;
    if (composer.browser() == browser_) composer.flight.heroNoteFrame = frame;
}

Gtk::Widget* StartPage::frameSpace() { return options_.frameSpace ? options_.frameSpace() : nullptr; }

// The composer's send flies from the field.
void StartPage::fieldMoved(const Rect& frame) {
    if (!life_.isOver()) registerFieldFrame(frame);
}

void StartPage::releaseFieldFrame() {
    if (shared_.alive.isOver()) return;
    auto& flight = shared_.send.composer.flight;
    // Cleared only if it is still the frame this page gave; another page may have registered its
    // own since.
    if (flight.heroNoteFrame == fieldFrame_) flight.heroNoteFrame = Rect{};
}

void StartPage::showAllRows(const std::string& cardID) {
    // The id stays in the set through later rebuilds, so the card remains open until the page is
    // hidden and settles.
    expanded_.insert(cardID);
    rebuildCards();
}

void StartPage::openThread(const std::string& threadID) {
    // The thread is chosen before the panel is made visible, so the panel does not open on the
    // earlier selection.
    shared_.hub.selectedThreadID.set(threadID);
    browser_->threadsPanelVisible.set(true);
}

// Opens the thread with the keys in its reply box.
void StartPage::answerThread(const std::string& threadID) {
    openThread(threadID);
    shared_.navigator.replyFocus.set(threadID);
}

}  // namespace vesk

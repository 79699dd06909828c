/*
 * Shows one day of browsing history as a list of rows beside a column for finding pages, or one of
 * the two when the width is small. Changes in the models schedule a rebuild, which gathers a Day,
 * derives a key and a RowInput per row, and compares them with the previous Day. Rows whose input
 * is equal keep their widgets, some are re-marked in place, and the rest are bound again. The list
 * holds only keys: a LazyRow calls buildRow later, which reads whatever day_ holds by then. So
 * keys_, day_ and rowTops_ must be up to date before items_ is changed.
 */
#include "ui/history/history_view.h"

#include <string_view>
#include <unordered_map>

#include <gdkmm/frameclock.h>
#include <gtkmm/label.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include "core/base/next_turn.h"
#include "core/files/preferences.h"
#include "core/history/day_headlines.h"
#include "core/history/history_model.h"
#include "core/memory/kept_passages_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/threads/agent_hub.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/thread_context.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/history/history_day.h"
#include "ui/history/history_sheets.h"
#include "ui/history/history_styles.h"
#include "ui/history/history_widgets.h"
#include "ui/history/lazy_row.h"
#include "ui/history/recall_column.h"

namespace vesk {

namespace hs = history_screen;

namespace {

// Shows a sheet the view made; it is deleted once closed.
void present(Gtk::Window* sheet) {
    // The sheet is the object emitting this signal, so deleting it here would free it in the
    // middle of its own emission; the delete waits for the main loop. Returning false lets GTK's
    // default handling close the window.
    sheet->signal_close_request().connect(
        [sheet] {
            main_loop::soon([sheet] { delete sheet; });
            return false;
        },
        false);
    sheet->present();
}

}  // namespace

// What an episode, gap or pending row is built from; a row whose input did not change keeps its
// widgets across a rebuild.
struct HistoryView::RowInput {
    // The head rows: what the summary line reads, and the ribbon's pills and ticks with its match.
    struct Summary {
        hs::SummaryInput line;
        bool writing = false;
        IntelligenceAvailability availability = IntelligenceAvailability::checking;
        bool operator==(const Summary&) const = default;
    };
    // The matched episode is deliberately not a field: rebuild() passes it to setMatch, so a moved
    // match leaves this input equal and the ribbon keeps its widgets.
    struct Ribbon {  // its match is marked in place
        Date day;
        std::vector<TimelineEpisode> episodes;
        std::vector<Date> loose;
        bool operator==(const Ribbon&) const = default;
    };
    // The alternative held tells buildRow and standInHeight which sort of row a key stands for: a
    // double is a gap, PendingRow one page or action in the pending block, PendingInput that
    // block's header. Whatever a row draws from the day must be in here or in the fields below, or
    // a change to it goes unnoticed by the comparison.
    std::variant<double, history_rows::EpisodeInput, hs::PendingRow, Summary, Ribbon, history_rows::PendingInput> value;
    KeptByVisit kept;  // the passages of its visits
    bool matched = false;  // a pending page the focus names
    bool brass = true;     // its accent: the search's brass, or the focus colour
    bool first = false;    // the first episode
    bool last = false;     // the last row of the day
    bool operator==(const RowInput&) const = default;
};

// What the rows are built from, worked out once per rebuild.
struct HistoryView::Day {
    std::vector<TimelineEpisode> episodes;
    std::vector<HistoryVisit> pending;
    // Keyed by the episode the gap comes before.
    std::map<std::string, double> gaps;
    std::vector<HistoryAgentAction> actions;
    // Agent actions by the id of the episode they are shown in.
    std::map<std::string, std::vector<HistoryAgentAction>> assigned;
    KeptByVisit keptByVisit;
    std::optional<HistoryFocus> focus;
    std::optional<std::string> focusedEpisode;
    // Shares its keys with keys_; buildRow, standInHeight and showsMatch look rows up here.
    std::map<std::string, RowInput> inputs;  // by key
};

// The initialisers of history_ and header_ read shared_, not the moved-from parameter, so shared_
// has to be declared ahead of both in the class.
HistoryView::HistoryView(HistoryServices shared, std::shared_ptr<BrowserModel> browser, Clearance clearance,
                         ToastCenter* toasts)
    : shared_(std::move(shared)),
      history_(shared_.history),
      browser_(std::move(browser)),
      header_(shared_.history, std::move(clearance), *this) {
    history_styles::install();
    add_css_class("vesk-history");
    set_overflow(Gtk::Overflow::HIDDEN);
    auto life = life_.watch();
    // The context may call back after the view has gone, so the callback asks the life token
    // before it touches a member and answers with an empty name once that is over.
    context_ = std::make_unique<HistoryContext>(shared_.hub, shared_.runtime, [this, life](const AgentThread& thread) {
        return life.isOver() ? std::string() : shared_.projects.destinationName(thread);
    });
    fillRowContext(toasts);

    dayColumn_.set_parent(*this);
    dayColumn_.append(header_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.add_css_class("vesk-history-scroller");  // a stop of its own when the list keeps the focus out
    items_ = Gtk::StringList::create({});
    list_ = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(items_), lazyRows());
    list_->add_css_class("vesk-history-timeline");
    accessibility::label(*list_, "Pages visited");
    scroller_.set_child(*list_);
    timeline_.emplace(Timeline{scroller_, *list_, keys_});
    scroll_ = std::make_unique<TimelineScroll>(*timeline_);
    keyboard_ = std::make_unique<TimelineFocus>(*timeline_, *scroll_);
    slide_.setChild(scroller_);
    slide_.set_vexpand(true);
    dayColumn_.append(slide_);
    // Set before observe(), whose day handler compares against it to tell a real change of day
    // from a repeated signal.
    shownDay_ = history_.day.get();

    // Needs context_ and rows_, both filled above. The calls below depend on it in turn:
    // buildHeader() moves backToDay_, and observe() uses recall_.
    buildRecall();

    installActions();
    buildHeader();
    observe();
    rebuild();
    signal_realize().connect([this] { buildFirstScreen(); });
}

// These callbacks are shared by the rows and the find-a-page column. They hold the browser weakly:
// once it is gone, icons come back null and opening a page does nothing. The history model and the
// hub are held by plain reference and must outlive any row that can still call them.
void HistoryView::fillRowContext(ToastCenter* toasts) {
    std::weak_ptr<BrowserModel> window = browser_;
    rows_.calendar = history_.calendar();
    rows_.icon = [window](const std::string& url) -> SiteIconPointer {
        auto model = window.lock();
        return model ? model->cachedIcon(url) : nullptr;
    };
    // A day file may hold any address; only web pages open from History.
    rows_.actions.open = [window](const HistoryVisit& visit) {
        if (!isWebAddress(visit.url)) return;
        if (auto model = window.lock()) model->newTab(visit.url);
    };
    // The selection is set on the hub first, so it holds even when no browser is left to show the
    // panel.
    rows_.actions.openThread = [window, &hub = shared_.hub](const std::string& id) {
        hub.selectedThreadID.set(id);
        if (auto model = window.lock()) model->threadsPanelVisible.set(true);
    };
    rows_.actions.excludeSite = [&history = history_](const std::string& site) { history.neverSaveHistory(site); };
    // The visit is removed at once, with no question asked; what the model returns is the way
    // back. Without a toast centre the removal still happens, but no Undo is offered.
    rows_.actions.remove = [&history = history_, toasts](const HistoryVisit& visit) {
        auto undo = history.removeVisit(visit);
        if (toasts)
            toasts->show("Removed from history", ToastCenter::Kind::undo,
                         ToastCenter::Icon::symbol("clock.arrow.circlepath"), "Undo", undo, undo);
    };
}

// The list recycles its items, so one LazyRow serves many keys over time. Setup makes the holder,
// bind tells it which key it now stands for, and unbind lets go of that key.
Glib::RefPtr<Gtk::ListItemFactory> HistoryView::lazyRows() {
    auto life = life_.watch();
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        item->set_child(*Gtk::make_managed<LazyRow>());
        item->set_activatable(false);
        item->set_selectable(false);
    });
    // The list keeps a couple of hundred rows; each builds its widgets once it comes in sight.
    factory->signal_bind().connect([this, life](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = dynamic_cast<LazyRow*>(item->get_child());
        auto key = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!row || !key) return;
        std::string name = key->get_string();
        row->bind(
            name, [this, life, name]() -> Gtk::Widget* { return life.isOver() ? nullptr : buildRow(name); },
            standInHeight(name), life.guard([this](const std::string& built, int height) { heights_[built] = height; }),
            onFirstScreen(item->get_position()));
    });
    factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        if (auto* row = dynamic_cast<LazyRow*>(item->get_child())) row->unbind();
    });
    return factory;
}

// The column sits in an overlay so that the close button can float over its top corner without
// taking room from it.
void HistoryView::buildRecall() {
    recallBox_.set_parent(*this);
    recall_ = Gtk::make_managed<RecallColumn>(
        history_, context_->availability.get(), rows_, &shared_.kept,
        life_.guard([this](const HistoryVisit& visit, bool isAI) { showInDay(visit, isAI); }), shared_.preferences,
        shared_.otherMachines);
    recallBox_.set_child(*recall_);
    backToDay_ = vesk_controls::iconButton("xmark", "Back to the day", std::nullopt, 28, 15);
    backToDay_->set_halign(Gtk::Align::END);
    backToDay_->set_valign(Gtk::Align::START);
    backToDay_->set_margin_top(12);
    backToDay_->signal_clicked().connect([this] { setShowsRecall(false); });
    recallBox_.add_overlay(*backToDay_);
    // Shown by the allocation where the column stands alone.
    backToDay_->set_visible(false);
}

// Order matters: motion, observers, the pending rebuild and the life token end first, so nothing
// can call into the view while its columns come off. Both columns were attached with set_parent,
// which GTK does not undo by itself, so they must be unparented by hand. The get_parent checks
// keep a second call from unparenting twice.
void HistoryView::release() {
    scroll_->stop();
    keyboard_->stop();
    observations_.cut();
    rebuildSoon_.cancel();
    life_.end();
    if (recall_) recall_->stopObserving();
    if (dayColumn_.get_parent()) dayColumn_.unparent();
    if (recallBox_.get_parent()) recallBox_.unparent();
}

void HistoryView::installActions() {
    actions_ = Gio::SimpleActionGroup::create();
    auto save = Gio::SimpleAction::create_bool("save", history_.captureHistory.get());
    // Activating flips the model, not the action. The observer below then copies the model's value
    // into the action's state, so the menu's check mark also follows a change made elsewhere.
    save->signal_activate().connect([this, save](const Glib::VariantBase&) {
        history_.setCaptureHistory(!history_.captureHistory.get());
    });
    actions_->add_action(save);
    observations_ += history_.captureHistory.observe([this, save] {
        save->set_state(Glib::Variant<bool>::create(history_.captureHistory.get()));
    });
    // The sheet opens on the next turn, after the activation that asked for it has returned.
    actions_->add_action("sites", [this] { main_loop::soon(life_, [this] { showSites(); }); });
    auto clear = actions_->add_action("clear", [this] { main_loop::soon(life_, [this] { clearThisDay(); }); });
    // Keeps the menu entry dim on a day without visits; the direct call below sets it for the
    // visits already loaded.
    auto followClear = [this, clear] { clear->set_enabled(!history_.visits.get().empty()); };
    observations_ += history_.visits.observe(followClear);
    followClear();
    actions_->add_action("settings", [this] {
        // The pane is stored before the action runs, so that it can be read when the settings
        // open.
        shared_.preferences.set<std::string>("VeskSettingsPane", "history");
        activate_action("app.settings");
    });
    insert_action_group("history", actions_);
}

// Runs at construction and again each time the layout turns narrow or wide. The clearance is
// truncated to whole pixels: a clearance of 90.6 gives the button a margin of 12 + 90 = 102.
void HistoryView::buildHeader() {
    header_.build(narrow_);
    // Clear of the window's buttons too when the find-a-page column stands alone.
    backToDay_->set_margin_end(12 + static_cast<int>(header_.trailingClearance()));
}

void HistoryView::observe() {
    auto redraw = [this] { scheduleRebuild(); };
    // The old day's rows still show: they leave as the new day's come in.
    observations_ += history_.day.changed().connect([this] {
        // A signal without a new day must not start a slide. For a real change the two days are
        // remembered to pick the slide's direction, and slideWaits_ stays set until the model has
        // read the new day. Going from Monday to Tuesday and on to Wednesday before anything loads
        // leaves Tuesday and Wednesday, so the slide runs between those two.
        if (history_.day.get() == shownDay_) return;
        previousDay_ = shownDay_;
        shownDay_ = history_.day.get();
        slide_.hold();
        slideWaits_ = true;
        scroll_->holdPlace();
    });
    observations_ += history_.loadedDay.changed().connect(redraw);
    for (auto* signal : {&history_.day.changed(), &history_.visits.changed(), &history_.episodes.changed(),
                         &history_.headline.changed(), &history_.isWritingHeadline.changed(),
                         &history_.captureHistory.changed(), &history_.aiMatches.changed(),
                         &context_->threads.changed(), &context_->busy.changed()}) {
        observations_ += signal->connect(redraw);
    }
    observations_ += history_.timelineActivity.observe(redraw);
    observations_ += history_.aiSearch.observe(redraw);
    observations_ += context_->availability.observe([this] {
        recall_->setAvailability(context_->availability.get());
        scheduleRebuild();
    });
    observations_ += shared_.kept.passages.observe(redraw);
    // Rows that draw or mark up token colours follow a change of appearance.
    observations_ += DesignSystem::shared().changed().connect([this, life = history_.lifetime()] {
        // The shared design system can still signal after the history model has ended. The view
        // then detaches itself, since a rebuild would read the ended model.
        if (life.isOver()) return release();
        // A new appearance changes no RowInput, so without this flag the comparison would find the
        // rows equal and keep widgets drawn in the old colours.
        rebuildAll_ = true;
        scheduleRebuild();
    });
}

// Folds a burst of changes into one rebuild: if the day, its visits and its episodes signal in the
// same turn, the first starts the timer and the others find it pending.
void HistoryView::scheduleRebuild() {
    if (!rebuildSoon_.isPending()) rebuildSoon_.once(std::chrono::milliseconds(0), [this] { rebuild(); });
}

void HistoryView::rebuildNow() { rebuild(); }

// Runs in three stages: gather the day from the models, derive keys and inputs, then bring the
// list in line with them. The headline, the slide and the scroll to a new focus come last, as they
// need the rows in place.
void HistoryView::rebuild() {
    // It reads the models as they are now: a rebuild already scheduled has nothing left to do.
    rebuildSoon_.cancel();
    auto day = std::make_unique<Day>();
    const Calendar& calendar = history_.calendar();
    day->episodes = history_.episodes.get();
    // Read in place: the rows copy what each of them shows.
    const std::vector<HistoryVisit>& visits = history_.visits.get();
    day->pending = history_.pendingVisits();
    day->gaps = HistoryDayLayout::gaps(day->episodes);
    // A project's name is looked up once per rebuild: finding it resolves folders on disk.
    std::map<std::string, std::string> projectNames;
    // try_emplace adds an empty name for a path seen for the first time and reports it as fresh;
    // later threads of the same project find the name filled in. Comparisons and other kinds of
    // thread are named one by one.
    auto name = [this, &projectNames](const AgentThread& thread) {
        if (thread.kind != AgentThread::Kind::project || thread.comparison) return context_->name(thread);
        auto [found, fresh] = projectNames.try_emplace(thread.projectPath);
        if (fresh) found->second = context_->name(thread);
        return found->second;
    };
    day->actions = HistoryDayLayout::agentActions(context_->threads.get(), context_->busy.get(), history_.day.get(),
                                                  calendar, name);
    day->assigned = HistoryDayLayout::assign(day->actions, day->episodes);
    // Visits without passages get no entry, so finding a visit in keptByVisit means it has at
    // least one.
    for (const auto& visit : visits) {
        auto passages = shared_.kept.passagesForVisit(visit.id);
        if (!passages.empty()) day->keptByVisit[visit.id] = std::move(passages);
    }
    day->focus = hs::effectiveFocus(focus_, history_.aiSearch.get(), history_.aiMatches.get(), visits);
    day->focusedEpisode = hs::focusedEpisode(day->focus, day->episodes);
    auto target = hs::focusTarget(day->focus, day->episodes, visits);
    // True only when the focus has moved to another target since the last rebuild. Without the
    // comparison, every later rebuild would reopen the row and scroll back to it. The first build
    // just records the target. The insert has to come before addEpisodeRows, which reads
    // expanded_.
    bool reveal = builtOnce_ && target && target != lastFocusTarget_;
    if (reveal) expanded_.insert(*target);
    lastFocusTarget_ = target;
    builtOnce_ = true;
    // The old day stays alive until the end of this function because its inputs are compared with
    // the new ones below.
    auto previous = std::move(day_);
    day_ = std::move(day);

    // The summary is there even on an empty day, so keys is never empty and keys.back() below is
    // valid.
    std::vector<Glib::ustring> keys = {"summary"};
    addSummaryRow(visits.size());
    if (!visits.empty()) {
        keys.push_back("ribbon");
        RowInput::Ribbon ribbon{history_.day.get(), day_->episodes, {}};
        for (const auto& visit : day_->pending) ribbon.loose.push_back(visit.visitedAt);
        day_->inputs.emplace("ribbon", RowInput{std::move(ribbon)});
        addEpisodeRows(keys, visits);
        if (!day_->pending.empty()) addPendingRows(keys);
    }
    if (auto last = day_->inputs.find(keys.back().raw()); last != day_->inputs.end()) last->second.last = true;
    std::vector<std::string> shown(keys.begin(), keys.end());
    // A row added, removed or moved changes the key list, and the whole list is then bound again.
    // Past this test both lists hold the same keys in the same order, so index i means the same
    // row in each.
    if (rebuildAll_ || !previous || shown != keys_) {
        keys_ = std::move(shown);
        bindAll();
    } else {
        // The same rows: only those whose input changed are built again; a row built before whose
        // focus mark alone moved keeps its widgets. A row not built yet builds from the new input.
        placeRowTops();
        for (guint i = 0; i < keys.size(); ++i) {
            auto now = day_->inputs.find(keys_[i]);
            auto before = previous->inputs.find(keys_[i]);
            bool known = now != day_->inputs.end() && before != previous->inputs.end();
            if (known && (now->second == before->second || remark(keys_[i], now->second, before->second))) continue;
            // Replacing the string by an equal one makes the list bind that position again, which
            // is what sends the row back to buildRow.
            items_->splice(i, 1, {keys[i]});
        }
        if (auto* ribbon = dynamic_cast<RibbonView*>(rowWidget("ribbon")))
            ribbon->setMatch(day_->focusedEpisode, day_->focus ? day_->focus->isAI : true);
    }

    // The model writes the day's headline when the day, its episodes or an update changed.
    bool updating = history_.timelineActivity.get().state == HistoryModel::TimelineActivity::State::updating;
    // The signature covers the episodes, so a rebuild that leaves the day, episodes and update
    // state alone yields the same key and asks for nothing. When an update ends, the tail goes
    // from "true" to "false" and the headline is considered again. While the day column is hidden
    // the key is not stored, so the request is only put off.
    std::string key = std::to_string(static_cast<long long>(unixSeconds(history_.day.get()))) + "|" +
                      day_headlines::signature(day_->episodes) + "|" + (updating ? "true" : "false");
    if (key != headlineKey_ && columns_.showsDay) {
        headlineKey_ = key;
        history_.writeHeadlineIfNeeded();
    }
    // The new day's rows come in once the model read them.
    if (slideWaits_ && history_.loadedDay.get() == history_.day.get()) {
        slideWaits_ = false;
        bool reduce = DesignSystem::shared().reduceMotion();
        slide_.change(hs::daySlide(previousDay_, shownDay_, reduce), reduce);
        scroll_->springToTop(reduce);
    }
    if (reveal) {
        // Copied because the callback outlives target. The scroll waits a turn so that the card
        // opened above has its place in the list.
        std::string revealed = *target;
        main_loop::soon(life_, [this, revealed] { scroll_->scrollTo(revealed, true); });
    }
}

// The tops are worked out first because binding asks onFirstScreen, which reads them. keys_ must
// already hold the new list, and rebuildAll_ is cleared here once the rows are replaced.
void HistoryView::bindAll() {
    placeRowTops();
    std::vector<Glib::ustring> keys(keys_.begin(), keys_.end());
    items_->splice(0, items_->get_n_items(), keys);
    // The holders the list made are no stops of their own. Told while the view is in no window, they
    // tell assistive technologies nothing; told in one, each registers with them to announce it.
    if (!get_root()) {
        for (Gtk::Widget* holder = list_->get_first_child(); holder; holder = holder->get_next_sibling())
            holder->set_focusable(false);
    }
    rebuildAll_ = false;
}

// The tops rise down the list, so the loop can stop at the first row out of reach. The set holds
// views into keys_, which must not change before the walk is done.
void HistoryView::buildFirstScreen() {
    placeRowTops();
    std::set<std::string_view> first;
    for (guint i = 0; i < keys_.size() && onFirstScreen(i); ++i) first.insert(keys_[i]);
    for (Gtk::Widget* item = list_->get_first_child(); item; item = item->get_next_sibling()) {
        if (auto* row = dynamic_cast<LazyRow*>(item->get_first_child()); row && first.contains(row->key()))
            row->build();
    }
}

// Pushes a key and adds an input for each episode, with a gap row ahead of it where one was found.
// The map's views point into the visits, which have to stay in place during the call.
void HistoryView::addEpisodeRows(std::vector<Glib::ustring>& keys, const std::vector<HistoryVisit>& visits) {
    std::unordered_map<std::string_view, std::size_t> order;  // the model's order of the day's visits
    order.reserve(visits.size());
    for (std::size_t i = 0; i < visits.size(); ++i) order.emplace(visits[i].id, i);
    for (std::size_t i = 0; i < day_->episodes.size(); ++i) {
        const auto& episode = day_->episodes[i];
        if (auto gap = day_->gaps.find(episode.id); gap != day_->gaps.end()) {
            keys.push_back("gap:" + episode.id);
            day_->inputs.emplace("gap:" + episode.id, RowInput{gap->second});
        }
        keys.push_back(episode.id);
        history_rows::EpisodeInput input;
        input.episode = episode;
        std::vector<std::size_t> listed;
        // Visits are listed in the model's order, whatever the episode's own order; ids the day
        // does not have are skipped and repeats are dropped. With a at index 0 and c at 4, the ids
        // c, a, c give 4, 0, 4 and then 0, 4.
        for (const auto& id : episode.visitIDs) {
            if (auto found = order.find(id); found != order.end()) listed.push_back(found->second);
        }
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        RowInput row;
        input.visits.reserve(listed.size());
        for (auto index : listed) {
            const auto& visit = visits[index];
            input.visits.push_back(visit);
            if (day_->focus && day_->focus->visitID == visit.id) input.matchedVisit = visit.id;
            if (auto kept = day_->keptByVisit.find(visit.id); kept != day_->keptByVisit.end()) row.kept.insert(*kept);
        }
        if (auto found = day_->assigned.find(episode.id); found != day_->assigned.end()) input.actions = found->second;
        // A matched visit holds its card open whether or not the episode is in expanded_. This is
        // why toggleEpisode has to drop the focus to close such a card.
        input.expanded = expanded_.contains(episode.id) || input.matchedVisit.has_value();
        // The accent shows only on the matched row; others stay equal across a change of focus.
        input.matchIsAI = input.matchedVisit ? day_->focus->isAI : true;
        // Pending rows come after the episodes, so the final episode counts as last only when
        // there are none.
        input.isLast = i + 1 == day_->episodes.size() && day_->pending.empty();
        row.value = std::move(input);
        row.first = i == 0;
        day_->inputs.emplace(episode.id, std::move(row));
    }
}

void HistoryView::addSummaryRow(std::size_t visits) {
    RowInput::Summary made;
    made.line.visits = visits;
    made.line.episodes = day_->episodes.size();
    made.line.day = history_.day.get();
    made.line.todayStart = history_.todayStart();
    made.line.activity = history_.timelineActivity.get();
    if (const auto& headline = history_.headline.get()) made.line.headline = headline->text;
    made.line.captureHistory = history_.captureHistory.get();
    made.writing = history_.isWritingHeadline.get();
    made.availability = context_->availability.get();
    day_->inputs.emplace("summary", RowInput{made});
}

void HistoryView::addPendingRows(std::vector<Glib::ustring>& keys) {
    keys.push_back(hs::kLoose);
    history_rows::PendingInput head;
    head.pending = day_->pending.size();
    head.hasEpisodes = !day_->episodes.empty();
    head.updating = history_.timelineActivity.get().state == HistoryModel::TimelineActivity::State::updating;
    head.availability = context_->availability.get();
    day_->inputs.emplace(hs::kLoose, RowInput{head});
    // One list row per pending page or action, so a long day builds only what shows.
    auto actions = day_->episodes.empty() ? day_->actions : std::vector<HistoryAgentAction>{};
    for (auto& row : hs::pendingRows(day_->pending, actions)) {
        std::string id = std::visit([](const auto& each) { return each.id; }, row);
        // The prefix keeps these keys apart from the header's own key and from a plain episode id.
        std::string key = std::string(hs::kLoose) + ":" + id;
        keys.push_back(key);
        RowInput input{std::move(row)};
        // The row has been moved into input, so the visit is read back from there. Agent actions
        // take no passages and no match.
        if (const auto* visit = std::get_if<HistoryVisit>(&std::get<hs::PendingRow>(input.value))) {
            if (auto found = day_->keptByVisit.find(visit->id); found != day_->keptByVisit.end()) input.kept.insert(*found);
            input.matched = day_->focus && day_->focus->visitID == visit->id;
            // Stays true unless this page is matched, so a focus elsewhere leaves the input equal.
            input.brass = !input.matched || day_->focus->isAI;
        }
        day_->inputs.emplace(key, std::move(input));
    }
}

// Called by a LazyRow when it builds, perhaps long after the rebuild that listed the key. It
// answers null for a key the day has no input for. The margins set here are not part of RowInput,
// so a change of layout has to rebuild the rows in full.
Gtk::Widget* HistoryView::buildRow(const std::string& key) {
    if (!day_) return nullptr;
    Gtk::Widget* row = nullptr;
    int outset = 0;  // a page plate's room at the end
    bool hasEpisodes = !day_->episodes.empty();
    if (key == "summary") {
        row = Gtk::make_managed<DaySummaryView>(history_, context_->availability.get());
        row->set_margin_top(18);
    } else if (key == "ribbon") {
        const auto& ribbon = std::get<RowInput::Ribbon>(day_->inputs.at(key).value);
        RibbonView::Input input;
        input.day = ribbon.day;
        input.episodes = ribbon.episodes;
        input.loose = ribbon.loose;
        input.matchedEpisode = day_->focusedEpisode;
        input.matchIsAI = day_->focus ? day_->focus->isAI : true;
        input.calendar = history_.calendar();
        auto life = life_.watch();
        // The choice leads to a rebuild that may replace the very ribbon whose handler is running,
        // so it waits for the next turn.
        input.select = [this, life](const std::string& id) {
            if (!life.isOver()) main_loop::soon(life_, [this, id] { selectInRibbon(id); });
        };
        row = Gtk::make_managed<RibbonView>(std::move(input));
        row->set_margin_top(20);
    } else if (key == hs::kLoose) {
        const auto& input = std::get<history_rows::PendingInput>(day_->inputs.at(key).value);
        row = history_rows::pendingHeader(input, [&history = history_] {
            history.updateTimeline(history.day.get(), false);
        });
        row->set_margin_top(hasEpisodes ? 14 : 0);
    } else if (auto found = day_->inputs.find(key); found != day_->inputs.end()) {
        const RowInput& input = found->second;
        if (const auto* away = std::get_if<double>(&input.value)) {
            row = history_rows::gapRow(*away);
        } else if (const auto* pending = std::get_if<hs::PendingRow>(&input.value)) {
            row = history_rows::pendingRow(*pending, input.matched, input.brass, input.kept, rows_);
            if (std::holds_alternative<HistoryVisit>(*pending)) outset = history_rows::kPlateOutset;
        } else {
            const auto& episode = std::get<history_rows::EpisodeInput>(input.value);
            auto life = life_.watch();
            // showsMatch is asked when the toggle runs, not when the row is built, since the focus
            // may have moved in between.
            row = history_rows::episodeRow(episode, input.kept, rows_, [this, life, id = episode.episode.id] {
                if (!life.isOver()) main_loop::soon(life_, [this, id] { toggleEpisode(id, showsMatch(id)); });
            });
            if (input.first) row->set_margin_top(15);
        }
    }
    if (!row) return nullptr;
    // On top of a row's own indent (the pending block's 86 points).
    row->set_margin_start(row->get_margin_start() + (narrow_ ? 20 : 32));
    // A page's plate reaches past its text at the end, so the margin shrinks by that outset and
    // the text still lines up with the other rows.
    row->set_margin_end((narrow_ ? 16 : 28) - outset);
    if (key == keys_.back()) row->set_margin_bottom(32);
    return row;
}

// Tries to carry a change over to the existing widgets and returns true when that is enough; false
// makes rebuild() bind the row again. The fields that can be marked in place are made equal in two
// copies first, so any difference left in the comparison means new widgets.
bool HistoryView::remark(const std::string& key, const RowInput& now, const RowInput& before) {
    RowInput a = now, b = before;
    a.matched = b.matched;
    a.brass = b.brass;
    if (auto* episode = std::get_if<history_rows::EpisodeInput>(&a.value)) {
        const auto* was = std::get_if<history_rows::EpisodeInput>(&b.value);
        if (!was || !history_rows::differsOnlyInMatchAndOpening(*episode, *was)) return false;
        // With the values known to differ only in match and opening, copying one over the other
        // leaves the comparison to judge the kept passages and the first and last flags.
        b.value = a.value;
    }
    if (!(a == b)) return false;
    Gtk::Widget* row = rowWidget(key);
    if (!row) return true;  // it builds from the new input when it comes in sight
    if (auto* episode = dynamic_cast<history_rows::EpisodeRow*>(row)) {
        const auto& input = std::get<history_rows::EpisodeInput>(now.value);
        if (input.expanded != std::get<history_rows::EpisodeInput>(before.value).expanded) {
            // The toggle eases the card open or shut; an opening to reveal a row is at once, so the
            // scroll that follows finds it at its height.
            std::optional<VeskAnimation> motion;
            if (key == toggled_) motion = VeskMotion::chosen(VeskMotion::disclose, DesignSystem::shared().reduceMotion());
            episode->disclose(input.expanded, motion);
        }
        episode->setMatch(input.matchedVisit, input.matchIsAI);
        return true;
    }
    if (auto* page = dynamic_cast<history_rows::PageRow*>(row)) {
        page->setMatched(now.matched, now.brass);
        return true;
    }
    // The widget has no way to take the mark in place, so it is built again.
    return false;
}

Gtk::Widget* HistoryView::rowWidget(const std::string& key) const { return timeline_->content(key); }

bool HistoryView::gliding() const { return scroll_->gliding(); }

// Sums the heights of the rows above each row, real ones where known and estimates elsewhere. A
// new summary and ribbon at 60 each put the third row at 120.
void HistoryView::placeRowTops() {
    rowTops_.clear();
    int top = 0;
    for (const auto& key : keys_) {
        rowTops_.push_back(top);
        top += standInHeight(key);
    }
}

bool HistoryView::onFirstScreen(guint position) const {
    // Only while the list shows its top; elsewhere rows come in as they are scrolled to.
    if (position >= rowTops_.size() || scroller_.get_vadjustment()->get_value() > 0) return false;
    int shown = scroller_.get_height();
    // Before the first allocation the scroller has no height, so the window's stands in for it.
    // With neither known, only rows within the reach itself count.
    if (shown <= 0) {
        if (const auto* root = dynamic_cast<const Gtk::Widget*>(get_root())) shown = root->get_height();
    }
    return rowTops_[position] < shown + LazyRow::kReach;
}

int HistoryView::standInHeight(const std::string& key) const {
    // A height measured when the row was last built beats any estimate, though it may date from
    // before the row changed.
    if (auto found = heights_.find(key); found != heights_.end()) return found->second;
    if (!day_) return 40;
    auto input = day_->inputs.find(key);
    if (input == day_->inputs.end()) return 40;
    if (std::holds_alternative<double>(input->second.value)) return 26;
    if (std::holds_alternative<hs::PendingRow>(input->second.value)) return 28;
    if (const auto* episode = std::get_if<history_rows::EpisodeInput>(&input->second.value)) {
        // An open card with 5 visits and 1 action comes to 80 + 140 + 40 = 260; the same card shut
        // comes to 80 + 24 + 40 = 144.
        int pages = episode->expanded ? 28 * static_cast<int>(episode->visits.size()) : 24;
        return 80 + pages + 40 * static_cast<int>(episode->actions.size());
    }
    return 60;
}

// Only the flag changes here. The columns themselves are chosen in size_allocate_vfunc, which the
// queued resize brings about.
void HistoryView::setShowsRecall(bool shows) {
    if (showsRecall_ == shows) return;
    showsRecall_ = shows;
    queue_resize();
    // The day column's headline task runs again when the day comes back.
    if (!shows) headlineKey_.clear();
    scheduleRebuild();
}

// The focus is set before the day is selected, so a rebuild caused by the new day already finds
// it. The last call is needed when day and layout both stay as they were and nothing else would
// redraw.
void HistoryView::showInDay(const HistoryVisit& visit, bool isAI) {
    focus_ = HistoryFocus{visit.id, isAI};
    history_.select(visit.visitedAt);
    setShowsRecall(false);
    scheduleRebuild();
}

// erase returns 0 for an episode that was shut, which then gets opened. A card opened by a match
// is in expanded_ and is held open by the match as well, so shutting it takes both the erase and
// the reset. The rebuild runs at once because toggled_ is set only during it; that is how remark
// knows which card to ease rather than switch.
void HistoryView::toggleEpisode(const std::string& id, bool hadMatch) {
    if (!expanded_.erase(id)) expanded_.insert(id);
    if (hadMatch) focus_.reset();
    toggled_ = id;
    rebuild();
    toggled_.clear();
}

// False for an unknown id and for keys that are not episodes, such as the ribbon.
bool HistoryView::showsMatch(const std::string& id) const {
    if (!day_) return false;
    auto found = day_->inputs.find(id);
    if (found == day_->inputs.end()) return false;
    const auto* episode = std::get_if<history_rows::EpisodeInput>(&found->second.value);
    return episode && episode->matchedVisit.has_value();
}

// The card is opened first, and the scroll waits a turn so that it aims at the list as it is after
// the rebuild.
void HistoryView::selectInRibbon(const std::string& id) {
    expanded_.insert(id);
    rebuild();
    main_loop::soon(life_, [this, id] { scroll_->scrollTo(id, false); });
}

void HistoryView::stepDay(int direction) { hs::stepDay(history_, direction); }

void HistoryView::clearThisDay() {
    // The menu entry is disabled on an empty day, but the method checks for itself as well.
    if (history_.visits.get().empty()) return;
    auto interval = history_.calendar().dayInterval(history_.day.get());
    std::set<std::string> ids;
    for (const auto& visit : history_.visits.get()) ids.insert(visit.id);
    auto keptToday = shared_.kept.passagesIn(ids, interval);
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    auto pages = static_cast<std::int64_t>(history_.visits.get().size());
    HistoryModel* history = &history_;
    // Without kept passages there is nothing to choose, so a plain confirmation will do; otherwise
    // the sheet asks whether they go too and passes the answer on.
    if (keptToday.empty()) {
        confirmClearDay(window, history_.day.get(), pages, history_.calendar(),
                        [history] { history->clear(history->day.get(), true); });
        return;
    }
    auto* sheet = new ClearDaySheet(window, history_.day.get(), pages, static_cast<std::int64_t>(keptToday.size()),
                                    [history](bool removeKept) { history->clear(history->day.get(), removeKept); },
                                    history_.calendar());
    present(sheet);
}

void HistoryView::showSites() {
    auto* sheet = new HistorySitesSheet(dynamic_cast<Gtk::Window*>(get_root()), history_);
    present(sheet);
}

void HistoryView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                int& naturalBaseline) const {
    // The sizes are fixed and the children are not asked, so a long title in a row cannot force
    // the window wider. A baseline of -1 means there is none.
    minimumBaseline = naturalBaseline = -1;
    minimum = orientation == Gtk::Orientation::HORIZONTAL ? 300 : 200;
    natural = orientation == Gtk::Orientation::HORIZONTAL ? 1000 : 700;
}

void HistoryView::size_allocate_vfunc(int width, int height, int baseline) {
    columns_ = hs::columns(width, showsRecall_);
    if (columns_.wide) {
        // The find-a-page column gets what it needs at a large text size; the day column gives way.
        int least = 0, natural = 0, ignored = 0;
        recallBox_.measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, ignored, ignored);
        if (least > columns_.recallWidth) {
            // Never more than half the width: at 1000, a column needing 400 gets 400 and leaves
            // 600 for the day, while one needing 700 is held to 500.
            columns_.recallWidth = std::min(least, width / 2);
            columns_.dayWidth = width - columns_.recallWidth;
        }
    }
    bool narrow = !columns_.wide;
    if (narrow != narrow_) {
        // Stored at once so that a further allocation before the next turn does not post the work
        // again. The header and rows are not touched here, since changing widgets during an
        // allocation would ask for another layout from inside it.
        narrow_ = narrow;
        // The header and the rows' margins follow the layout on the next turn.
        main_loop::soon(life_, [this] {
            buildHeader();
            rebuildAll_ = true;
            rebuild();
        });
    }
    // Child visibility takes a column off the screen without changing its own visible property.
    dayColumn_.set_child_visible(columns_.showsDay);
    recallBox_.set_child_visible(columns_.showsRecall);
    backToDay_->set_visible(!columns_.wide);
    if (columns_.showsDay) {
        header_.fit(columns_.dayWidth, columns_.wide && columns_.showsRecall);
        dayColumn_.size_allocate({0, 0, columns_.dayWidth, height}, baseline);
    }
    if (columns_.showsRecall) {
        // Standing alone, the find-a-page column starts at the left edge and takes the full width.
        int x = columns_.wide ? columns_.dayWidth : 0;
        int w = columns_.wide ? columns_.recallWidth : width;
        recallBox_.size_allocate({x, 0, w, height}, baseline);
    }
}

void HistoryView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // A hidden column was given no allocation in this layout, so it must not be drawn either.
    if (columns_.showsDay) snapshot_child(dayColumn_, snapshot);
    if (columns_.showsRecall) snapshot_child(recallBox_, snapshot);
}

}  // namespace vesk

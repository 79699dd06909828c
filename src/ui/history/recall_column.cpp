/*
 * Builds the column for searching history: a query box with mode, day and site controls above a
 * results area that is emptied and rebuilt whole. Submitting picks the agent or the word search
 * and writes to the history model; the model's change signals come back through scheduleResults,
 * which folds them into one later turn running updateControls and then buildResults. The day and
 * site filters belong to the column and are applied while results are built, so changing one sorts
 * through what was already found without searching again. The query box has to be built before
 * updateControls runs, since that uses its field and mode switch unchecked. Cards new to an
 * agent's answer are handed to a short entrance animation driven by a frame tick.
 */
#include "ui/history/recall_column.h"

#include <algorithm>
#include <cmath>

#include <giomm/menu.h>
#include <glibmm/markup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include "core/base/next_turn.h"
#include "core/history/day_headlines.h"
#include "core/memory/kept_passages_model.h"
#include "core/site/address.h"
#include "core/site/title_cleaner.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/design_system.h"
#include "ui/design/fade.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/history/history_styles.h"
#include "ui/history/history_widgets.h"

namespace vesk {
namespace {

using history_widgets::hex;
using history_widgets::text;

namespace hs = history_screen;
using Filter = HistoryDayLayout::DayFilter;
using Token = VeskColor::Token;
using AIState = HistoryModel::AISearch::State;

// Serves both the chip's title and the menu items, so the two read alike. The return after the
// switch covers a value outside the enumeration.
std::string dayTitle(Filter filter) {
    switch (filter) {
    case Filter::any: return "Any day";
    case Filter::today: return "Today";
    case Filter::yesterday: return "Yesterday";
    case Filter::week: return "Past 7 days";
    case Filter::month: return "Past 30 days";
    }
    return "Any day";
}

// Runs again on each updateControls, so it has to stand repeating: set_child replaces the previous
// row instead of adding one, and "active" is taken off as well as put on.
void chip(Gtk::MenuButton& button, const std::string& symbol, const std::string& title, bool active) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(symbol));
    image->set_pixel_size(11);
    row->append(*image);
    auto* label = text(title, {"s115"});
    label->set_single_line_mode(true);
    row->append(*label);
    button.set_child(*row);
    button.set_always_show_arrow(false);
    button.add_css_class("vesk-history-chip");
    if (active) button.add_css_class("active");
    else button.remove_css_class("active");
    accessibility::nameFromContent(button);
}

// The excerpt with its matched words on a marked background; ranges outside the text are skipped.
std::string excerptMarkup(const HistoryDayLayout::Excerpt& excerpt, bool isAI) {
    // Matches are counted in graphemes while substr counts bytes, and bounds translates between
    // them, with one more entry than there are graphemes. For "né!" the bounds are 0, 1, 3, 4 and
    // the count is 3; the match from 1 to 2 becomes substr(1, 2), which is "é".
    auto bounds = graphemes::boundaries(excerpt.text);
    std::size_t count = bounds.empty() ? 0 : bounds.size() - 1;
    auto appearance = DesignSystem::shared().appearance();
    // The alpha is scaled to Pango's 16-bit range: 0.25 gives 16384. The clamp's lower end is 1
    // because Pango's markup does not take 0. The string built from it holds the inner quotes
    // between the two attributes; the outer ones come from the span below.
    VeskRGBA mark = VeskColor{isAI ? Token::brassMark : Token::selection}.resolved(appearance);
    // The mark is translucent as its token is; markup colours carry no alpha of their own.
    std::string background = hex(mark) + "\" bgalpha=\"" +
                             std::to_string(std::clamp<long>(std::lround(mark.alpha * 65535), 1, 65535));
    std::string ink = hex(VeskColor{Token::ink}.resolved(appearance));
    std::string out;
    std::size_t at = 0;
    for (auto [from, to] : excerpt.matches) {
        // Matches are expected in ascending order. After one from 2 to 5, one from 4 to 7 is
        // skipped as overlapping, while one from 5 to 6 is drawn. Empty text without bounds has a
        // count of 0, so no range gets as far as indexing them.
        if (to > count || from < at || from >= to) continue;
        // Each piece is escaped by itself, as page text may hold "<" or "&", which Pango would
        // read as markup and then refuse the whole label.
        out += Glib::Markup::escape_text(excerpt.text.substr(bounds[at], bounds[from] - bounds[at]));
        out += "<span background=\"" + background + "\" foreground=\"" + ink + "\">" +
               Glib::Markup::escape_text(excerpt.text.substr(bounds[from], bounds[to] - bounds[from])) + "</span>";
        at = to;
    }
    // The rest after the last drawn match, or the whole text when none was drawn.
    out += Glib::Markup::escape_text(excerpt.text.substr(bounds.empty() ? 0 : bounds[at]));
    return out;
}

// A result's shape under a brass sweep while the search runs.
Gtk::Widget* resultSkeleton(bool wide) {
    auto* skeleton = Gtk::make_managed<Gtk::Overlay>();
    auto* shape = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    shape->add_css_class("vesk-history-result");
    auto bar = [](int width, int height) {
        auto* made = Gtk::make_managed<Gtk::Box>();
        made->add_css_class("vesk-history-skeleton-bar");
        made->set_size_request(width, height);
        // A width of -1 asks GTK for no particular width, so such a bar fills the line; the others
        // keep their requested width at the start.
        made->set_halign(width < 0 ? Gtk::Align::FILL : Gtk::Align::START);
        return made;
    };
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    head->append(*bar(16, 16));
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    lines->append(*bar(wide ? 200 : 160, 10));
    lines->append(*bar(120, 8));
    head->append(*lines);
    shape->append(*head);
    shape->append(*bar(-1, 8));
    shape->append(*bar(180, 8));
    skeleton->set_child(*shape);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_opacity(0.5);
    skeleton->add_overlay(*sweep);
    // Keeps the sweep, which is laid over the shape, from painting outside the skeleton.
    skeleton->set_overflow(Gtk::Overflow::HIDDEN);
    // The shapes say nothing a reader could use; the line above them in the searching block
    // already tells that a search is running.
    accessibility::hide(*skeleton);
    return skeleton;
}

}  // namespace

// kept and otherMachines may be null, and each use checks for it. The controls are built first,
// then the observers are connected, and last the first fill runs directly, so the column is
// complete when the constructor returns.
RecallColumn::RecallColumn(HistoryModel& history, IntelligenceAvailability availability, HistoryRowContext rows,
                           KeptPassagesModel* kept, ShowInDay showInDay, Preferences& preferences,
                           Published<std::vector<MachineTabs>>* otherMachines)
    : history_(history),
      availability_(availability),
      rows_(std::move(rows)),
      kept_(kept),
      showInDay_(std::move(showInDay)),
      preferences_(preferences),
      otherMachines_(otherMachines) {
    history_styles::install();
    add_css_class("vesk-history");
    add_css_class("vesk-history-recall");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    column_.set_margin_start(20);
    column_.set_margin_end(20);
    column_.set_margin_top(22);
    column_.set_margin_bottom(24);
    auto* heading = Gtk::make_managed<Gtk::Label>("Find a page you remember");
    heading->set_xalign(0);
    heading->add_css_class("ink3");
    Pango::AttrList attributes;
    auto font = Pango::Attribute::create_attr_font_desc(vesk_font::eyebrow(14, VeskChromeType::serif));
    attributes.insert(font);
    heading->set_attributes(attributes);
    accessibility::heading(*heading, 2);
    column_.append(*heading);
    buildBox();
    column_.append(box_);
    signIn_.set_margin_top(12);
    auto* note = text("Sign in to Claude Code or Codex to find pages by describing them.", {"ink2", "s125"});
    note->set_wrap(true);
    signIn_.append(*note);
    auto* settings = vesk_controls::button({"Open Settings"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    settings->set_halign(Gtk::Align::START);
    settings->set_focus_on_click(false);
    settings->signal_clicked().connect([this] {
        preferences_.set<std::string>("VeskSettingsPane", "agents");
        activate_action("app.settings");
    });
    signIn_.append(*settings);
    column_.append(signIn_);
    column_.append(results_);
    set_child(column_);

    // Handlers ask for a rebuild instead of doing it, since one search changes several of these
    // values in a row.
    auto redraw = [this] { scheduleResults(); };
    for (auto* signal : {&history_.textResults.changed(), &history_.aiMatches.changed(), &history_.recentSearches.changed(),
                         &history_.textQuery.changed()}) {
        observations_ += signal->connect(redraw);
    }
    observations_ += history_.aiSearch.observe([this] { scheduleResults(); });
    if (otherMachines_) observations_ += otherMachines_->changed().connect(redraw);
    // The design system is shared and can outlast the history model. The closure carries its own
    // copy of the model's lifetime, so it can ask whether the model is over without touching it,
    // and then detaches the column instead of redrawing.
    observations_ += DesignSystem::shared().changed().connect([this, life = history_.lifetime()] {
        if (life.isOver()) return stopObserving();
        scheduleResults();
    });
    observations_ += history_.query.observe([this] {
        // An edit made in the field is already shown there; writing it back while the user types
        // would disturb the caret.
        if (settingQuery_) return;
        // Changes from elsewhere, such as a recent search being run again, reach the field here.
        // Equal text is left alone.
        if (field_->text() != history_.query.get()) field_->replaceText(history_.query.get());
    });
    updateControls();
    buildResults();
}

// Detaches the column from the model: it ends the life that deferred row clicks are scheduled
// against, clears the field's focus callback, cuts the subscriptions and cancels a rebuild still
// waiting for its turn.
void RecallColumn::stopObserving() {
    life_.end();
    if (field_) field_->focusChanged = nullptr;
    observations_.cut();
    rebuildSoon_.cancel();
}

void RecallColumn::buildBox() {
    box_.add_css_class("vesk-history-query");
    box_.set_margin_top(10);
    field_ = Gtk::make_managed<VeskTextArea>("", "Describe the page you remember", 2, 4, 20);
    // The model's query is filled in before the edit handler is connected, so reopening the column
    // does not count as typing.
    field_->setText(history_.query.get());
    field_->signalSubmit().connect([this] { submit(); });
    field_->signalEdited().connect([this](const std::string& value) {
        // Raised just around the write, so the query observer can tell this edit from a change
        // made elsewhere.
        settingQuery_ = true;
        history_.query.set(value);
        settingQuery_ = false;
        // Typing alone never searches, in either mode: Return does. Emptying the field drops what
        // was found; the day range stays.
        bool clearing = history_.textQuery.get().has_value() || history_.aiSearch.get().state != AIState::idle;
        // Text of nothing but spaces counts as empty. Without a text query or an agent search in
        // some state there is nothing to drop, so deleting text that was never searched for leaves
        // the model alone.
        if (unicode::trimmed(value).empty() && clearing) {
            history_.clearSearch();
            // The offered sites come from the results, so a chosen one loses its meaning when they
            // go.
            siteFilter_.reset();
            updateControls();
        }
    });
    field_->focusChanged = [this](bool focused) {
        if (focused) box_.add_css_class("focused");
        else box_.remove_css_class("focused");
    };
    box_.append(*field_);
    auto click = Gtk::GestureClick::create();
    // A click on the box's padding, outside the text itself, also puts the caret in the field.
    click->signal_released().connect([this](int, double, double) { field_->view().grab_focus(); });
    box_.add_controller(click);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    modes_ = Gtk::make_managed<VeskSegmented>(std::vector<VeskSegmented::Option>{{"Describe"}, {"Exact words"}},
                                              "Search by", 26);
    modes_->signalChanged().connect([this](int index) {
        // updateControls moves the switch under showingMode_; without this check, a mode shown
        // because of availability would be stored as the user's choice. Index 0 is the first
        // option given above.
        if (!showingMode_) chooseMode(index == 0 ? hs::RecallMode::describe : hs::RecallMode::exact);
    });
    row->append(*modes_);
    history_widgets::tooltip(dayMenu_, "Show pages from a day range");
    history_widgets::tooltip(siteMenu_, "Show pages from one site");
    row->append(dayMenu_);
    row->append(siteMenu_);
    box_.append(*row);

    actions_ = Gio::SimpleActionGroup::create();
    // Stateful, so the menu checks the range in force.
    auto day = Gio::SimpleAction::create_radio_string("day", std::string(HistoryDayLayout::rawValue(dayFilter_)));
    // A GIO action with an activate handler no longer changes its own state. setDayFilter leads to
    // updateControls, which sets the state and so moves the menu's mark.
    day->signal_activate().connect([this](const Glib::VariantBase& value) {
        auto raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        // A value that names no known range is ignored and the current filter stays.
        if (auto filter = HistoryDayLayout::dayFilter(raw.raw())) setDayFilter(*filter);
    });
    actions_->add_action(day);
    auto site = Gio::SimpleAction::create("site", Glib::VariantType("s"));
    site->signal_activate().connect([this](const Glib::VariantBase& value) {
        std::string raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        // An empty target means no site filter, which differs from a filter on a site with an
        // empty name.
        setSiteFilter(raw.empty() ? std::nullopt : std::optional<std::string>(raw));
    });
    actions_->add_action(site);
    // The prefix has to match the "recall.day" and "recall.site" names the menu items use.
    // Installed on the column, the group is found from the menu buttons inside it.
    insert_action_group("recall", actions_);
}

std::string RecallColumn::placeholder() const {
    if (availability_ == IntelligenceAvailability::unavailable) return "Search your history";
    return mode() == hs::RecallMode::describe ? "Describe it: what it showed, where you found it, roughly when"
                                              : "Words on the page, its title or site";
}

// Worked out afresh on each call from the availability and the stored preference, so there is no
// cached mode to keep in step. A mode forced by availability leaves the stored choice as it was.
hs::RecallMode RecallColumn::mode() const {
    return hs::effectiveMode(availability_, preferences_.get<std::string>(kModeKey, "describe"));
}

// The same value again costs no rebuild. A new one changes the controls at once and the results on
// the next turn.
void RecallColumn::setAvailability(IntelligenceAvailability availability) {
    if (availability == availability_) return;
    availability_ = availability;
    updateControls();
    scheduleResults();
}

// Starts no search. The mode decides what the next submit does, and which sentence stands in for
// empty results at the next rebuild.
void RecallColumn::chooseMode(hs::RecallMode mode) {
    preferences_.set<std::string>(kModeKey, mode == hs::RecallMode::describe ? "describe" : "exact");
    updateControls();
}

// The menu and chip follow at once. The results found earlier are filtered again on the next turn,
// so going back to a wider range brings the hidden ones back.
void RecallColumn::setDayFilter(Filter filter) {
    dayFilter_ = filter;
    updateControls();
    scheduleResults();
}

// No value means any site. As with the day, this narrows what is already held by the model.
void RecallColumn::setSiteFilter(std::optional<std::string> site) {
    siteFilter_ = std::move(site);
    updateControls();
    scheduleResults();
}

// Brings each control in line with the present mode, filters and results. It reads state and
// writes widgets, so it can be called after any change and more than once; the callers that change
// a filter or the mode rely on that.
void RecallColumn::updateControls() {
    bool describe = mode() == hs::RecallMode::describe;
    field_->setPlaceholder(placeholder());
    accessibility::label(field_->view(), describe ? "Describe the page you remember" : "Words on the page");
    // The agent's caret while describing.
    if (describe) field_->view().add_css_class("agent");
    else field_->view().remove_css_class("agent");
    // The opposite class goes first, as the styles would otherwise see both after a change of
    // mode.
    box_.remove_css_class(describe ? "exact" : "describe");
    box_.add_css_class(describe ? "describe" : "exact");
    modes_->set_visible(availability_ != IntelligenceAvailability::unavailable);
    // Showing the effective mode stores nothing.
    showingMode_ = true;
    if (modes_->selected() != (describe ? 0 : 1)) modes_->select(describe ? 0 : 1);
    showingMode_ = false;
    signIn_.set_visible(availability_ == IntelligenceAvailability::unavailable);

    chip(dayMenu_, "calendar", dayTitle(dayFilter_), dayFilter_ != Filter::any);
    auto ranges = Gio::Menu::create();
    for (auto filter : HistoryDayLayout::allDayFilters()) {
        auto item = Gio::MenuItem::create(dayTitle(filter), "");
        item->set_action_and_target("recall.day",
                                    Glib::Variant<Glib::ustring>::create(std::string(HistoryDayLayout::rawValue(filter))));
        ranges->append_item(item);
    }
    // Sets the state without activating the action, so showing the range in force does not come
    // back through setDayFilter.
    if (auto day = actions_ ? std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("day")) : nullptr)
        day->set_state(Glib::Variant<Glib::ustring>::create(std::string(HistoryDayLayout::rawValue(dayFilter_))));
    auto days = Gio::Menu::create();
    days->append_section("Day", ranges);
    history_widgets::menuOnOpen(dayMenu_, days);

    chip(siteMenu_, "globe", siteFilter_.value_or("Any site"), siteFilter_.has_value());
    auto sites = Gio::Menu::create();
    auto any = Gio::MenuItem::create("Any site", "");
    any->set_action_and_target("recall.site", Glib::Variant<Glib::ustring>::create(""));
    sites->append_item(any);
    // Taken from the unfiltered results: with one site chosen, the menu still offers the others to
    // switch to. Agent matches go in ahead of the word hits.
    std::vector<HistoryVisit> all;
    for (const auto& match : history_.aiMatches.get()) all.push_back(match.visit);
    for (const auto& visit : history_.textResults.get()) all.push_back(visit);
    auto offered = HistoryDayLayout::sitesIn(all, 8);
    if (!offered.empty()) {
        auto section = Gio::Menu::create();
        for (const auto& site : offered) {
            // The label is prepared for display while the target keeps the site as it is, since
            // the target comes back as the filter and is compared with the visits' sites.
            auto item = Gio::MenuItem::create(menu_label::verbatim(site), "");
            item->set_action_and_target("recall.site", Glib::Variant<Glib::ustring>::create(site));
            section->append_item(item);
        }
        sites->append_section(section);
    }
    history_widgets::menuOnOpen(siteMenu_, sites);
}

// Describe mode falls back to the word search unless the agent is ready, so Return still does
// something while it is not.
void RecallColumn::submit() {
    if (mode() == hs::RecallMode::describe && availability_ == IntelligenceAvailability::ready) runAI();
    else runText();
}

void RecallColumn::runText() {
    std::string query(unicode::trimmed(history_.query.get()));
    // Return on an empty field clears the earlier search, which puts recent searches and other
    // machines' tabs back.
    if (query.empty()) {
        history_.clearSearch();
        return;
    }
    // A site picked from the last results could hide every new one. The day range is kept, as it
    // does not depend on what was found.
    siteFilter_.reset();
    history_.searchText();
    history_.rememberSearch(query, false);
    updateControls();
}

void RecallColumn::runAI() {
    std::string query(unicode::trimmed(history_.query.get()));
    // Also guards calls that come from elsewhere than submit. Unlike runText, it leaves the
    // existing results alone on an empty query.
    if (query.empty() || availability_ != IntelligenceAvailability::ready) return;
    siteFilter_.reset();
    // The word search runs beside the agent: its hits follow the described matches, and stand in
    // for them if the agent fails. It is skipped when the text query is already this one; with no
    // text query yet the comparison is unequal, so it runs.
    if (history_.textQuery.get() != query) history_.searchText();
    history_.findWithAI();
    history_.rememberSearch(query, true);
    updateControls();
}

// The preference goes first, as mode() reads it, and the query next, as both searches take their
// text from the model. A described search run without a ready agent becomes a word search and is
// remembered as one.
void RecallColumn::runRecent(const RecentHistorySearch& search) {
    preferences_.set<std::string>(kModeKey, search.describe ? "describe" : "exact");
    history_.query.set(search.query);
    if (search.describe && availability_ == IntelligenceAvailability::ready) runAI();
    else runText();
    // Both searches return early on an empty query, before updating the controls themselves; the
    // mode stored above still has to show.
    updateControls();
}

// Results go on the next turn of the main loop, never inside the click of one of their buttons.
void RecallColumn::scheduleResults() {
    // Further requests join the one already waiting: a text search that changes both its query and
    // its results leads to one rebuild.
    if (!rebuildSoon_.isPending()) rebuildSoon_.once(std::chrono::milliseconds(0), [this] {
        // Goes first so that the site menu is drawn from the same results as the cards.
        updateControls();
        buildResults();
    });
}

void RecallColumn::buildResults() {
    // These are plain pointers to cards that are about to be removed and destroyed. A tick left
    // running from the last entrance would otherwise reach them on the next frame.
    entering_.clear();
    while (auto* child = results_.get_first_child()) results_.remove(*child);
    // Read once, so that a rebuild running across midnight judges every visit against the same
    // day.
    Date now = vesk::now();
    const Calendar& calendar = rows_.calendar;
    std::vector<HistoryMatch> matches;
    for (const auto& match : history_.aiMatches.get()) {
        // Each match is passed as a list of one, which applies the same day and site rules as for
        // word hits and keeps the match's reason and place in the order.
        if (!HistoryDayLayout::filter({match.visit}, dayFilter_, siteFilter_, now, calendar).empty()) matches.push_back(match);
    }
    std::vector<HistoryVisit> words;
    for (const auto& visit : HistoryDayLayout::filter(history_.textResults.get(), dayFilter_, siteFilter_, now, calendar)) {
        // A visit found both ways is shown once, as a described match, because that card carries
        // the reason.
        bool described = std::any_of(matches.begin(), matches.end(), [&](const auto& m) { return m.visit.id == visit.id; });
        if (!described) words.push_back(visit);
    }
    // Marks the words that were searched for, not those typed since. The field's text stands in
    // when no text search has been made.
    auto terms = HistoryDayLayout::terms(history_.textQuery.get().value_or(std::string(unicode::trimmed(history_.query.get()))));
    std::int64_t total = history_.totalVisits();
    const auto& search = history_.aiSearch.get();
    // The first build has no earlier state and so does not fade. New word results while the agent
    // stays idle do not fade either.
    const bool stateChanged = shownState_ && *shownState_ != search.state;
    shownState_ = search.state;
    std::set<std::string> described;

    auto caption = [&](std::int64_t count) {
        if (count < 1) return;
        auto* line = text(hs::caption(count, total), {"ink3", "s115"});
        line->set_margin_top(14);
        results_.append(*line);
    };
    auto emptyLine = [&](const std::string& sentence) {
        auto* line = text(sentence, {"ink2", "s125"});
        line->set_wrap(true);
        line->set_margin_top(10);
        results_.append(*line);
    };
    // At most 30 cards are made, while the caption above is given the full number: 45 hits are
    // captioned as 45 and shown as 30.
    auto wordCards = [&](const std::optional<std::string>& heading) {
        if (words.empty()) return;
        if (heading) {
            auto* title = text(*heading, {"vesk-eyebrow", "ink3"});
            title->set_margin_top(16);
            results_.append(*title);
        }
        for (std::size_t i = 0; i < words.size() && i < 30; ++i) {
            // One card gets the larger form: the first hit of a plain word search. Under a
            // heading, or after an agent search that failed or found nothing, all word cards are
            // small.
            bool top = i == 0 && !heading && search.state == AIState::idle;
            auto* made = card(words[i], std::nullopt, top, false, terms);
            made->set_margin_top(10);
            results_.append(*made);
        }
    };
    const char* describeEmpty = "Nothing matches that description. Try a site name or roughly when you saw it.";
    switch (search.state) {
    case AIState::searching: {
        results_.append(*searchingBlock(total));
        break;
    }
    case AIState::failed: {
        results_.append(*failedRow(search.message));
        // The word search does not depend on the agent, so its hits are still offered below the
        // failure.
        wordCards(std::nullopt);
        break;
    }
    case AIState::done: {
        // Counted after filtering and without doubles: 3 matches and 12 other word hits give 15.
        std::int64_t count = static_cast<std::int64_t>(matches.size() + words.size());
        caption(count);
        if (count == 0) emptyLine(describeEmpty);
        for (std::size_t i = 0; i < matches.size(); ++i) {
            auto* made = card(matches[i].visit, matches[i].reason, i == 0, true, terms);
            made->set_margin_top(10);
            results_.append(*made);
            described.insert(matches[i].visit.id);
            // Cards whose visit was already described in the last build appear in place, so a
            // change of theme or filter does not replay their entrance. The index sets each new
            // card's delay.
            if (!describedShown_.contains(matches[i].visit.id)) entering_.emplace_back(made, static_cast<int>(i));
        }
        // "Also" needs something before it, so without described matches the word hits stand
        // without a heading.
        wordCards(matches.empty() ? std::nullopt : std::optional<std::string>("Also containing these words"));
        if (!history_.recentSearches.get().empty()) results_.append(*recent());
        break;
    }
    case AIState::idle:
        // A text query that is set means a search was made, even if it found nothing. Without one
        // the column shows its starting content.
        if (history_.textQuery.get()) {
            caption(static_cast<std::int64_t>(words.size()));
            if (words.empty()) {
                emptyLine(mode() == hs::RecallMode::exact ? "No page has these words. Try fewer words or part of the site name."
                                                           : describeEmpty);
            }
            wordCards(std::nullopt);
        } else {
            if (!history_.recentSearches.get().empty()) results_.append(*recent());
            if (otherMachines_ && !otherMachines_->get().empty()) results_.append(*machines(otherMachines_->get()));
        }
        break;
    }
    // Stays empty in every state but done. A new search passes through searching, so its matches
    // all enter again, even those shown before.
    describedShown_ = std::move(described);
    startEntrance(stateChanged);
}

// While the search runs: what it looks through, a way to cancel, and three results' shapes.
Gtk::Widget* RecallColumn::searchingBlock(std::int64_t total) {
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    block->set_margin_top(14);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*Gtk::make_managed<Spinner>(12, false, true));
    auto* looking = text(hs::lookingThrough(total), {"ink3", "s115"});
    looking->set_hexpand(true);
    row->append(*looking);
    auto* cancel = vesk_controls::button({"Cancel"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    cancel->set_focus_on_click(false);
    // Called directly from the click: the state change it brings schedules the rebuild for a later
    // turn, so this button is not removed while its signal is still being handled.
    cancel->signal_clicked().connect([this] { history_.cancelAISearch(); });
    row->append(*cancel);
    block->append(*row);
    for (bool wide : {true, false, false}) block->append(*resultSkeleton(wide));
    return block;
}

Gtk::Widget* RecallColumn::failedRow(const std::string& message) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_margin_top(14);
    auto* label = StartActionLabelStyle::label("Couldn’t search just now.", "exclamationmark.circle");
    label->add_css_class("bad");
    label->add_css_class("s125");
    // The detailed message is kept to the tooltip; the row itself shows a fixed sentence.
    history_widgets::tooltip(*label, message);
    row->append(*label);
    auto* retry = vesk_controls::button({"Try again"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    retry->set_focus_on_click(false);
    retry->signal_clicked().connect([this] { history_.retryAISearch(); });
    row->append(*retry);
    return row;
}

// A rebuild during a fade keeps the fade wanted even if the state did not change again, and since
// the start time is reset, it runs from the beginning.
void RecallColumn::startEntrance(bool areaFades) {
    areaFading_ = areaFading_ || areaFades;
    if (entering_.empty() && !areaFading_) return;
    entranceStart_ = VeskFade::now();
    // The first step is taken before any frame is drawn, so new cards do not flash at full
    // opacity. It also ends the matter here if there is nothing left to move.
    if (!stepEntrance()) return;
    // A tick still running from an earlier entrance is reused, as it reads the new start time and
    // cards.
    if (!entranceTick_.running()) {
        entranceTick_.start(results_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            bool more = stepEntrance();
            if (!more) entranceTick_.stop();
            return more;
        });
    }
}

// One frame of the entrance; false once everything stands in place.
bool RecallColumn::stepEntrance() {
    constexpr VeskAnimation ease{VeskAnimation::Curve::easeOut, 0.2};
    const bool reduce = DesignSystem::shared().reduceMotion();
    const VeskAnimation& curve = VeskMotion::chosen(ease, reduce);
    const double elapsed = VeskFade::now() - entranceStart_;
    // Time before a card's turn counts as 0, and the clamp keeps the opacity in range whatever the
    // curve returns.
    auto at = [&](double t) { return t <= 0 ? 0.0 : std::clamp(curve.progress(t), 0.0, 1.0); };
    bool moving = false;
    if (areaFading_) {
        double level = at(elapsed);
        results_.set_opacity(level);
        areaFading_ = level < 1;
        moving = areaFading_;
    }
    for (auto [card, index] : entering_) {
        // Each card starts 0.04 seconds after the one before: index 3 waits 0.12 seconds, so at
        // 0.1 it is still at 0. With reduced motion they all start together.
        double level = at(elapsed - (reduce ? 0 : 0.04 * index));
        card->set_opacity(level);
        // The card rises into its resting margin of 10, the same that buildResults gave it: 14 at
        // level 0, 12 at a half, 10 at the end. With reduced motion only the opacity changes.
        card->set_margin_top(10 + (reduce ? 0 : static_cast<int>(std::lround(4 * (1 - level)))));
        moving = moving || level < 1;
    }
    // The last step has already written full opacity and the resting margin, so the pointers can
    // go.
    if (!moving) entering_.clear();
    return moving;
}

// The handlers below hold copies of the visit, since the model's lists may be replaced while the
// card is still shown.
Gtk::Widget* RecallColumn::card(const HistoryVisit& visit, std::optional<std::string> reason, bool isTop, bool isAI,
                                const std::vector<std::string>& terms) {
    // A kept passage is preferred to the text stored with the visit, and is marked with the same
    // terms.
    std::optional<KeptPassage> passage = kept_ ? kept_->excerpt(visit, terms) : std::nullopt;
    std::optional<HistoryDayLayout::Excerpt> excerpt =
        passage ? std::optional(HistoryDayLayout::keptExcerpt(passage->quote, terms, 260))
                : HistoryDayLayout::excerpt(visit.textExcerpt, terms, 220);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    content->add_css_class("vesk-history-result");
    if (isTop && isAI) content->add_css_class("top-brass");

    content->append(*resultHead(visit));

    // Lower agent matches without a kept passage show their reason alone; the top card, word hits
    // and kept passages show the excerpt too.
    if (excerpt && (isTop || !isAI || passage)) {
        auto* block = Gtk::make_managed<Gtk::Label>();
        block->set_markup(excerptMarkup(*excerpt, isAI));
        block->set_xalign(0);
        clampLines(*block, isTop ? 4 : 2);
        block->add_css_class("vesk-history-excerpt");
        block->add_css_class("s12");
        block->set_margin_top(7);
        content->append(*block);
    }
    // Word hits come without a reason, so this row belongs to described matches.
    if (reason && !reason->empty()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        row->set_margin_top(7);
        auto* glyph = Gtk::make_managed<ActivityGlyph>(13, false, "Written by Vesk");
        glyph->set_valign(Gtk::Align::START);
        glyph->set_margin_top(2);
        row->append(*glyph);
        auto* why = text(hs::keepingLastWords(*reason), {"ink2", "s12"});
        why->set_wrap(true);
        why->set_hexpand(true);
        row->append(*why);
        content->append(*row);
    }
    // Holds the callback and the visit but not the column, because the call is deferred and must
    // still work if the column has gone by then.
    auto showInDay = [show = showInDay_, visit, isAI] {
        if (show) show(visit, isAI);
    };
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    actions->set_margin_top(9);
    auto size = isTop ? VeskButtonStyle::Size::regular : VeskButtonStyle::Size::small;
    auto* open = vesk_controls::button({"Open"}, {isTop ? VeskButtonStyle::Kind::primary : VeskButtonStyle::Kind::secondary, size});
    open->set_focus_on_click(false);
    open->signal_clicked().connect([actions = rows_.actions, visit] {
        if (actions.open) actions.open(visit);
    });
    actions->append(*open);
    auto* show = vesk_controls::button({"Show in day"}, {VeskButtonStyle::Kind::quiet, size});
    show->set_focus_on_click(false);
    show->signal_clicked().connect([showInDay] {
        // After the click returns: showing the day closes this column.
        main_loop::soon(showInDay);
    });
    actions->append(*show);
    actions->set_visible(isTop);
    content->append(*actions);
    // The top card's buttons stay in view; the others show theirs while the pointer is over the
    // card.
    if (!isTop) {
        onHover(*content, [actions](bool inside) { actions->set_visible(inside); });
    }
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([content, open = rows_.actions.open, visit](int, double x, double y) {
        // Walks up from the widget under the pointer to the card. Meeting a button on the way
        // means the click was the button's own, and the page must not be opened a second time.
        for (Gtk::Widget* at = content->pick(x, y); at && at != content; at = at->get_parent()) {
            if (dynamic_cast<Gtk::Button*>(at)) return;
        }
        if (open) open(visit);
    });
    content->add_controller(click);
    history_widgets::tooltip(*content, visit.url);
    // The menu defers showing the day just as the button does, and for the same reason.
    history_rows::attachVisitMenu(*content, visit, rows_.actions, [showInDay] { main_loop::soon(showInDay); });
    return content;
}

// The page's icon beside its title and when it was seen.
Gtk::Widget* RecallColumn::resultHead(const HistoryVisit& visit) {
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<FaviconView>(16, VeskColor{Token::paperRaised});
    // An address that does not parse gives the icon neither a page nor an image. The icon lookup
    // is optional as well.
    if (parseAddress(visit.url)) {
        icon->setPageURL(visit.url);
        if (rows_.icon) icon->setIcon(rows_.icon(visit.url));
    }
    icon->set_valign(Gtk::Align::START);
    icon->set_margin_top(1);
    head->append(*icon);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    // An untitled page is named by its address, so the card has something to read and click.
    std::string title =
        TitleCleaner::clean(visit.title.empty() ? visit.url : visit.title, std::optional<std::string_view>(visit.url));
    auto* titleLabel = text(title, {"ink", "s13"});
    clampLines(*titleLabel, 2);
    Pango::AttrList bold;
    auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
    bold.insert(weight);
    titleLabel->set_attributes(bold);
    names->append(*titleLabel);
    auto* meta = text(hs::resultMeta(visit, vesk::now(), rows_.calendar), {"ink3", "s115"});
    meta->set_ellipsize(Pango::EllipsizeMode::END);
    names->append(*meta);
    names->set_hexpand(true);
    head->append(*names);
    return head;
}

Gtk::Widget* RecallColumn::recent() {
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    block->set_margin_top(18);
    auto* heading = text("Recent searches", {"vesk-eyebrow", "ink3"});
    heading->set_margin_bottom(4);
    block->append(*heading);
    for (const auto& search : history_.recentSearches.get()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* clock = Gtk::make_managed<Gtk::Image>();
        clock->set_from_icon_name(symbols::iconName("clock.arrow.circlepath"));
        clock->set_pixel_size(12);
        row->append(*clock);
        auto* query = text(search.query, {"s125"});
        query->set_ellipsize(Pango::EllipsizeMode::END);
        query->set_single_line_mode(true);
        query->set_hexpand(true);
        row->append(*query);
        row->append(*text(VeskTime::dayLabel(search.date, vesk::now(), rows_.calendar), {"ink3", "s11"}));
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->add_css_class("vesk-history-row-button");
        button->add_css_class("vesk-history-recent");
        button->set_child(*row);
        accessibility::nameFromContent(*button);
        // Deferred because running the search changes the results area this button sits in. The
        // search is copied, as the list it comes from may change before the call runs.
        button->signal_clicked().connect(
            [this, search] { main_loop::soon(life_, [this, search] { runRecent(search); }); });
        // Each row has its own group under the same name, so one menu text serves them all and GTK
        // resolves "recent.forget" to the row it was opened on.
        auto group = Gio::SimpleActionGroup::create();
        // Forgetting removes the very row whose menu is open, so it too waits for a later turn.
        group->add_action(
            "forget", [this, search] { main_loop::soon(life_, [this, search] { history_.forgetSearch(search); }); });
        button->insert_action_group("recent", group);
        context_menu::attach(*button, [] {
            auto menu = Gio::Menu::create();
            menu->append("Remove from Recent Searches", "recent.forget");
            return Glib::RefPtr<Gio::MenuModel>(menu);
        });
        block->append(*button);
    }
    return block;
}

Gtk::Widget* RecallColumn::machines(const std::vector<MachineTabs>& others) {
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    block->set_name("other-machines");
    block->set_margin_top(18);
    auto* heading = text("Tabs from other machines", {"vesk-eyebrow", "ink3"});
    accessibility::heading(*heading, 2);
    heading->set_margin_bottom(4);
    block->append(*heading);
    for (const MachineTabs& machine : others) {
        // Gives "1 tab" but "0 tabs" and "2 tabs"; a machine without tabs still gets its name
        // line.
        const int count = static_cast<int>(machine.tabs.size());
        auto* name =
            text(machine.name + " \u00B7 " + std::to_string(count) + (count == 1 ? " tab" : " tabs"), {"ink2", "s115"});
        name->set_margin_top(8);
        name->set_margin_bottom(2);
        block->append(*name);
        for (const MachineTab& tab : machine.tabs) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            row->set_margin_top(5);
            row->set_margin_bottom(5);
            auto* icon = Gtk::make_managed<FaviconView>(16, VeskColor{Token::paper});
            if (parseAddress(tab.url)) {
                icon->setPageURL(tab.url);
                if (rows_.icon) icon->setIcon(rows_.icon(tab.url));
            }
            row->append(*icon);
            std::string title =
                TitleCleaner::clean(tab.title.empty() ? tab.url : tab.title, std::optional<std::string_view>(tab.url));
            auto* label = text(title, {"s125"});
            label->set_ellipsize(Pango::EllipsizeMode::END);
            label->set_single_line_mode(true);
            label->set_hexpand(true);
            row->append(*label);
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->add_css_class("vesk-history-row-button");
            button->add_css_class("vesk-history-recent");
            button->set_child(*row);
            // The spoken name adds the machine, which sighted users read from the line above the
            // group.
            accessibility::label(*button, "Open " + title + " from " + machine.name);
            history_widgets::tooltip(*button, tab.url);
            button->signal_clicked().connect([this, tab] {
                main_loop::soon(life_, [this, tab] {
                    // A tab has no visit of its own, so one is made with just its address and
                    // title and the other fields at their defaults. An open action that looks at
                    // more than these two finds nothing there.
                    if (rows_.actions.open) rows_.actions.open(HistoryVisit{.url = tab.url, .title = tab.title});
                });
            });
            block->append(*button);
        }
    }
    return block;
}

}  // namespace vesk

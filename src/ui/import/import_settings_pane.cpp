/*
 * Builds the settings page for importing from other browsers and keeps it in step with the
 * BrowserImporter it refers to. The constructor makes the fixed widgets, and from then on the
 * importer's signals drive updateSources for the browser rows, updateProgress for the running
 * import and buildResult for the last outcome. Clicks on Check Again, Import and Stop go straight
 * to the importer, and the page follows once its values change. A source row is kept with the
 * values it was made from and is replaced when one of them differs.
 */
#include "ui/import/import_settings_pane.h"

#include <algorithm>

#include <gtkmm/button.h>

#include "core/import/browser_importer.h"
#include "core/wording/numbers.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/import/browser_app_icon.h"
#include "ui/import/import_lines.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

// makeProgress builds exactly this many day lines in advance, and updateProgress hides those that
// have no day to show.
constexpr std::size_t kShownDays = 5;
// With eight problems the first five are listed; with two, both are.
constexpr std::size_t kShownProblems = 5;

using import_lines::small;

// A line with `button` at its trailing end.
Gtk::Box* trailing(Gtk::Button& button) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    line->append(*form_rows::spacer());
    line->append(button);
    return line;
}

// Only a count of exactly 1 takes the singular, so zero reads as a plural.
std::string visitsAdded(std::int64_t count) {
    return vesk_number::whole(count) + (count == 1 ? " visit added" : " visits added");
}

}  // namespace

ImportSettingsPane::ImportSettingsPane(BrowserImporter& importer) : importer_(importer) {
    import_lines::installStyles();
    add_css_class("vesk-import-pane");

    auto& kinds = section("Import from another browser",
                          "Visits keep their dates, and importing again adds only what is new. To add a timeline to "
                          "an imported day, open the day in History and choose Describe this day.");
    // Each toggle stores its field before updating, because chosenKinds reads the fields and not
    // the toggles.
    toggle(kinds, "Bookmarks", "", bookmarks_, [this](bool on) {
        bookmarks_ = on;
        updateSources();
    });
    toggle(kinds, "History", "", history_, [this](bool on) {
        history_ = on;
        updateSources();
    });

    content().append(*setting_form::text("Browsers on this computer", {"vesk-settings-header"}));
    sources_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    sources_->add_css_class("vesk-settings-group");
    noSources_ = setting_form::text("", {"vesk-ink3"});
    noSources_->set_wrap(true);
    noSources_->add_css_class("vesk-settings-row");
    sources_->append(*noSources_);
    checkAgain_ = Gtk::make_managed<Gtk::Button>("Check Again");
    checkAgain_->signal_clicked().connect([this] { importer_.refresh(); });
    checkAgainLine_ = trailing(*checkAgain_);
    checkAgainLine_->add_css_class("vesk-settings-row");
    sources_->append(*checkAgainLine_);
    // Rows change with the list, the chosen kinds and an import starting or ending, not with
    // discovery or every batch; a change waits for the signal's end, as a row's button may have sent it.
    for (auto* signal : {&importer_.sources.changed(), &importer_.isDiscovering.changed(), &importer_.progress.changed()}) {
        setting_form::follow(*sources_, *signal, [this] {
            // Several changes before the deferred call share one updateSources. The flag is
            // cleared before the update runs, so a change that arrives during it can queue
            // another.
            if (updatePending_) return;
            updatePending_ = true;
            setting_form::afterSignal(*sources_, [this] {
                updatePending_ = false;
                updateSources();
            });
        });
    }
    updateSources();
    content().append(*sources_);

    content().append(*makeProgress());
    // makeProgress has set progressPart_, bar_, status_ and dayLines_ by now; the follower and the
    // first updateProgress use them, so it has to run first.
    setting_form::follow(*progressPart_, importer_.progress.changed(), [this] { updateProgress(); });
    updateProgress();

    auto* result = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { buildResult(box); },
                                              Gtk::Orientation::VERTICAL, 0);
    // buildResult reads both values: the outcome to show, and whether a run is going on, which
    // hides it.
    result->watch(importer_.progress.changed());
    result->watch(importer_.lastResult.changed());
    content().append(*result);

    // Each showing discovers again; a discovery that ends after the pane went is harmless.
    signal_map().connect([this] { importer_.refresh(); });
}

// Starts from a default ImportKinds and joins in each kind whose toggle is on.
ImportKinds ImportSettingsPane::chosenKinds() const {
    ImportKinds kinds;
    if (bookmarks_) kinds = kinds | ImportKinds::bookmarks();
    if (history_) kinds = kinds | ImportKinds::history();
    return kinds;
}

// Rows that still match move from rows_ to shown, new ones are made, and what is left in rows_ has
// gone stale. Another batch of a running import matches every row and rebuilds none, while
// flipping a toggle changes kinds and so rebuilds them all.
void ImportSettingsPane::updateSources() {
    ImportKinds kinds = chosenKinds();
    bool running = importer_.isRunning();
    std::vector<SourceRow> shown;
    for (const auto& source : importer_.sources.get()) {
        // The kinds and the running state count as part of a row because sourceRow fixes both into
        // its button.
        auto same = std::find_if(rows_.begin(), rows_.end(), [&](const SourceRow& row) {
            return row.source == source && row.kinds == kinds && row.running == running;
        });
        if (same != rows_.end()) {
            shown.push_back(*same);
            // Taking the match out keeps one widget from being used for two equal sources, and
            // leaves only stale rows for the removal below.
            rows_.erase(same);
        } else {
            shown.push_back({source, kinds, running, sourceRow(source, kinds, running)});
        }
    }
    // This must come before rows_ is replaced, since rows_ holds the pointers to the stale
    // widgets.
    for (const auto& gone : rows_) sources_->remove(*gone.widget);
    rows_ = std::move(shown);

    bool discovering = importer_.isDiscovering.get();
    noSources_->set_visible(rows_.empty());
    noSources_->set_text(discovering ? "Looking for browsers\u2026"
                                     : "Install or open Chrome, Brave, Edge, Vivaldi or Firefox, then choose Check Again.");
    checkAgain_->set_sensitive(!discovering);
    placeSources();
}

// Puts the rows in the list's order with a rule between each two shown parts, Check Again last.
void ImportSettingsPane::placeSources() {
    // Rules belong to positions and not to rows, so they are all made anew for the new order.
    for (auto* rule : rules_) sources_->remove(*rule);
    rules_.clear();
    // Rows A and B give A, rule, B, rule, Check Again. With no rows the order is the label, one
    // rule, Check Again.
    std::vector<Gtk::Widget*> order;
    if (rows_.empty()) order.push_back(noSources_);
    for (const auto& row : rows_) order.push_back(row.widget);
    order.push_back(checkAgainLine_);
    Gtk::Widget* previous = nullptr;
    for (auto* widget : order) {
        if (previous) {
            auto* rule = Gtk::make_managed<Gtk::Box>();
            rule->add_css_class("vesk-settings-rule");
            sources_->insert_child_after(*rule, *previous);
            rules_.push_back(rule);
            previous = rule;
        }
        // A widget that has a parent is already in sources_ and is only moved; a new row is
        // inserted. Only the first widget has no previous one, so it goes to the start.
        if (widget->get_parent() && previous) sources_->reorder_child_after(*widget, *previous);
        else if (widget->get_parent()) sources_->reorder_child_at_start(*widget);
        else if (previous) sources_->insert_child_after(*widget, *previous);
        else sources_->insert_child_at_start(*widget);
        previous = widget;
    }
}

Gtk::Widget* ImportSettingsPane::sourceRow(const ImportSource& source, ImportKinds kinds, bool running) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    row->add_css_class("vesk-settings-row");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    head->append(*Gtk::make_managed<BrowserAppIcon>(source.browser, 22));
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    texts->append(*setting_form::text(source.title, {"vesk-settings-title"}));
    texts->append(*small(ImportKinds::offered(source).contentsLine()));
    head->append(*texts);
    head->append(*form_rows::spacer());
    // A ready source gets a button and an unreadable one its reason below; in any other state the
    // row has just the icon, title and contents.
    if (source.access.state == ImportAccess::State::ready) {
        auto* start = Gtk::make_managed<Gtk::Button>("Import");
        start->set_valign(Gtk::Align::CENTER);
        // With only Bookmarks chosen, a source that offers only history has nothing in common with
        // the choice, so its button is off.
        start->set_sensitive(!running && !(kinds & ImportKinds::offered(source)).empty());
        accessibility::label(*start, "Import from " + source.title);
        // The handler holds its own copies of the source and kinds, so a click does not depend on
        // the importer's list staying as it was.
        start->signal_clicked().connect([this, source, kinds] { importer_.start(source, kinds); });
        head->append(*start);
    }
    row->append(*head);
    if (source.access.state == ImportAccess::State::unreadable) {
        auto* reason = small(source.access.reason);
        // The icon's 22 and the head's spacing of 10 make 32, which lines the reason up with the
        // title.
        reason->set_margin_start(32);
        row->append(*reason);
    }
    return row;
}

Gtk::Widget* ImportSettingsPane::makeProgress() {
    auto* part = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    part->append(*setting_form::text("Importing", {"vesk-settings-header"}));
    auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    group->add_css_class("vesk-settings-group");
    part->append(*group);

    // The bar needs some progress to be made from; updateProgress sets its real fraction before
    // the page is shown.
    bar_ = import_lines::progressBar(ImportProgress{.visitsTotal = 0});
    SettingsForm::add(*group, *bar_);
    status_ = small("", false);
    SettingsForm::add(*group, *status_);
    for (std::size_t i = 0; i < kShownDays; ++i) {
        DayLine shown;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        shown.day = small("", false);
        shown.added = small("");
        line->append(*shown.day);
        line->append(*form_rows::spacer());
        line->append(*shown.added);
        SettingsForm::add(*group, *line);
        shown.line = line;
        // Relies on SettingsForm::add having put the rule directly before the line, so that
        // updateProgress can hide the two together.
        shown.rule = line->get_prev_sibling();
        dayLines_.push_back(shown);
    }
    auto* stop = Gtk::make_managed<Gtk::Button>("Stop");
    stop->signal_clicked().connect([this] { importer_.stop(); });
    SettingsForm::add(*group, *trailing(*stop));
    progressPart_ = part;
    return part;
}

void ImportSettingsPane::updateProgress() {
    const auto& progress = importer_.progress.get();
    progressPart_->set_visible(progress.has_value());
    // Without a run the bar gets 0 and not an empty fraction, which would set it pulsing while
    // hidden.
    import_lines::showFraction(*bar_, progress ? progress->fraction() : 0.0);
    if (!progress) return;
    status_->set_text(progress->status());
    const auto& days = progress->days;
    for (std::size_t i = 0; i < dayLines_.size(); ++i) {
        const DayLine& shown = dayLines_[i];
        bool visible = i < days.size();
        shown.rule->set_visible(visible);
        shown.line->set_visible(visible);
        if (!visible) continue;
        const ImportDayCount& day = days[days.size() - 1 - i];
        shown.day->set_text(VeskTime::format(day.day, "yMMMd", Calendar::current()));
        shown.added->set_text(visitsAdded(day.added));
    }
}

void ImportSettingsPane::buildResult(Gtk::Box& box) {
    const auto& result = importer_.lastResult.get();
    // Returning early leaves the box without children or top margin, so it takes no room during a
    // run or before the first result.
    if (!result || importer_.progress.get()) return;
    box.set_margin_top(12);
    auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    group->add_css_class("vesk-settings-group");
    box.append(*group);

    auto* line = import_lines::resultLine(*result, "vesk-ink");
    SettingsForm::add(*group, *line);

    std::size_t shown = std::min(result->problems.size(), kShownProblems);
    for (std::size_t i = 0; i < shown; ++i) SettingsForm::add(*group, *small(result->problems[i]));
}

}  // namespace vesk

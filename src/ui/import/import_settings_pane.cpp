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

constexpr std::size_t kShownDays = 5;
constexpr std::size_t kShownProblems = 5;

using import_lines::small;

// A line with `button` at its trailing end.
Gtk::Box* trailing(Gtk::Button& button) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    line->append(*form_rows::spacer());
    line->append(button);
    return line;
}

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
    toggle(kinds, "Bookmarks", "", bookmarks_, [this](bool on) {
        bookmarks_ = on;
        sources_->rebuild();
    });
    toggle(kinds, "History", "", history_, [this](bool on) {
        history_ = on;
        sources_->rebuild();
    });

    content().append(*setting_form::text("Browsers on this computer", {"vesk-settings-header"}));
    sources_ = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { buildSources(box); });
    sources_->add_css_class("vesk-settings-group");
    sources_->watch(importer_.sources.changed());
    sources_->watch(importer_.isDiscovering.changed());
    // Rows change when an import starts or ends, not with every batch.
    setting_form::follow(*sources_, importer_.progress.changed(), [this, running = importer_.isRunning()]() mutable {
        if (running == importer_.isRunning()) return;
        running = importer_.isRunning();
        sources_->rebuild();
    });
    content().append(*sources_);

    auto* running = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { buildProgress(box); },
                                               Gtk::Orientation::VERTICAL, 0);
    running->watch(importer_.progress.changed());
    content().append(*running);

    auto* result = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { buildResult(box); },
                                              Gtk::Orientation::VERTICAL, 0);
    result->watch(importer_.progress.changed());
    result->watch(importer_.lastResult.changed());
    content().append(*result);

    // Each showing discovers again; a discovery that ends after the pane went is harmless.
    signal_map().connect([this] { importer_.refresh(); });
}

void ImportSettingsPane::buildSources(Gtk::Box& box) {
    const auto& sources = importer_.sources.get();
    if (sources.empty()) {
        auto* empty = setting_form::text(importer_.isDiscovering.get()
                                             ? "Looking for browsers\u2026"
                                             : "Install or open Chrome, Brave, Edge, Vivaldi or Firefox, then choose "
                                               "Check Again.",
                                         {"vesk-ink3"});
        empty->set_wrap(true);
        SettingsForm::add(box, *empty);
    }
    for (const auto& source : sources) SettingsForm::add(box, *sourceRow(source));
    auto* again = Gtk::make_managed<Gtk::Button>("Check Again");
    again->set_sensitive(!importer_.isDiscovering.get());
    again->signal_clicked().connect([this] { importer_.refresh(); });
    SettingsForm::add(box, *trailing(*again));
}

Gtk::Widget* ImportSettingsPane::sourceRow(const ImportSource& source) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    head->append(*Gtk::make_managed<BrowserAppIcon>(source.browser, 22));
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    texts->append(*setting_form::text(source.title, {"vesk-settings-title"}));
    texts->append(*small(ImportKinds::offered(source).contentsLine()));
    head->append(*texts);
    head->append(*form_rows::spacer());
    if (source.access.state == ImportAccess::State::ready) {
        ImportKinds kinds;
        if (bookmarks_) kinds = kinds | ImportKinds::bookmarks();
        if (history_) kinds = kinds | ImportKinds::history();
        auto* start = Gtk::make_managed<Gtk::Button>("Import");
        start->set_valign(Gtk::Align::CENTER);
        start->set_sensitive(!importer_.isRunning() && !(kinds & ImportKinds::offered(source)).empty());
        accessibility::label(*start, "Import from " + source.title);
        start->signal_clicked().connect([this, source, kinds] { importer_.start(source, kinds); });
        head->append(*start);
    }
    row->append(*head);
    if (source.access.state == ImportAccess::State::unreadable) {
        auto* reason = small(source.access.reason);
        reason->set_margin_start(32);
        row->append(*reason);
    }
    return row;
}

void ImportSettingsPane::buildProgress(Gtk::Box& box) {
    const auto& progress = importer_.progress.get();
    if (!progress) return;
    box.append(*setting_form::text("Importing", {"vesk-settings-header"}));
    auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    group->add_css_class("vesk-settings-group");
    box.append(*group);

    auto* bar = import_lines::progressBar(*progress);
    SettingsForm::add(*group, *bar);
    SettingsForm::add(*group, *small(progress->status(), false));

    const auto& days = progress->days;
    std::size_t shown = std::min(days.size(), kShownDays);
    for (std::size_t i = 0; i < shown; ++i) {
        const ImportDayCount& day = days[days.size() - 1 - i];
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        line->append(*small(VeskTime::format(day.day, "yMMMd", Calendar::current()), false));
        line->append(*form_rows::spacer());
        line->append(*small(visitsAdded(day.added)));
        SettingsForm::add(*group, *line);
    }
    auto* stop = Gtk::make_managed<Gtk::Button>("Stop");
    stop->signal_clicked().connect([this] { importer_.stop(); });
    SettingsForm::add(*group, *trailing(*stop));
}

void ImportSettingsPane::buildResult(Gtk::Box& box) {
    const auto& result = importer_.lastResult.get();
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

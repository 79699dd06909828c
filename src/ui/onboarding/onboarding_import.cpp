/*
 * Draws one row per import source and keeps the rows in step with the importer, which owns the
 * list, the progress and the last result. Updates come at two speeds. The outer body is rebuilt
 * when the sources, the discovering flag or the source being imported change, which is when
 * buttons must change. In between, a row listens to the progress itself and only moves its bar and
 * words. Clicks go straight to the importer's start and stop, and the effect comes back through
 * those same signals.
 */
#include "ui/onboarding/onboarding_import.h"

#include <algorithm>

#include <gtkmm/scrolledwindow.h>

#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/import/browser_app_icon.h"
#include "ui/import/import_lines.h"
#include "ui/onboarding/onboarding_steps.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

// Lines activity and reasons up under the title: the icon's 22 plus the head's spacing of 10 make
// 32. Change one of those and this must follow.
constexpr int kActivityIndent = 32;

using onboarding_steps::text;

// As tall as its rows at the width it gets, up to the list's height; beyond that they scroll.
class FittedScroller : public Gtk::ScrolledWindow {
protected:
    // The rows hold wrapping labels, so their height depends on the width and has to be asked for
    // with it.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        // The base call fills in the horizontal answer and the baselines, and stands as the whole
        // answer when there is no child.
        Gtk::ScrolledWindow::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        const Gtk::Widget* child = get_child();
        if (orientation != Gtk::Orientation::VERTICAL || !child) return;
        int childMinimum = 0, childNatural = 0, ignored = 0;
        child->measure(orientation, forSize, childMinimum, childNatural, ignored, ignored);
        // Minimum equals natural, so a parent short of room cannot squeeze the list. Rows 180 tall
        // ask for 180; rows 520 tall ask for 300 and scroll.
        minimum = natural = std::min(childNatural, OnboardingImport::kListHeight);
    }
};

Gtk::Label* indented(Gtk::Label* label) {
    label->set_margin_start(kActivityIndent);
    return label;
}

}  // namespace

std::optional<ImportProgress> OnboardingImportRow::progress(const BrowserImporter& importer, const ImportSource& source) {
    const auto& running = importer.progress.get();
    // Matched by id alone, so a row's own copy of the source still matches after the importer has
    // listed its sources anew.
    if (running && running->source.id == source.id) return running;
    return std::nullopt;
}

std::optional<ImportResult> OnboardingImportRow::result(const BrowserImporter& importer, const ImportSource& source) {
    if (importer.progress.get()) return std::nullopt;
    const auto& last = importer.lastResult.get();
    if (last && last->source.id == source.id) return last;
    return std::nullopt;
}

OnboardingImportRow::OnboardingImportRow(BrowserImporter& importer, ImportSource source)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), importer_(importer), source_(std::move(source)) {
    add_css_class("vesk-onboarding-import-row");
    accessibility::label(*this, source_.title);
    append(*head());
    append(*makeActivity());
    if (source_.access.state == ImportAccess::State::unreadable) {
        append(*indented(text(source_.access.reason, {"vesk-onboarding-small", "vesk-ink3"})));
    }
}

Gtk::Widget* OnboardingImportRow::head() {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<BrowserAppIcon>(source_.browser, 22);
    icon->set_valign(Gtk::Align::CENTER);
    line->append(*icon);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    texts->set_valign(Gtk::Align::CENTER);
    texts->set_hexpand(true);
    texts->append(*text(source_.title, {"vesk-onboarding-import-title", "vesk-ink"}));
    texts->append(*text(ImportKinds::offered(source_).contentsLine(), {"vesk-onboarding-small", "vesk-ink3"}));
    line->append(*texts);

    Gtk::Button* button = nullptr;
    // The button is chosen once, when the row is built: Stop for this row's own import, Import for
    // a ready source, none otherwise. A change of button relies on OnboardingImport rebuilding the
    // rows.
    if (progress(importer_, source_)) {
        button = vesk_controls::button({"Stop"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        button->signal_clicked().connect([this] { importer_.stop(); });
    } else if (source_.access.state == ImportAccess::State::ready) {
        button = vesk_controls::button({"Import"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        accessibility::label(*button, "Import from " + source_.title);
        // While another source is importing, this row keeps its Import button but greys it out, as
        // it does when the source offers nothing.
        button->set_sensitive(!importer_.isRunning() && !ImportKinds::offered(source_).empty());
        button->signal_clicked().connect([this] { importer_.start(source_, ImportKinds::all()); });
    }
    if (button) {
        button->set_valign(Gtk::Align::CENTER);
        button->set_margin_start(8);
        line->append(*button);
    }
    return line;
}

Gtk::Widget* OnboardingImportRow::makeActivity() {
    activity_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    activity_->set_margin_start(kActivityIndent);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    bar_ = import_lines::progressBar(ImportProgress{.visitsTotal = 0});
    column->append(*bar_);
    status_ = text("", {"vesk-onboarding-small", "vesk-onboarding-digits", "vesk-ink2"});
    column->append(*status_);
    running_ = column;
    activity_->append(*column);
    result_ = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { buildResult(box); });
    activity_->append(*result_);
    // Taken before the first updateActivity(), so a row built in the middle of an import does not
    // mistake that import for a change and schedule a needless result rebuild.
    anyRunning_ = importer_.progress.get().has_value();
    setting_form::follow(*activity_, importer_.progress.changed(), [this] { updateActivity(); });
    setting_form::follow(*activity_, importer_.lastResult.changed(), [this] { showResult(); });
    updateActivity();
    return activity_;
}

void OnboardingImportRow::updateActivity() {
    auto running = progress(importer_, source_);
    running_->set_visible(running.has_value());
    import_lines::showFraction(*bar_, running ? running->fraction() : 0.0);
    // The words are left as they were when the import ends; the column that holds them is hidden
    // by then.
    if (running) status_->set_text(running->status());
    // The outcome shows only while no import runs.
    if (bool any = importer_.progress.get().has_value(); any != anyRunning_) {
        anyRunning_ = any;
        showResult();
    }
    // Reads the visibility of both children, so it has to come after they are set. Hiding the
    // empty box also saves the row a stray 8 of spacing.
    activity_->set_visible(running_->get_visible() || result_->get_visible());
}

void OnboardingImportRow::showResult() {
    // From an idle, with the step's own rebuild of its rows when an import starts or ends.
    setting_form::afterSignal(*result_, [this] {
        result_->rebuild();
        // Needed again here, because the rebuild runs later than updateActivity() and may have
        // shown or hidden the result.
        activity_->set_visible(running_->get_visible() || result_->get_visible());
    });
}

// The box's own visibility tells the rest of the row whether there is an outcome, so it is shown
// only if a line was added. While another source imports, result() gives nothing and this row's
// old outcome disappears too.
void OnboardingImportRow::buildResult(Gtk::Box& box) {
    box.set_visible(false);
    if (auto last = result(importer_, source_)) box.append(*import_lines::resultLine(*last, "vesk-ink2"));
    box.set_visible(box.get_first_child() != nullptr);
}

OnboardingImport::OnboardingImport(BrowserImporter& importer, Lifetime::Watch live)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), importer_(importer), live_(std::move(live)) {
    import_lines::installStyles();
    auto* body = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) { build(box); }, Gtk::Orientation::VERTICAL, 12);
    body->watch(importer_.sources.changed());
    body->watch(importer_.isDiscovering.changed());
    // Buttons change when an import starts or ends; each row follows its own progress.
    auto importing = [this] { return importer_.progress.get() ? importer_.progress.get()->source.id : std::string(); };
    // The lambda keeps the id it last saw, so progress within one import costs no rebuild: idle, A
    // at 10%, A at 60%, idle makes two rebuilds, at the start and at the end.
    setting_form::follow(*body, importer_.progress.changed(), [body, importing, shown = importing()]() mutable {
        if (shown == importing()) return;
        shown = importing();
        // Put off until the signal is done, since the rebuild replaces rows that listen to the
        // same signal and the button whose click may have set it off.
        setting_form::afterSignal(*body, [body] { body->rebuild(); });
    });
    append(*body);
    append(*text("Import more any time in Settings \u203A Import.", {"vesk-onboarding-small", "vesk-ink3"}));
    signal_map().connect(live_.guard([this] { importer_.refresh(); }));
}

void OnboardingImport::build(Gtk::Box& box) {
    if (live_.isOver()) return;
    const auto& sources = importer_.sources.get();
    // The searching and nothing-found lines appear only with an empty list. Sources already known
    // stay on screen while a new discovery runs.
    if (sources.empty()) {
        auto* status = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        status->set_size_request(-1, 28);
        bool discovering = importer_.isDiscovering.get();
        if (discovering) status->append(*onboarding_steps::spinner(true));
        auto* words = text(discovering ? "Looking for browsers\u2026"
                                       : "No other browser on this computer has bookmarks or history to import.",
                           {"vesk-onboarding-small", "vesk-ink3"});
        words->set_valign(Gtk::Align::CENTER);
        status->append(*words);
        box.append(*status);
        return;
    }
    auto* rows = onboarding_steps::raisedCard();
    for (const auto& source : sources) {
        if (rows->get_first_child()) rows->append(*onboarding_steps::hairline());
        rows->append(*Gtk::make_managed<OnboardingImportRow>(importer_, source));
    }
    auto* scroller = Gtk::make_managed<FittedScroller>();
    // Without sideways scrolling the rows get the scroller's own width and wrap there, which is
    // the width FittedScroller measures them for.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_overlay_scrolling(false);
    scroller->set_child(*rows);
    box.append(*scroller);
}

}  // namespace vesk

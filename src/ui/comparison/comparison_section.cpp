/*
 * Keeps the parts of a comparison in step with the thread hub and the comparison model. Changes in
 * either go through schedule(), which folds a burst into one idle call of rebuild(); that reads
 * the thread again, derives a ComparisonSectionState and applies it from top to bottom. The status
 * and footer widgets are made anew on each rebuild, while the summary, left-out line and table
 * persist and are updated in place. A separate clock touches the caption alone. Callbacks that
 * reach the model or hub first check whether the workspace has ended.
 */
#include "ui/comparison/comparison_section.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/layoutmanager.h>

#include "core/base/next_turn.h"
#include "core/files/preferences.h"
#include "core/threads/agent_hub.h"
#include "core/workspace/threads_workspace.h"
#include "ui/comparison/comparison_styles.h"
#include "ui/comparison/comparison_table.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/settings/open_settings_pane_button.h"

namespace vesk {
namespace {

constexpr int kCaptionSeconds = 30;
constexpr int kCopiedMilliseconds = 1200;
constexpr int kFooterOutset = 8;
// The icon's 14 plus the row's spacing of 8, so the buttons start where the wrapped sentence does.
constexpr int kNoticeIndent = 22;

Gtk::Label* text(const std::string& content, std::initializer_list<const char*> classes, bool wraps = true) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0);
    label->set_wrap(wraps);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    for (const char* name : classes) label->add_css_class(name);
    return label;
}

Gtk::Image* noticeIcon(const std::string& symbol) {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(symbols::iconName(symbol));
    icon->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(14))));
    icon->add_css_class("icon");
    return icon;
}

// Gives its one child 8 pt more on each side than it has itself, so the child reaches beyond the
// edges of what holds it.
class Outset : public Gtk::LayoutManager {
public:
    static Glib::RefPtr<Outset> create() { return Glib::make_refptr_for_instance(new Outset()); }

protected:
    Outset() : Glib::ObjectBase("VeskComparisonOutset") {}
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        auto* child = const_cast<Gtk::Widget&>(widget).get_first_child();
        if (!child || !child->get_visible()) return;
        const bool across = orientation == Gtk::Orientation::HORIZONTAL;
        int ignored = 0;
        // For a height, forSize is the holder's width, and the child will really get 16 more: 300
        // is measured as 316, so text wraps as it will when allocated. A negative forSize means no
        // limit and passes unchanged, as does the height given when measuring width.
        child->measure(orientation, across || forSize < 0 ? forSize : forSize + 2 * kFooterOutset, minimum, natural, ignored, ignored);
        if (across) {
            // A child that needs 200 makes the holder ask for 184; one narrower than 16 gives 0
            // rather than a negative size.
            minimum = std::max(0, minimum - 2 * kFooterOutset);
            natural = std::max(0, natural - 2 * kFooterOutset);
        }
    }
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override {
        auto* child = const_cast<Gtk::Widget&>(widget).get_first_child();
        // A width of 300 places the child from -8 to 308, the same 316 it was measured for. Height
        // is left as it is.
        if (child && child->get_visible())
            child->size_allocate(Gtk::Allocation(-kFooterOutset, 0, width + 2 * kFooterOutset, height), baseline);
    }
};

}  // namespace

ComparisonNotice::ComparisonNotice(const std::string& symbol, const std::string& message, bool failure, const Actions& actions) {
    comparison_styles::install();
    add_css_class("vesk-comparison-notice");
    if (failure) add_css_class("failure");

    wide_.append(*noticeIcon(symbol));
    auto* line = text(message, {"ink", "s125"}, false);
    line->set_single_line_mode(true);
    wide_.append(*line);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    gap->set_size_request(8, -1);
    wide_.append(*gap);
    // The actions run twice, here and for the narrow form, and must return a new widget both times
    // because one can't have two parents. An empty function or a null result leaves the buttons
    // out.
    if (Gtk::Widget* buttons = actions ? actions() : nullptr) wide_.append(*buttons);
    for (auto* child = wide_.get_first_child(); child; child = child->get_next_sibling()) child->set_valign(Gtk::Align::CENTER);

    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* icon = noticeIcon(symbol);
    icon->set_valign(Gtk::Align::BASELINE);
    first->append(*icon);
    auto* wrapped = text(message, {"ink", "s125"});
    wrapped->set_valign(Gtk::Align::BASELINE);
    wrapped->set_hexpand(true);
    first->append(*wrapped);
    narrow_.append(*first);
    if (Gtk::Widget* buttons = actions ? actions() : nullptr) {
        buttons->set_halign(Gtk::Align::START);
        buttons->set_margin_start(kNoticeIndent);
        narrow_.append(*buttons);
    }
    wide_.set_parent(*this);
    narrow_.set_parent(*this);
    // Until the first allocation the wide form counts as shown. Child visibility is used because a
    // widget with visible off measures 0, and wideWidth() must still get the true width while the
    // narrow form is up.
    narrow_.set_child_visible(false);
}

int ComparisonNotice::wideWidth() const { return extentOf(wide_, Gtk::Orientation::HORIZONTAL).natural; }

HeightForWidth::Extent ComparisonNotice::widths() const {
    const int minimum = extentOf(narrow_, Gtk::Orientation::HORIZONTAL).minimum;
    // The minimum comes from the narrow form so the notice can shrink past its wide width: a
    // narrow minimum of 120 and a wide form of 340 give {120, 340}. The max keeps natural from
    // falling below minimum, which GTK requires.
    return {minimum, std::max(minimum, wideWidth())};
}

HeightForWidth::Extent ComparisonNotice::heightsFor(int width) const {
    // Has to use the same threshold as size_allocate_vfunc, or the height asked for would belong
    // to the other form. With a wide width of 340, 340 picks the wide row and 339 the narrow one;
    // a negative width means unconstrained.
    if (width < 0 || width >= wideWidth()) return extentOf(wide_, Gtk::Orientation::VERTICAL);
    return extentOf(narrow_, Gtk::Orientation::VERTICAL, width);
}

void ComparisonNotice::size_allocate_vfunc(int width, int height, int baseline) {
    const bool fits = width >= wideWidth();
    wide_.set_child_visible(fits);
    narrow_.set_child_visible(!fits);
    (fits ? wide_ : narrow_).size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

ComparisonSection::ComparisonSection(ThreadContext context, std::string threadID, TabComparisonModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), context_(std::move(context)), threadID_(std::move(threadID)), model_(model) {
    comparison_styles::install();
    add_css_class("vesk-comparison");
    add_css_class("vesk-comparison-section");
    set_margin_top(14);
    set_margin_bottom(6);

    append(status_);
    auto* summaryLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    auto* glyph = Gtk::make_managed<ActivityGlyph>(13, false, std::string("Written by Vesk"));
    glyph->set_valign(Gtk::Align::START);
    glyph->set_margin_top(2);
    summaryLine->append(*glyph);
    summaryText_.set_xalign(0);
    summaryText_.set_wrap(true);
    summaryText_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    summaryText_.set_hexpand(true);
    summaryText_.add_css_class("ink2");
    summaryText_.add_css_class("vesk-comparison-summary");
    summaryLine->append(summaryText_);
    summary_.set_child(*summaryLine);
    summary_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
    summary_.set_transition_duration(static_cast<guint>(VeskMotion::fadeIn.duration * 1000));
    summary_.set_reveal_child(false);
    summary_.set_visible(false);
    // Hidden once faded out, so the section's spacing closes up.
    summary_.property_child_revealed().signal_changed().connect([this] {
        // Both checks are needed: the signal also fires when a fade-in ends, and a summary asked
        // for again during its fade-out must stay visible.
        if (!summary_.get_reveal_child() && !summary_.get_child_revealed()) summary_.set_visible(false);
    });
    append(summary_);
    leftOut_.set_xalign(0);
    leftOut_.set_wrap(true);
    leftOut_.add_css_class("ink3");
    leftOut_.add_css_class("s115");
    leftOut_.add_css_class("tnum");
    append(leftOut_);
    table_ = Gtk::make_managed<ComparisonTable>(context_, threadID_, model_);
    append(*table_);
    footer_.set_layout_manager(Outset::create());
    append(footer_);

    observations_ += model_.activity.observe([this] { schedule(); });
    if (context_.workspace) {
        workspaceAlive_ = context_.workspace->lifetime();
        observations_ += context_.workspace->hub().threads.observe([this] { schedule(); });
    }
    // The caption depends on the current time, so it needs refreshing even when no data changes.
    observations_ += main_loop::every(std::chrono::seconds(kCaptionSeconds), [this] { updateCaption(); });
    rebuild();
}

// The observers, timers and pending idle all capture this section, so they must end when teardown_
// runs its hook.
void ComparisonSection::release() {
    observations_.cut();
    copyResets_.cut();
    idle_.disconnect();
}

void ComparisonSection::schedule() {
    // One pending idle is enough, as rebuild() reads the current state when it runs: three changes
    // before it give one rebuild.
    if (idle_.connected()) return;
    // Before the next frame: a default idle waits behind every frame while something animates.
    idle_ = main_loop::idle([this] { rebuild(); }, main_loop::Idle::beforeFrames);
}

void ComparisonSection::rebuild() {
    // Frees schedule() to queue again, since it returns early while idle_ is connected.
    idle_.disconnect();
    // Once the workspace has ended, the hub and model are not to be touched. This return and the
    // one for a missing thread or comparison leave the last content on screen.
    if (workspaceAlive_.isOver()) return;
    const AgentThread* thread = context_.workspace->hub().thread(threadID_);
    if (!thread || !thread->comparison) return;
    const Comparison& comparison = *thread->comparison;
    std::optional<TabComparisonModel::Activity> activity;
    if (auto found = model_.activity.get().find(threadID_); found != model_.activity.get().end()) activity = found->second;
    auto state = ComparisonSectionState::of(comparison, activity, intelligence_availability::of(context_.workspace->runtime()));

    using Status = ComparisonSectionState::Status;
    children::unparentAll(status_);
    switch (state.status) {
        case Status::reading: {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            line->set_size_request(-1, 20);
            line->append(*Gtk::make_managed<Spinner>(14, false, false));
            line->append(*text(ComparisonSectionState::reading(static_cast<std::size_t>(state.readingPages)), {"ink2", "s125"}));
            status_.append(*line);
            break;
        }
        case Status::failedNotice: status_.append(*notice("exclamationmark.circle", "Couldn’t compare just now.", true, false)); break;
        case Status::signInNotice: status_.append(*notice("key", "Sign in to Claude Code or Codex to compare tabs.", false, true)); break;
        case Status::none: break;
    }
    status_.set_visible(state.status != Status::none);

    if (state.showsSummary) {
        // Relies on showsSummary being true only with a summary present. The text is set in this
        // branch alone, so the old words remain while the summary fades out.
        summaryText_.set_text(ComparisonSectionState::summaryLine(*comparison.summary));
        summary_.set_visible(true);
    }
    // Comes after set_visible(true), as a hidden revealer has nothing to fade in. With false this
    // starts the fade-out, and the handler set up in the constructor hides the revealer when it
    // ends.
    summary_.set_reveal_child(state.showsSummary);

    leftOut_.set_text(state.leftOutLine.value_or(""));
    leftOut_.set_visible(state.leftOutLine.has_value());

    using Table = ComparisonSectionState::Table;
    table_->set_visible(state.table != Table::none);
    // The two flags pick the skeleton or the shell; for any other shown state both are false.
    if (state.table != Table::none) table_->show(comparison, state.table == Table::skeleton, state.table == Table::shell);

    children::unparentAll(footer_);
    // Both pointed into the footer just removed. The clock also calls updateCaption(), which takes
    // a null caption_ as the sign that there is no label to write to.
    caption_ = nullptr;
    copyButton_ = nullptr;
    footer_.set_visible(state.showsFooter);
    if (state.showsFooter) makeFooter(comparison, state.working)->set_parent(footer_);
}

Gtk::Widget* ComparisonSection::notice(const std::string& symbol, const std::string& message, bool failure, bool withSettings) {
    using Kind = VeskButtonStyle::Kind;
    using Size = VeskButtonStyle::Size;
    return Gtk::make_managed<ComparisonNotice>(symbol, message, failure, [this, withSettings]() -> Gtk::Widget* {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        row->set_valign(Gtk::Align::CENTER);
        if (withSettings && context_.workspace) {
            row->append(*open_settings::paneButton("agents", {"Open Settings"}, {Kind::secondary, Size::small},
                                                   context_.workspace->preferences()));
        }
        Gtk::Button* again = vesk_controls::button({"Try again"}, {withSettings ? Kind::quiet : Kind::secondary, Size::small});
        again->signal_clicked().connect([this] {
            // Checked at the click, since the workspace may end after the button was made.
            if (!workspaceAlive_.isOver() && context_.browser) model_.retry(threadID_, context_.browser);
        });
        row->append(*again);
        return row;
    });
}

Gtk::Widget* ComparisonSection::makeFooter(const Comparison& comparison, bool working) {
    using Kind = VeskButtonStyle::Kind;
    using Size = VeskButtonStyle::Size;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    Gtk::Button* refresh = StartActionLabelStyle::button("Refresh", "arrow.clockwise", {Kind::quiet, Size::small});
    refresh->set_sensitive(!working && !comparison.rows.empty());
    refresh->signal_clicked().connect([this] {
        if (!workspaceAlive_.isOver() && context_.browser) model_.run(threadID_, context_.browser, true);
    });
    row->append(*refresh);
    // The label follows copied_, so it changes to Copied and back through a rebuild rather than by
    // editing the button.
    copyButton_ = vesk_controls::button({copied_ ? "Copied" : "Copy as Markdown"}, {Kind::quiet, Size::small});
    copyButton_->set_sensitive(!comparison.rows.empty());
    // Captures a copy of the comparison: the parameter refers to data held by the hub, which may
    // change or go before the press.
    copyButton_->signal_clicked().connect([this, comparison] { copy(comparison); });
    row->append(*copyButton_);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    gap->set_size_request(8, -1);
    row->append(*gap);
    caption_ = text("", {"ink3", "s115", "tnum"}, false);
    row->append(*caption_);
    // Must follow the assignment to caption_, as updateCaption() returns early while that is null.
    updateCaption();
    return row;
}

void ComparisonSection::copy(const Comparison& comparison) {
    get_clipboard()->set_text(comparison.markdown());
    // The flag lives in the section because the scheduled rebuild replaces the button that was
    // pressed.
    copied_ = true;
    schedule();
    // Each press keeps its own reset; an earlier one is not cancelled.
    copyResets_ += main_loop::after(std::chrono::milliseconds(kCopiedMilliseconds), [this] {
        copied_ = false;
        schedule();
    });
}

void ComparisonSection::updateCaption() {
    if (!caption_ || workspaceAlive_.isOver()) return;
    // Looks the thread up again and works out the reading flag for itself, because clock ticks
    // bring no state with them.
    const AgentThread* thread = context_.workspace->hub().thread(threadID_);
    if (!thread || !thread->comparison) return;
    auto found = model_.activity.get().find(threadID_);
    bool working = found != model_.activity.get().end() && found->second.kind == TabComparisonModel::Activity::Kind::reading;
    caption_->set_text(ComparisonSectionState::caption(*thread->comparison, vesk::now(), working, Calendar::current()));
}

}  // namespace vesk

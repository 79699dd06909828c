#include "ui/card/since_section.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/commands/vesk_command.h"
#include "core/site/site_key.h"
#include "ui/card/card_styles.h"
#include "ui/card/section_parts.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

constexpr const char* kHistoryLink = "vesk-since://history";
constexpr const char* kNoBreakSpace = "\u00A0";

Gtk::Label* text(const std::string& content, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0);
    label->add_css_class(cssClass);
    return label;
}

// A fixed line height for the summary's lines (design points are pixels).
void setLineHeight(Gtk::Label& label, double points) {
    auto attributes = Pango::AttrList();
    auto height = Pango::Attribute::create_attr_line_height_absolute(static_cast<int>(vesk_text_scale::pt(points) * PANGO_SCALE));
    attributes.insert(height);
    label.set_attributes(attributes);
}

using Kind = SinceVisitModel::SummaryState::Kind;

}  // namespace

QuietToggle::QuietToggle(const std::string& title) {
    set_label(title);
    add_css_class("vesk-quiet-toggle");
    set_focus_on_click(false);
}

SinceSection::SinceSection(SinceVisitModel& model, TabPointer tab, std::function<void()> closePopover,
                           std::function<void()> openAgentSettings)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(model), tab_(std::move(tab)), closePopover_(std::move(closePopover)),
      openAgentSettings_(std::move(openAgentSettings)) {
    card_styles::install();
    add_css_class("vesk-since-section");
    set_halign(Gtk::Align::FILL);
    summaries_.set_vhomogeneous(false);
    summaries_.set_interpolate_size(true);
    summaries_.set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    // The row faded out goes once the swap is done.
    summaries_.property_transition_running().signal_changed().connect([this] {
        if (summaries_.get_transition_running()) return;
        for (Gtk::Widget* child = summaries_.get_first_child(); child;) {
            Gtk::Widget* next = child->get_next_sibling();
            if (child != summaries_.get_visible_child()) summaries_.remove(*child);
            child = next;
        }
    });
    observations_ += model_.pages.observe([this] { scheduleRebuild(); });
    // Shown with the popover: the summary moves on from idle, failed or sign-in.
    signal_map().connect([this] { model_.popoverOpened(tab_); });
    rebuild();
}

SinceSection::~SinceSection() {
    observations_.cut();
}

std::string SinceSection::factsMarkup(const std::string& count, const SinceVisitModel::LastRead& read) {
    std::string markup = Glib::Markup::escape_text(count + " · last read ") + "<a href=\"" + kHistoryLink + "\">" +
                         Glib::Markup::escape_text(read.time) + "</a>";
    if (read.duration) markup += Glib::Markup::escape_text(" for " + *read.duration);
    return markup;
}

std::string SinceSection::keptTogether(std::string text) {
    if (auto last = text.rfind(' '); last != std::string::npos) text.replace(last, 1, kNoBreakSpace);
    return text;
}

// Rows go on the next turn of the main loop, never inside the click of one of their buttons.
void SinceSection::scheduleRebuild() {
    if (!rebuildSoon_.isPending()) rebuildSoon_.once(std::chrono::milliseconds(0), [this] { rebuild(); });
}

void SinceSection::rebuild() {
    children::releaseFocus(*this);
    while (auto* child = get_first_child()) remove(*child);
    auto found = model_.pages.get().find(tab_->id());
    if (found == model_.pages.get().end()) return;
    const auto& page = found->second;
    auto* heading = section_parts::heading(model_.eyebrow(page.change));
    accessibility::heading(*heading, 2);
    append(*heading);
    append(*facts(page));
    for (const auto& newHeading : page.change.newHeadings) {
        auto* line = text("New section: " + newHeading, "vesk-since-heading");
        line->set_ellipsize(Pango::EllipsizeMode::END);
        line->set_single_line_mode(true);
        line->set_margin_top(4);
        append(*line);
    }
    append(summaries_);
    showSummary(page);
    append(*actions(page));
    append(*dismissButton());
}

Gtk::Widget* SinceSection::facts(const SinceVisitModel::PageState& page) {
    auto* line = Gtk::make_managed<Gtk::Label>();
    line->set_markup(factsMarkup(SinceVisitModel::countText(page.change), model_.lastRead(page.change)));
    line->add_css_class("vesk-since-facts");
    line->set_xalign(0);
    clampLines(*line, 2);
    line->set_margin_top(6);
    gtk_accessible_update_property(GTK_ACCESSIBLE(line->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   "The time shows that day in History", -1);
    // The link only marks the time: the day comes from the page state, and no address is opened.
    Date day = page.change.previousAt;
    auto visit = page.change.previousVisitID;
    line->signal_activate_link().connect(
        [this, day, visit](const Glib::ustring&) {
            if (closePopover_) closePopover_();
            if (model_.openHistoryDay) model_.openHistoryDay(day, visit);
            return true;
        },
        false);
    return line;
}

void SinceSection::showSummary(const SinceVisitModel::PageState& page) {
    if (shownSummary_ == page.summary) return;
    bool first = !shownSummary_;
    shownSummary_ = page.summary;
    const VeskAnimation& swap = VeskMotion::chosen(VeskMotion::swap, DesignSystem::shared().reduceMotion());
    summaries_.set_transition_duration(static_cast<unsigned>(swap.duration * 1000));
    Gtk::Widget* row = summary(page);
    std::string name = "summary-" + std::to_string(++summaryCount_);
    summaries_.add(*row, name);
    summaries_.set_visible_child(name, first ? Gtk::StackTransitionType::NONE : Gtk::StackTransitionType::CROSSFADE);
    if (first) {
        for (Gtk::Widget* child = summaries_.get_first_child(); child;) {
            Gtk::Widget* next = child->get_next_sibling();
            if (child != row) summaries_.remove(*child);
            child = next;
        }
    }
}

Gtk::Widget* SinceSection::summary(const SinceVisitModel::PageState& page) {
    Gtk::Box* row = nullptr;
    switch (page.summary.kind) {
    case Kind::idle:
    case Kind::working: {
        row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        auto* glyph = Gtk::make_managed<ActivityGlyph>(13, false);
        glyph->set_valign(Gtk::Align::START);
        glyph->set_margin_top(2);
        row->append(*glyph);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        column->set_hexpand(true);
        auto* bar = Gtk::make_managed<Gtk::Overlay>();
        bar->add_css_class("vesk-since-bar");
        bar->set_overflow(Gtk::Overflow::HIDDEN);
        bar->set_size_request(-1, 9);
        auto* sweep = Gtk::make_managed<BrassSweep>();
        sweep->set_opacity(0.6);
        bar->add_overlay(*sweep);
        accessibility::hide(*bar);
        column->append(*bar);
        column->append(*text("Summarizing…", "vesk-since-small"));
        row->append(*column);
        break;
    }
    case Kind::done: {
        row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        auto* glyph = Gtk::make_managed<ActivityGlyph>(13, false, "Written by Vesk");
        glyph->set_valign(Gtk::Align::START);
        glyph->set_margin_top(2);
        row->append(*glyph);
        auto* sentence = text(keptTogether(page.summary.text), "vesk-since-summary");
        sentence->set_wrap(true);
        sentence->set_hexpand(true);
        setLineHeight(*sentence, 18);
        row->append(*sentence);
        break;
    }
    case Kind::failed: {
        row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* line = vesk_controls::errorLine("Couldn’t summarize just now.");
        line->set_valign(Gtk::Align::CENTER);
        row->append(*line);
        auto* retry = section_parts::quietButton("Try again");
        retry->signal_clicked().connect([this] { model_.retrySummary(tab_); });
        row->append(*retry);
        break;
    }
    case Kind::signIn: {
        row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        auto* line = text("Sign in to Claude Code or Codex to summarize what’s new.", "vesk-since-line");
        line->set_wrap(true);
        row->append(*line);
        auto* settings = vesk_controls::button({"Open Settings"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        settings->set_halign(Gtk::Align::START);
        settings->set_focus_on_click(false);
        settings->signal_clicked().connect([this] {
            if (openAgentSettings_) openAgentSettings_();
        });
        row->append(*settings);
        break;
    }
    }
    row->set_margin_top(10);
    return row;
}

Gtk::Widget* SinceSection::actions(const SinceVisitModel::PageState& page) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_margin_top(12);
    std::string keys = vesk_command::shortcuts(VeskCommand::nextNewPart).front().description();
    auto* jump = vesk_controls::button({"Jump to first new", std::nullopt, keys},
                                       {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    jump->set_focus_on_click(false);
    jump->set_valign(Gtk::Align::CENTER);
    std::weak_ptr<BrowserTab> weak = tab_;
    jump->signal_clicked().connect([this, weak] {
        auto tab = weak.lock();
        if (closePopover_) closePopover_();
        if (tab) model_.go(tab, SinceVisitModel::Target::first);
    });
    row->append(*jump);
    auto* all = Gtk::make_managed<QuietToggle>("Highlight all new");
    all->set_active(page.highlightAll);
    all->set_valign(Gtk::Align::CENTER);
    // The switch follows once the model publishes the new state.
    all->signal_toggled().connect([this, all, weak] {
        auto tab = weak.lock();
        if (tab) model_.setHighlightAll(all->get_active(), tab);
    });
    row->append(*all);
    return row;
}

Gtk::Widget* SinceSection::dismissButton() {
    auto* off = Gtk::make_managed<Gtk::Button>("Don’t show on this site");
    off->add_css_class("vesk-since-off");
    off->set_halign(Gtk::Align::START);
    off->set_margin_top(10);
    off->set_focus_on_click(false);
    off->signal_clicked().connect([this] {
        auto key = SiteKey::normalized(tab_->url.get());
        if (!key) return;
        if (closePopover_) closePopover_();
        model_.dismiss(*key);
    });
    return off;
}

}  // namespace vesk

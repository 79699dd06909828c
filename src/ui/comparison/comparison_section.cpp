#include "ui/comparison/comparison_section.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include "core/comparison/page_extract.h"
#include "core/site/title_cleaner.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/symbols.h"
#include "ui/settings/open_settings_pane_button.h"

namespace vesk {
namespace {

constexpr int kCaptionSeconds = 30;
constexpr int kCopiedMilliseconds = 1200;
constexpr int kLabelWidth = 96;
constexpr int kColumnWidth = 132;

void installStyles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    DesignSystem::shared().addStyles([] {
        std::string out = R"css(
.vesk-comparison-section .ink { color: @vesk_ink; }
.vesk-comparison-section .ink2 { color: @vesk_ink2; }
.vesk-comparison-section .ink3 { color: @vesk_ink3; }
.vesk-comparison-section .tnum { font-feature-settings: "tnum"; }
.vesk-comparison-notice { background-color: @vesk_paperSunk; border-radius: 10px; padding: 8px 12px; }
.vesk-comparison-notice.failure { background-color: @vesk_badWash; }
.vesk-comparison-notice .icon { color: @vesk_ink3; }
.vesk-comparison-notice.failure .icon { color: @vesk_bad; }
.vesk-comparison-table .corner, .vesk-comparison-table .row-label { color: @vesk_ink2; }
.vesk-comparison-table .head { background: none; padding: 6px 10px; color: @vesk_ink; }
.vesk-comparison-cell { background-color: @vesk_paperRaised; border-radius: 0; padding: 8px 10px; color: @vesk_ink; }
.vesk-comparison-cell:hover { background-color: @vesk_paperSunk; }
.vesk-comparison-cell.focused { box-shadow: inset 0 0 0 1.5px @vesk_focus; border-radius: 6px; }
.vesk-comparison-cell.placeholder { background-color: @vesk_paperSunk; min-height: 10px; border-radius: 4px; }
.vesk-comparison-table .row-rule { border-top: 1px solid @vesk_line; }
)css";
        out += css::sized(".vesk-comparison-cell label, .vesk-comparison-table .head, .vesk-comparison-section .s125", 12.5);
        out += css::sized(".vesk-comparison-section .s115", 11.5);
        return out;
    });
}

std::optional<std::string_view> addressOf(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return url;
}

std::string titleOf(const Comparison::Tab& tab) { return TitleCleaner::clean(tab.title, addressOf(tab.url)); }

Gtk::Label* text(const std::string& content, std::initializer_list<const char*> classes, bool wraps = true) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0);
    label->set_wrap(wraps);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    for (const char* name : classes) label->add_css_class(name);
    return label;
}

}  // namespace

ComparisonSection::ComparisonSection(ThreadContext context, std::string threadID, TabComparisonModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), context_(std::move(context)), threadID_(std::move(threadID)), model_(model) {
    installStyles();
    add_css_class("vesk-comparison-section");
    set_margin_top(14);
    set_margin_bottom(6);
    observations_.push_back(model_.activity.observe([this] { schedule(); }));
    observations_.push_back(model_.focusedCell.observe([this] { schedule(); }));
    if (context_.workspace) observations_.push_back(context_.workspace->hub().threads.observe([this] { schedule(); }));
    captionClock_ = Glib::signal_timeout().connect_seconds(
        [this] {
            updateCaption();
            return true;
        },
        kCaptionSeconds);
    signal_destroy().connect([this] { release(); });
    rebuild();
}

ComparisonSection::~ComparisonSection() { release(); }

void ComparisonSection::release() {
    for (auto& connection : observations_) connection.disconnect();
    for (auto& connection : copyResets_) connection.disconnect();
    idle_.disconnect();
    captionClock_.disconnect();
}

void ComparisonSection::schedule() {
    if (idle_.connected()) return;
    idle_ = Glib::signal_idle().connect([this] {
        rebuild();
        return false;
    });
}

void ComparisonSection::rebuild() {
    idle_.disconnect();
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    caption_ = nullptr;
    copyButton_ = nullptr;
    const AgentThread* thread = context_.workspace ? context_.workspace->hub().thread(threadID_) : nullptr;
    if (!thread || !thread->comparison) return;
    const Comparison& comparison = *thread->comparison;
    std::optional<TabComparisonModel::Activity> activity;
    if (auto found = model_.activity.get().find(threadID_); found != model_.activity.get().end()) activity = found->second;
    auto state = ComparisonSectionState::of(comparison, activity, intelligence_availability::of(*context_.workspace->runtime));

    using Status = ComparisonSectionState::Status;
    switch (state.status) {
        case Status::reading: {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            line->set_size_request(-1, 20);
            line->append(*Gtk::make_managed<Spinner>(14, false, false));
            line->append(*text(ComparisonSectionState::reading(static_cast<std::size_t>(state.readingPages)), {"ink2", "s125"}));
            append(*line);
            break;
        }
        case Status::failedNotice: append(*notice("exclamationmark.circle", "Couldn’t compare just now.", true, false)); break;
        case Status::signInNotice: append(*notice("key", "Sign in to Claude Code or Codex to compare tabs.", false, true)); break;
        case Status::none: break;
    }
    if (state.showsSummary) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        auto* glyph = Gtk::make_managed<ActivityGlyph>(13, false, std::string("Written by Vesk"));
        glyph->set_valign(Gtk::Align::START);
        glyph->set_margin_top(2);
        line->append(*glyph);
        auto* summary = text(ComparisonSectionState::summaryLine(*comparison.summary), {"ink2", "s125"});
        summary->set_hexpand(true);
        line->append(*summary);
        append(*line);
    }
    if (state.leftOutLine) append(*text(*state.leftOutLine, {"ink3", "s115", "tnum"}));
    if (state.table != ComparisonSectionState::Table::none) append(*table(comparison, state.table));
    if (state.showsFooter) append(*footer(comparison, state.working));
}

Gtk::Widget* ComparisonSection::notice(const std::string& symbol, const std::string& message, bool failure, bool withSettings) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    box->add_css_class("vesk-comparison-notice");
    if (failure) box->add_css_class("failure");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(symbols::iconName(symbol));
    icon->set_pixel_size(14);
    icon->add_css_class("icon");
    box->append(*icon);
    auto* words = text(message, {"ink", "s125"});
    words->set_hexpand(true);
    box->append(*words);
    auto retry = [this] {
        if (context_.browser) model_.retry(threadID_, context_.browser);
    };
    using Kind = VeskButtonStyle::Kind;
    using Size = VeskButtonStyle::Size;
    if (withSettings && context_.workspace) {
        box->append(*open_settings::paneButton("agents", {"Open Settings"}, {Kind::secondary, Size::small},
                                               context_.workspace->preferences));
    }
    Gtk::Button* again = vesk_controls::button({"Try again"}, {withSettings ? Kind::quiet : Kind::secondary, Size::small});
    again->signal_clicked().connect(retry);
    box->append(*again);
    return box;
}

Gtk::Widget* ComparisonSection::table(const Comparison& comparison, ComparisonSectionState::Table form) {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->add_css_class("vesk-comparison-table");
    const auto columns = comparison.columns();
    auto* corner = text("", {"corner"});
    corner->set_size_request(kLabelWidth, -1);
    grid->attach(*corner, 0, 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& tab = columns[c];
        auto* head = Gtk::make_managed<Gtk::Button>();
        head->add_css_class("head");
        head->set_has_frame(false);
        auto* title = text(titleOf(tab), {});
        title->set_lines(2);
        title->set_ellipsize(Pango::EllipsizeMode::END);
        head->set_child(*title);
        head->set_size_request(kColumnWidth, -1);
        head->set_tooltip_text(tab.title);
        accessibility::label(*head, titleOf(tab));
        head->signal_clicked().connect([this, ref = tab.ref] {
            if (context_.browser) model_.showTab(threadID_, ref, *context_.browser);
        });
        grid->attach(*head, static_cast<int>(c) + 1, 0);
    }
    int rowIndex = 1;
    auto rule = [](Gtk::Widget& widget, int row) {
        if (row > 1) widget.add_css_class("row-rule");
    };
    if (form == ComparisonSectionState::Table::rows) {
        for (const auto& row : comparison.rows) {
            auto* label = text(row.label, {"row-label", "s125"});
            label->set_valign(Gtk::Align::START);
            label->set_margin_top(8);
            rule(*label, rowIndex);
            grid->attach(*label, 0, rowIndex);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                Gtk::Widget* shown = cell(row, columns[c]);
                rule(*shown, rowIndex);
                grid->attach(*shown, static_cast<int>(c) + 1, rowIndex);
            }
            ++rowIndex;
        }
    } else if (form == ComparisonSectionState::Table::skeleton) {
        for (int bar : {54, 70, 46, 62}) {
            auto* placeholder = Gtk::make_managed<Gtk::Box>();
            placeholder->add_css_class("vesk-comparison-cell");
            placeholder->add_css_class("placeholder");
            placeholder->set_size_request(bar, 10);
            placeholder->set_halign(Gtk::Align::START);
            placeholder->set_margin_top(12);
            grid->attach(*placeholder, 0, rowIndex++);
        }
    } else {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].failed) continue;
            auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
            failed->append(*text("Couldn’t read " + tab_comparison::site(columns[c].url) + ".", {"ink2", "s125"}));
            Gtk::Button* reload = vesk_controls::button({"Reload tab"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
            reload->set_halign(Gtk::Align::START);
            reload->signal_clicked().connect([this, ref = columns[c].ref] {
                if (context_.browser) model_.reload(ref, threadID_, context_.browser);
            });
            failed->append(*reload);
            failed->set_margin_top(8);
            grid->attach(*failed, static_cast<int>(c) + 1, 1);
        }
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->set_child(*grid);
    return scroller;
}

Gtk::Widget* ComparisonSection::cell(const Comparison::Row& row, const Comparison::Tab& tab) {
    const Comparison::Cell* found = row.cell(tab.ref);
    const std::optional<std::string> value = found ? found->value : std::nullopt;
    const std::optional<std::string> previous = found && value ? found->previous : std::nullopt;
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-comparison-cell");
    button->set_has_frame(false);
    button->set_size_request(kColumnWidth, -1);
    auto* label = text("", {});
    if (!value) {
        label->add_css_class("ink3");
        label->set_text("Not stated");
    } else if (previous) {
        gchar* old = g_markup_escape_text(previous->c_str(), -1);
        gchar* now = g_markup_escape_text(value->c_str(), -1);
        label->set_markup(std::string("<span alpha=\"55%\"><s>") + old + "</s> → </span>" + now);
        g_free(old);
        g_free(now);
    } else {
        label->set_text(*value);
    }
    label->set_valign(Gtk::Align::START);
    button->set_child(*label);
    std::string spoken = row.label + ", " + titleOf(tab) + ", " + value.value_or("Not stated");
    if (found && found->previous) spoken += ", was " + *found->previous;
    accessibility::label(*button, spoken);
    if (found && found->quote) {
        button->set_tooltip_text("“" + *found->quote + "”");
        gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                       "Shows the sentence in its tab", -1);
    }
    const auto& focused = model_.focusedCell.get();
    if (focused && focused->thread == threadID_ && focused->row == row.label && focused->tab == tab.ref) button->add_css_class("focused");
    button->signal_clicked().connect([this, label = row.label, ref = tab.ref] {
        if (context_.browser) model_.showSource(threadID_, label, ref, *context_.browser);
    });
    return button;
}

Gtk::Widget* ComparisonSection::footer(const Comparison& comparison, bool working) {
    using Kind = VeskButtonStyle::Kind;
    using Size = VeskButtonStyle::Size;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    Gtk::Button* refresh = vesk_controls::button({"Refresh", std::string("arrow.clockwise")}, {Kind::quiet, Size::small});
    refresh->set_sensitive(!working && !comparison.rows.empty());
    refresh->signal_clicked().connect([this] {
        if (context_.browser) model_.run(threadID_, context_.browser, true);
    });
    row->append(*refresh);
    copyButton_ = vesk_controls::button({copied_ ? "Copied" : "Copy as Markdown"}, {Kind::quiet, Size::small});
    copyButton_->set_sensitive(!comparison.rows.empty());
    copyButton_->signal_clicked().connect([this, comparison] { copy(comparison); });
    row->append(*copyButton_);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    gap->set_size_request(8, -1);
    row->append(*gap);
    caption_ = text("", {"ink3", "s115", "tnum"}, false);
    row->append(*caption_);
    updateCaption();
    return row;
}

void ComparisonSection::copy(const Comparison& comparison) {
    get_clipboard()->set_text(comparison.markdown());
    copied_ = true;
    schedule();
    // Each press keeps its own reset; an earlier one is not cancelled.
    copyResets_.push_back(Glib::signal_timeout().connect(
        [this] {
            copied_ = false;
            schedule();
            return false;
        },
        kCopiedMilliseconds));
}

void ComparisonSection::updateCaption() {
    if (!caption_ || !context_.workspace) return;
    const AgentThread* thread = context_.workspace->hub().thread(threadID_);
    if (!thread || !thread->comparison) return;
    auto found = model_.activity.get().find(threadID_);
    bool working = found != model_.activity.get().end() && found->second.kind == TabComparisonModel::Activity::Kind::reading;
    caption_->set_text(ComparisonSectionState::caption(*thread->comparison, vesk::now(), working, Calendar::current()));
}

}  // namespace vesk

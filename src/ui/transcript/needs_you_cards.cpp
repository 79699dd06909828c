#include "ui/transcript/needs_you_cards.h"

#include <algorithm>

#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/composer/reason_flow.h"
#include "core/wording/path_format.h"
#include "ui/composer/reason_flow_view.h"
#include "ui/design/accessibility.h"
#include "ui/transcript/transcript_parts.h"

namespace vesk {

namespace {

// A name cannot open a code span in the sentence.
std::string withoutBackticks(std::string text) {
    std::replace(text.begin(), text.end(), '`', '\'');
    return text;
}

// A target as the card shows it: its first line, at most kShownTarget characters and "…", so a
// long command cannot widen the card past its panel. The full target is the card's tooltip.
constexpr long kShownTarget = 24;
std::string shownTarget(const std::string& target) {
    std::string line = target.substr(0, target.find('\n'));
    bool cut = line.size() < target.size();
    if (g_utf8_strlen(line.c_str(), -1) > kShownTarget) {
        line.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(line.c_str(), kShownTarget) - line.c_str()));
        cut = true;
    }
    return cut ? line + "\u2026" : line;
}

constexpr std::size_t kUnscrolledItems = 4;
constexpr int kListHeight = 168;

int wordCount(const std::string& text) {
    int count = 0;
    bool inWord = false;
    for (char c : text) {
        bool space = c == ' ';
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace

std::string ApprovalCard::sentence(const TurnRequest& request, AgentProvider provider, const std::string& projectName) {
    std::string name = displayName(provider);
    if (request.denials.empty()) {
        int count = request.unnamedDenials;
        return name + " was not allowed " + (count == 1 ? std::string("one action") : std::to_string(count) + " actions") +
               " in " + projectName + ". Reply with what to do instead.";
    }
    if (request.denials.size() >= 2)
        return name + " wants to do " + std::to_string(request.denials.size()) + " things in " +
               withoutBackticks(projectName) + ":";
    const PermissionDenial& first = request.denials.front();
    return name + " wants to " + ApprovalCopy::verb(first) + " `" +
           withoutBackticks(shownTarget(ApprovalCopy::target(first))) + "` in " + withoutBackticks(projectName) + ".";
}

ApprovalCard::ApprovalCard(const TurnRequest& request, AgentProvider provider, const std::string& projectName,
                           std::vector<ApprovalItem> items, Actions actions)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 9), items_(std::move(items)), projectName_(projectName) {
    transcript::installStyles();
    add_css_class("vesk-needs-you");
    add_css_class("approval");
    add_css_class("vesk-elevation-e1");
    set_margin_top(10);
    set_hexpand(true);

    std::string text = sentence(request, provider, projectName);
    std::string name = displayName(provider);
    if (request.denials.size() == 1) {
        append(*Gtk::make_managed<ReasonFlowView>(text, ReasonFlowView::Style{13, "ink", 19, 3.6, wordCount(name)}));
    } else {
        auto* words = transcript::label("", "s13 ink", true);
        words->set_markup("<span weight=\"600\">" + Glib::Markup::escape_text(name) + "</span>" +
                          Glib::Markup::escape_text(text.substr(name.size())));
        append(*words);
    }
    if (!items_.empty()) append(*itemList());

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    bool allowable = std::any_of(items_.begin(), items_.end(),
                                 [](const ApprovalItem& item) { return item.kind != ApprovalItem::Kind::refused; });
    if (allowable) {
        Allow once = actions.allowOnce, always = actions.alwaysAllow;
        allowOnce_ = transcript::button("Allow once", "primary", "regular", [this, once] { once(picked_); });
        alwaysAllow_ = transcript::button("Always allow in " + projectName, "secondary", "regular",
                                          [this, always] { always(picked_); });
        if (auto* title = dynamic_cast<Gtk::Label*>(alwaysAllow_->get_child()))
            title->set_ellipsize(Pango::EllipsizeMode::END);
        buttons->append(*allowOnce_);
        buttons->append(*alwaysAllow_);
        picksChanged();
    }
    buttons->append(
        *transcript::button(request.denials.empty() ? "Dismiss" : "Deny", "quiet", "regular", actions.deny));
    append(*buttons);
    accessibility::label(*this, ReasonText::spoken(text));
}

// Every item; past a few, in a list of fixed height that scrolls so the buttons stay in view.
Gtk::Widget* ApprovalCard::itemList() {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    for (std::size_t index = 0; index < items_.size(); ++index) list->append(*itemRow(index));
    if (items_.size() <= kUnscrolledItems) return list;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_min_content_height(kListHeight);
    scroller->set_max_content_height(kListHeight);
    scroller->set_child(*list);
    return scroller;
}

Gtk::Widget* ApprovalCard::itemRow(std::size_t index) {
    const ApprovalItem& item = items_[index];
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* what = transcript::label("", "s13 ink", true);
    what->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    what->set_markup(Glib::Markup::escape_text(ApprovalCopy::verb(item.denial)) + " <tt>" +
                     Glib::Markup::escape_text(ApprovalCopy::target(item.denial)) + "</tt>");
    row->append(*what);
    if (item.kind == ApprovalItem::Kind::needsFolder) {
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
        auto* title = transcript::label(
            "Allow the whole folder " + PathFormat::shortened(item.folder, Glib::get_home_dir()), "s13 ink", true);
        title->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        words->append(*title);
        if (std::string also = ApprovalCopy::alsoLets(items_, index); !also.empty()) {
            auto* more = transcript::label(also, "s12 ink2", true);
            more->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
            words->append(*more);
        }
        auto* pick = Gtk::make_managed<Gtk::CheckButton>();
        pick->set_child(*words);
        pick->set_tooltip_text("A file outside the project can only be reached through its folder.");
        pick->set_focus_on_click(false);
        pick->signal_toggled().connect([this, pick, index] {
            if (syncingPicks_) return;
            const ApprovalItem& asked = items_[index];
            picked_ = ApprovalGrant::withoutItem(picked_, asked);
            if (pick->get_active()) picked_.push_back(asked.folder);
            picksChanged();
        });
        picks_.emplace_back(index, pick);
        row->append(*pick);
    } else if (item.kind == ApprovalItem::Kind::refused) {
        row->append(*transcript::label(item.refusal, "s13 ink2", true));
    }
    return row;
}

// Every box shows whether its action is granted: a folder ticks the boxes of the actions in it,
// and unticking one of them takes back each folder that holds it.
void ApprovalCard::picksChanged() {
    syncingPicks_ = true;
    for (auto [index, pick] : picks_) pick->set_active(ApprovalGrant::grants(items_, index, picked_));
    syncingPicks_ = false;
    if (!allowOnce_) return;
    ApprovalGrant grant = ApprovalGrant::make(items_, picked_);
    allowOnce_->set_sensitive(!grant.empty());
    alwaysAllow_->set_sensitive(!grant.empty());
    alwaysAllow_->set_tooltip_text(grant.empty() ? "Pick a folder above to allow it."
                                                 : "Keeps for " + projectName_ + ":\n" + ApprovalCopy::describe(grant));
}

QuestionCard::QuestionCard(const AgentQuestion& question, std::function<void(const std::string&)> answer)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 9) {
    transcript::installStyles();
    add_css_class("vesk-needs-you");
    add_css_class("question");
    add_css_class("vesk-elevation-e1");
    set_margin_top(10);
    set_hexpand(true);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* dot = transcript::mark("dot");
    dot->set_valign(Gtk::Align::START);
    dot->set_margin_top(6);
    line->append(*dot);
    line->append(*transcript::label(question.text, "s135 ink", true));
    append(*line);

    if (answer && !question.options.empty()) {
        auto* choices = Gtk::make_managed<Gtk::FlowBox>();
        choices->set_selection_mode(Gtk::SelectionMode::NONE);
        choices->set_column_spacing(6);
        choices->set_row_spacing(6);
        choices->set_margin_start(16);
        choices->set_max_children_per_line(20);
        choices->set_homogeneous(false);
        for (const auto& option : question.options) {
            auto* choice = Gtk::make_managed<Gtk::Button>(option);
            choice->add_css_class("choice");
            choice->set_focus_on_click(false);
            choice->set_tooltip_text("Reply with \u201c" + option + "\u201d");
            choice->signal_clicked().connect([answer, option] { answer(option); });
            choices->append(*choice);
        }
        append(*choices);
    }
}

}  // namespace vesk

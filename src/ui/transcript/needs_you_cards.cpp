#include "ui/transcript/needs_you_cards.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "ui/design/accessibility.h"
#include "ui/markdown/markdown_view.h"
#include "ui/transcript/transcript_parts.h"

namespace vesk {

namespace {

// Markdown's punctuation escaped, so that a name reads as written.
std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::ispunct(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    return out;
}


}  // namespace

std::string ApprovalCard::sentence(const TurnRequest& request, AgentProvider provider, const std::string& projectName) {
    std::string name = "**" + displayName(provider) + "**";
    if (request.denials.empty()) {
        int count = request.unnamedDenials;
        return name + " was not allowed " + (count == 1 ? std::string("one action") : std::to_string(count) + " actions") +
               " in " + literal(projectName) + ". Reply with what to do instead.";
    }
    const PermissionDenial& first = request.denials.front();
    std::string target = ApprovalCopy::target(first);
    for (char& c : target)
        if (c == '`') c = '\'';
    std::string text = name + " wants to " + ApprovalCopy::verb(first) + " `" + target + "`";
    if (request.denials.size() >= 2) text += " and " + std::to_string(request.denials.size() - 1) + " more";
    return text + " in " + literal(projectName) + ".";
}

ApprovalCard::ApprovalCard(const TurnRequest& request, AgentProvider provider, const std::string& projectName,
                           const ApprovalGrant& grant, Actions actions)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 9) {
    transcript::installStyles();
    add_css_class("vesk-needs-you");
    add_css_class("approval");
    add_css_class("vesk-elevation-e1");
    set_margin_top(10);
    set_hexpand(true);

    auto* words = Gtk::make_managed<ProseView>(ProseSize{13, 19}, LinkOpener{});
    std::string text = sentence(request, provider, projectName);
    words->setBlocks({MarkdownBlock::paragraph(text)});
    append(*words);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    bool named = !request.denials.empty();
    if (named && !grant.empty()) {
        buttons->append(*transcript::button("Allow once", "primary", "regular", actions.allowOnce));
        auto* always = transcript::button("Always allow in " + projectName, "secondary", "regular", actions.alwaysAllow);
        always->set_tooltip_text("Keeps for " + projectName + ":\n" + ApprovalCopy::describe(grant));
        buttons->append(*always);
    }
    buttons->append(*transcript::button(named ? "Deny" : "Dismiss", "quiet", "regular", actions.deny));
    append(*buttons);
    std::string spoken = text;
    std::erase(spoken, '`');
    std::erase(spoken, '*');
    accessibility::label(*this, spoken);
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

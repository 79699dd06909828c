#include "ui/transcript/transcript_rows.h"

#include <gtkmm/expander.h>

#include "core/atwork/at_work.h"
#include "core/atwork/at_work_wording.h"
#include "core/timeline/thread_format.h"
#include "core/timeline/thread_timeline.h"
#include "ui/composer/sent_reading_chip.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/spacer.h"
#include "ui/transcript/transcript_parts.h"

namespace vesk::transcript_rows {

namespace {

using transcript::label;
using transcript::symbol;

Gtk::Box* row(int spacing) {
    auto* made = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    return made;
}

std::string clockOf(Date date) { return ThreadFormat::clock(date, Calendar::current()); }

Gtk::Widget* stoppedLine(const std::string& sentence, bool retryable, bool canRetry, std::function<void()> retry) {
    auto* line = row(7);
    line->set_margin_top(12);
    line->append(*symbol("stop.circle", 12, "ink3"));
    line->append(*label(sentence, "s12 ink2", true));
    line->append(*spacer(6));
    if (retryable && canRetry) line->append(*transcript::button("Try again", "secondary", "small", std::move(retry)));
    return line;
}

}  // namespace

Gtk::Widget* contextChip(const std::string& text) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find(" \u00b7 ", start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 4;
    }
    auto* chip = row(5);
    chip->add_css_class("vesk-context-chip");
    chip->set_valign(Gtk::Align::CENTER);
    chip->append(*symbol(text.starts_with("Selected") ? "text.quote" : "doc.text", 10.5, "ink3"));
    chip->append(*label(parts[0], "s115 semibold ink"));
    if (parts.size() > 1) {
        std::string rest;
        for (std::size_t i = 1; i < parts.size(); ++i) rest += (i > 1 ? " \u00b7 " : "") + parts[i];
        auto* second = label(rest, "s115 ink2");
        second->set_ellipsize(Pango::EllipsizeMode::END);
        second->set_max_width_chars(28);
        chip->append(*second);
    }
    chip->set_tooltip_text(text);
    return chip;
}

Gtk::Widget* userNote(const AgentTurn& turn) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    card->add_css_class("vesk-user-note");
    card->add_css_class("vesk-elevation-e1");
    auto* header = row(6);
    header->set_size_request(-1, 16);
    header->append(*label("You \u00b7 " + clockOf(turn.startedAt), "s115 ink3"));
    header->append(*spacer(8));
    if (turn.reading) header->append(*Gtk::make_managed<SentReadingChip>(*turn.reading));
    if (turn.attachment) header->append(*contextChip(*turn.attachment));
    card->append(*header);
    auto* prompt = label(turn.prompt, "s135 ink", true);
    prompt->set_selectable(true);
    prompt->set_focusable(false);  // selectable by pointer, without taking the window's first focus
    prompt->set_hexpand(true);
    card->append(*prompt);
    return card;
}

Gtk::Widget* agentNameLine(AgentProvider provider) {
    auto* line = row(6);
    line->set_margin_top(12);
    line->set_margin_bottom(4);
    line->append(*symbol("terminal", 11, "ink3"));
    line->append(*label(displayName(provider), "s115 ink3"));
    accessibility::label(*line, displayName(provider));
    return line;
}

Gtk::Widget* routingNote(const std::string& note, bool canChange, std::function<void()> change) {
    auto* line = row(7);
    line->set_margin_bottom(8);
    auto* glyph = Gtk::make_managed<ActivityGlyph>(12, false, std::string("Written by Vesk"));
    glyph->set_valign(Gtk::Align::START);
    glyph->set_margin_top(3);
    line->append(*glyph);
    line->append(*label(note, "s12 ink2", true));
    if (canChange) {
        line->append(*spacer(6));
        line->append(*transcript::button("Change project", "quiet", "small", std::move(change)));
    }
    return line;
}

Gtk::Widget* notice(const std::string& text, bool problem) {
    auto* line = row(7);
    auto* icon = symbol(problem ? "exclamationmark.circle" : "info.circle", 11.5, problem ? "bad" : "ink3");
    icon->set_valign(Gtk::Align::START);
    icon->set_margin_top(2);
    line->append(*icon);
    auto* words = label(text, problem ? "s12 ink" : "s12 ink2", true);
    words->set_selectable(true);
    line->append(*words);
    return line;
}

std::string doneText(double seconds, const AgentTurn& turn) {
    auto ended = AtWorkModel::endedState(turn);
    if (ended && ended->kind == AtWorkRow::State::Kind::failed) return "Failed" + AtWorkRowView::endedDetails(*ended);
    if (!ended || ended->kind != AtWorkRow::State::Kind::done) {
        const ChangeSet* changes = changeSet(turn.items);
        ended = AtWorkRow::State::doneWith(
            changes ? std::optional(static_cast<int>(changes->files.size())) : std::nullopt, turn.failedSteps());
    }
    return "Done in " + ThreadFormat::duration(seconds) + AtWorkRowView::endedDetails(*ended);
}

std::string failureLine(const AgentTurn& turn) { return "Failed: " + AtWorkModel::firstLine(turn.error()) + "."; }

bool hasDetails(const AgentTurn& turn) {
    auto error = turn.error();
    return error && (error->find('\n') != std::string::npos || g_utf8_strlen(error->c_str(), -1) > 120);
}

Gtk::Widget* endOfRun(const AgentTurn& turn, bool canRetry, std::function<void()> retry) {
    switch (turn.status) {
    case AgentTurn::Status::running: return nullptr;
    case AgentTurn::Status::completed: {
        auto duration = turn.duration();
        if (turn.origin != AgentTurn::Origin::vesk || !duration) return nullptr;
        auto* line = row(7);
        line->set_margin_top(12);
        std::string text = doneText(*duration, turn);
        auto ended = AtWorkModel::endedState(turn);
        bool failed = ended ? ended->tone() == TaskTone::failed : turn.failedSteps() > 0;
        line->append(*(failed ? symbol("exclamationmark.circle", 12, "bad") : symbol("checkmark", 10.5, "ok")));
        line->append(*label(text, "s12 tnum ink2"));
        return line;
    }
    case AgentTurn::Status::cancelled:
        return stoppedLine("You stopped this task at " + clockOf(turn.finishedAt.value_or(turn.startedAt)) +
                               ". Reply to continue.",
                           false, canRetry, std::move(retry));
    case AgentTurn::Status::interrupted:
        return stoppedLine("This task stopped when Vesk quit. Reply to continue, or try again.", true, canRetry,
                           std::move(retry));
    case AgentTurn::Status::failed: {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        box->add_css_class("vesk-failure-box");
        box->set_margin_top(12);
        auto* line = row(7);
        line->append(*symbol("exclamationmark.circle", 12, "bad"));
        line->append(*label(failureLine(turn), "s125 ink", true));
        line->append(*spacer(6));
        if (canRetry) line->append(*transcript::button("Try again", "secondary", "small", std::move(retry)));
        box->append(*line);
        if (hasDetails(turn)) {
            auto* details = Gtk::make_managed<Gtk::Expander>();
            details->set_label_widget(*label("Details", "s115 ink3"));
            auto* text = label(*turn.error(), "s10 mono ink3", true);
            text->set_selectable(true);
            details->set_child(*text);
            box->append(*details);
        }
        return box;
    }
    }
    return nullptr;
}

Gtk::Button* newActivityPill(std::function<void()> action) {
    auto* pill = Gtk::make_managed<Gtk::Button>();
    pill->add_css_class("vesk-new-activity");
    pill->add_css_class("vesk-elevation-e3");
    auto* face = row(5);
    face->append(*label("New activity", ""));
    face->append(*symbol("arrow.down", 10.5));
    pill->set_child(*face);
    pill->set_focus_on_click(false);
    accessibility::label(*pill, "New activity. Scroll to the newest.");
    pill->signal_clicked().connect(std::move(action));
    return pill;
}

}  // namespace vesk::transcript_rows

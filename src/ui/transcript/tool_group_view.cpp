#include "ui/transcript/tool_group_view.h"

#include <cstdio>
#include <numeric>

#include <gdkmm/clipboard.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>

#include "core/atwork/at_work.h"
#include "core/timeline/thread_format.h"
#include "core/timeline/tool_step.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/context_menu.h"
#include "ui/design/live_view.h"
#include "ui/transcript/transcript_parts.h"

namespace vesk {

namespace {

using transcript::label;
using transcript::symbol;
using Status = ToolGroup::Status;

std::string elapsedSince(const std::optional<Date>& start) {
    return start ? AtWorkModel::elapsed((now() - *start).count()) : "";
}

// Host and path of an address, as a browser step shows it.
std::string hostAndPath(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return address;
    const char* host = g_uri_get_host(uri);
    std::string shown = std::string(host ? host : "") + g_uri_get_path(uri);
    g_uri_unref(uri);
    return shown;
}

void copyText(Gtk::Widget& widget, const std::string& text) { widget.get_clipboard()->set_text(text); }

// The step's state at the start of its line.
Gtk::Widget* stepStatus(const ToolCall& call, bool denied) {
    Gtk::Widget* status = nullptr;
    if (denied) {
        status = symbol("hand.raised", 10.5, "needs");
        status->set_tooltip_text("Not allowed yet");
    } else if (call.status == ToolCall::Status::running) {
        status = Gtk::make_managed<Spinner>(12, false, true);
        accessibility::label(*status, "Running");
    } else if (call.status == ToolCall::Status::done) {
        status = symbol("checkmark", 10.5, "ok");
        accessibility::label(*status, "Done");
    } else if (call.status == ToolCall::Status::stopped) {
        status = symbol("xmark", 10, "ink3");
        accessibility::label(*status, "Stopped");
    } else {
        status = symbol("xmark", 10, "bad");
        accessibility::label(*status, "Failed");
    }
    status->set_size_request(14, -1);
    return status;
}

// What the step works on: a browser step's page as a link that opens it, else its target.
Gtk::Widget* stepTarget(const ToolCall& call, const std::optional<std::string>& folder,
                        const std::function<void(const std::string&)>& openPage) {
    auto address = ToolStep::isBrowserCall(call) ? ToolStep::argument("url", call) : std::nullopt;
    if (address && openPage) {
        auto* link = Gtk::make_managed<Gtk::Button>();
        link->add_css_class("link");
        auto* words = label(hostAndPath(*address), "s12 brass-ink");
        words->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        link->set_child(*words);
        link->set_tooltip_text("Show the agent\u2019s tab");
        gtk_widget_set_cursor_from_name(GTK_WIDGET(link->gobj()), "pointer");
        link->signal_clicked().connect([open = openPage, target = *address] { open(target); });
        return link;
    }
    std::string target = ToolStep::target(call, folder);
    auto* words = label(target, "s115 mono ink");
    words->set_ellipsize(call.kind == ToolCall::Kind::shell ? Pango::EllipsizeMode::END : Pango::EllipsizeMode::MIDDLE);
    words->set_tooltip_text(call.inputPreview.empty() ? target : call.inputPreview);
    return words;
}

// A running command's last two lines of output; a failed step's first line of its reason, or
// three when `showsError`, after why the file it looked for was hidden (`hidden`).
Gtk::Label* stepOutput(const ToolCall& call, bool failed, bool showsError, const std::optional<std::string>& hidden) {
    std::vector<std::string> lines;
    if (call.status == ToolCall::Status::running && call.kind == ToolCall::Kind::shell)
        lines = ToolStep::tail(call.resultPreview, 2);
    else if (failed) lines = ToolStep::head(call.resultPreview, showsError ? 3 : 1);
    if (failed && hidden) {
        lines.insert(lines.begin(), *hidden);
        lines.resize(std::min<std::size_t>(lines.size(), 3));
    }
    if (lines.empty()) return nullptr;
    std::string joined;
    for (const auto& each : lines) joined += (joined.empty() ? "" : "\n") + each;
    auto* output = label(joined, "output mono", true);
    output->set_lines(3);
    output->set_ellipsize(Pango::EllipsizeMode::END);
    output->set_selectable(true);
    output->set_margin_start(30);
    output->set_margin_end(10);
    output->set_margin_bottom(9);
    return output;
}

// "Copy" (or "Copy Command") and "Copy Output". The menu goes with the row: a group that
// updates may replace the row while it is open.
void attachStepMenu(Gtk::Box* step, const ToolCall& call) {
    bool shell = call.kind == ToolCall::Kind::shell;
    std::string copied = shell ? call.summary : ToolStep::target(call, std::nullopt);
    std::optional<std::string> result = call.resultPreview;
    context_menu::attach(*step, [step, shell, copied, result] {
        auto actions = Gio::SimpleActionGroup::create();
        actions->add_action("copy", [step, copied] { copyText(*step, copied); });
        auto model = Gio::Menu::create();
        model->append(shell ? "Copy Command" : "Copy", "step.copy");
        if (result && !result->empty()) {
            actions->add_action("output", [step, output = *result] { copyText(*step, output); });
            model->append("Copy Output", "step.output");
        }
        step->insert_action_group("step", actions);
        return model;
    });
}

}  // namespace

std::string ToolGroupView::stepsText(const ToolGroup& group) {
    std::string text = group.calls.size() == 1 ? "1 step" : std::to_string(group.calls.size()) + " steps";
    if (auto duration = group.duration()) text += " \u00b7 " + ThreadFormat::duration(*duration);
    return text;
}

std::string ToolGroupView::stepTrailing(const ToolCall& call) {
    if (call.kind == ToolCall::Kind::fileChange && call.status != ToolCall::Status::running) {
        std::int64_t added = 0, removed = 0;
        for (const auto& patch : call.patches) {
            added += patch.additions;
            removed += patch.deletions;
        }
        if (added + removed > 0) return "+" + std::to_string(added) + " \u2212" + std::to_string(removed);
    }
    if (call.status == ToolCall::Status::running) return elapsedSince(call.startedAt);
    if (call.startedAt && call.finishedAt) {
        double seconds = (*call.finishedAt - *call.startedAt).count();
        if (seconds < 0.05) return {};
        if (seconds < 10) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f s", seconds);
            return text;
        }
        return ThreadFormat::duration(seconds);
    }
    return {};
}

std::string ToolGroupView::retryText(const ToolCall& call) { return "Run this step again: " + call.summary; }

std::string ToolGroupView::fixText(const ToolCall& call) {
    std::string text = "This step failed: " + call.summary + ".";
    auto first = ToolStep::head(call.resultPreview, 1);
    if (!first.empty()) {
        std::string line = first[0];
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
        text += " It failed with: " + line;
    }
    return text + " Fix it, then continue the task.";
}

ToolGroupView::ToolGroupView(const ToolGroup& group, std::optional<std::string> folder, AgentProvider provider,
                             int eventToken, Actions actions, std::map<std::string, bool>& expansion, StepReach reach)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      group_(group),
      folder_(std::move(folder)),
      reach_(std::move(reach)),
      provider_(provider),
      eventToken_(eventToken),
      actions_(std::move(actions)),
      expansion_(expansion),
      autoOpen_(group.status() != Status::done) {
    transcript::installStyles();
    add_css_class("vesk-tool-group");
    set_overflow(Gtk::Overflow::HIDDEN);
    if (auto found = expansion_.find(group.id()); found != expansion_.end()) userChoice_ = found->second;
    header_.add_css_class("header");
    header_.set_focus_on_click(false);
    header_.signal_clicked().connect([this] { toggle(); });
    append(header_);
    append(body_);
    clock_ += transcript::clock().connect([this] { tick(); });
    rebuild();
}

bool ToolGroupView::isOpen() const { return userChoice_.value_or(autoOpen_); }

void ToolGroupView::toggle() {
    bool open = !isOpen();
    expansion_[group_.id()] = open;
    userChoice_ = open;
    rebuildBody();
    rebuildHeader();
}

void ToolGroupView::update(const ToolGroup& group, int eventToken, Actions actions) {
    Status before = group_.status();
    bool same = group == group_ && static_cast<bool>(actions.retryStep) == static_cast<bool>(actions_.retryStep) &&
                static_cast<bool>(actions.askToFix) == static_cast<bool>(actions_.askToFix) &&
                static_cast<bool>(actions.openPage) == static_cast<bool>(actions_.openPage);
    group_ = group;
    actions_ = std::move(actions);
    if (eventToken != eventToken_ && glyph_) glyph_->setEventToken(eventToken);
    eventToken_ = eventToken;
    if (group_.status() != before) statusChanged(before, group_.status());
    if (!same) rebuild();
}

void ToolGroupView::statusChanged(Status from, Status to) {
    if (to == Status::running || to == Status::failed) {
        autoOpen_ = true;
    } else if (from == Status::failed) {
        autoOpen_ = false;
    } else if (from == Status::running) {
        closing_.once(std::chrono::milliseconds(1500), [this] {
            if (group_.status() == Status::done && autoOpen_) {
                autoOpen_ = false;
                rebuild();
            }
        });
    }
}

void ToolGroupView::rebuild() {
    static const char* kClass[] = {"running", "done", "failed", "stopped", "refused"};
    for (const char* each : kClass) remove_css_class(each);
    add_css_class(kClass[static_cast<int>(group_.status())]);
    rebuildHeader();
    rebuildBody();
}

std::string ToolGroupView::trailingText() const {
    if (group_.status() == Status::failed) return std::to_string(group_.failures()) + " failed \u00b7 " + stepsText(group_);
    if (group_.status() == Status::stopped) return "Stopped \u00b7 " + stepsText(group_);
    if (group_.status() == Status::refused) return "Not allowed \u00b7 " + stepsText(group_);
    if (group_.status() != Status::running) return stepsText(group_);
    std::string text = "Step " + std::to_string(group_.stepIndex()) + " of " + std::to_string(group_.calls.size());
    const ToolCall* running = group_.runningCall();
    std::optional<Date> start = running && running->startedAt ? running->startedAt : group_.startedAt();
    if (start) text += " \u00b7 " + elapsedSince(start);
    return text;
}

void ToolGroupView::rebuildHeader() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    glyph_ = nullptr;
    Status status = group_.status();
    std::string title;
    if (status == Status::running) {
        glyph_ = Gtk::make_managed<LiveActivityGlyph>(13, eventToken_);
        row->append(*glyph_);
        title = group_.liveTitle();
        auto* words = label(title, "s125 semibold ink");
        words->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        row->append(*words);
    } else {
        if (status == Status::stopped) {
            row->append(*symbol("xmark", 10, "ink3"));
        } else if (status == Status::refused) {
            row->append(*symbol("hand.raised", 10.5, "needs"));
        } else {
            row->append(*symbol(status == Status::done ? "checkmark" : "exclamationmark.circle",
                                status == Status::done ? 11 : 12.5, status == Status::done ? "ok" : "bad"));
        }
        title = group_.summary();
        auto* words = label(title, "s125 semibold ink");
        words->set_ellipsize(Pango::EllipsizeMode::END);
        row->append(*words);
        if (status == Status::done) {
            auto* symbols = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
            for (const auto& name : group_.stepSymbols()) symbols->append(*symbol(name, 10.5, "ink3"));
            row->append(*symbols);
        }
    }
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(6, -1);
    row->append(*space);
    trailing_ = label(trailingText(), "s115 tnum ink3");
    row->append(*trailing_);
    row->append(*symbol(isOpen() ? "chevron.down" : "chevron.right", 9.5, "ink3"));
    header_.set_child(*row);

    std::string steps = stepsText(group_);
    std::string spoken = status == Status::running ? title + ", running, step " + std::to_string(group_.stepIndex()) +
                                                         " of " + std::to_string(group_.calls.size())
                                                   : title +
                                                         (status == Status::failed    ? ", failed, "
                                                          : status == Status::stopped ? ", stopped, "
                                                          : status == Status::refused ? ", not allowed, "
                                                                                      : ", ") +
                                                         steps;
    accessibility::label(header_, spoken);
    header_.set_tooltip_text(isOpen() ? "Collapse steps" : "Show steps");
}

Gtk::Widget* ToolGroupView::stepRow(const ToolCall& call) {
    auto* step = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    line->add_css_class("step");
    line->append(*stepStatus(call, group_.denied.contains(call.id)));
    line->append(*label(ToolStep::verb(call), "s12 ink"));
    line->append(*stepTarget(call, folder_, actions_.openPage));
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(6, -1);
    line->append(*space);
    bool failed = group_.failed(call);
    if (failed) line->append(*label("Failed", "s11 bad"));
    else if (call.status == ToolCall::Status::stopped) line->append(*label("Stopped", "s11 ink3"));
    appendStepTrailing(*line, call);
    step->append(*line);

    // The group's failed step shows three lines of its reason, an earlier failure its first.
    bool showsError = group_.failedCall() && group_.failedCall()->id == call.id;
    std::optional<std::string> hidden;
    if (folder_ && !reach_.home.empty()) hidden = ToolStep::hiddenRead(call, *folder_, reach_.home, reach_.access);
    if (Gtk::Label* output = stepOutput(call, failed, showsError, hidden)) step->append(*output);
    attachStepMenu(step, call);
    return step;
}

void ToolGroupView::appendStepTrailing(Gtk::Box& line, const ToolCall& call) {
    std::string trailing = stepTrailing(call);
    if (call.kind == ToolCall::Kind::fileChange && trailing.starts_with("+")) {
        std::size_t gap = trailing.find(' ');
        auto* counts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        counts->append(*label(trailing.substr(0, gap), "s11 tnum add-ink"));
        counts->append(*label(trailing.substr(gap + 1), "s11 tnum del-ink"));
        line.append(*counts);
        return;
    }
    auto* time = label(trailing, "s11 tnum ink3");
    line.append(*time);
    if (call.status == ToolCall::Status::running && call.startedAt) timers_.push_back({time, &call});
}

void ToolGroupView::rebuildBody() {
    timers_.clear();
    while (Gtk::Widget* child = body_.get_first_child()) body_.remove(*child);
    body_.set_visible(isOpen());
    if (!isOpen()) return;
    for (const auto& call : group_.calls) body_.append(*stepRow(call));
    const ToolCall* failed = group_.failedCall();
    if (group_.status() == Status::failed && failed && (actions_.retryStep || actions_.askToFix)) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        row->add_css_class("actions");
        auto add = [&](const std::string& title, const std::function<void(const ToolCall&)>& action) {
            row->append(*transcript::button(title, "quiet", "small", [action, call = *failed] { action(call); }));
        };
        if (actions_.retryStep) add("Retry step", actions_.retryStep);
        if (actions_.askToFix) add("Ask " + displayName(provider_) + " to fix it", actions_.askToFix);
        body_.append(*row);
    }
}

void ToolGroupView::tick() {
    if (group_.status() != Status::running) return;
    if (trailing_) trailing_->set_text(trailingText());
    for (auto [label, call] : timers_) label->set_text(stepTrailing(*call));
}

}  // namespace vesk

#include "ui/transcript/status_pill.h"

#include <utility>

#include "core/atwork/at_work.h"
#include "core/timeline/thread_format.h"
#include "core/timeline/thread_timeline.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/transcript/transcript_parts.h"

namespace vesk {

using K = ThreadStatus::Kind;

StatusPill::StatusPill(const ThreadStatus& status, double height)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), status_(status), height_(height) {
    transcript::installStyles();
    add_css_class("vesk-status-pill");
    if (height >= 26) add_css_class("tall");
    set_size_request(-1, static_cast<int>(height));
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::CENTER);
    rebuild();
}

std::string StatusPill::label(const ThreadStatus& status) {
    switch (status.kind) {
    case K::running: return "Running";
    case K::quiet: return "No activity for " + std::to_string(status.minutes) + " min";
    case K::done: {
        std::string done = status.duration ? "Done in " + ThreadFormat::duration(*status.duration) : "Done";
        return status.failedSteps ? done + " \u00b7 " + ThreadTimeline::failedStepsText(status.failedSteps) : done;
    }
    case K::needsYou: return "Needs you";
    case K::stopped: return "Stopped";
    case K::failed: return "Failed";
    case K::undone: return "Changes undone";
    case K::idle: return "Ready";
    }
    return {};
}

void StatusPill::setStatus(const ThreadStatus& status) {
    if (std::exchange(status_, status) == status) return;
    rebuild();
}

void StatusPill::setShortens(bool shortens) {
    if (std::exchange(shortens_, shortens) == shortens) return;
    rebuild();
}

std::string StatusPill::text() const {
    std::string shown = label_ ? std::string(label_->get_text()) : "";
    if (elapsed_) shown += " " + std::string(elapsed_->get_text());
    return shown;
}

void StatusPill::rebuild() {
    clock_.cut();
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    for (const char* kind : {"running", "quiet", "done", "needs-you", "stopped", "undone", "idle", "failed"}) remove_css_class(kind);
    static const char* kClass[] = {"running", "quiet", "done", "needs-you", "stopped", "undone", "idle", "failed"};
    add_css_class(kClass[static_cast<int>(status_.kind)]);
    bool failedSteps = status_.kind == K::done && status_.failedSteps > 0;
    failedSteps ? add_css_class("failed-steps") : remove_css_class("failed-steps");

    switch (status_.kind) {
    case K::running: append(*Gtk::make_managed<ActivityGlyph>(12, false)); break;
    case K::quiet: append(*transcript::mark("ring")); break;
    case K::done: append(*transcript::symbol(failedSteps ? "exclamationmark.circle" : "checkmark", failedSteps ? 12 : 10.5)); break;
    case K::needsYou: append(*transcript::mark("dot")); break;
    case K::stopped:
        append(*transcript::symbol("stop.circle", 12));
        break;
    case K::failed: append(*transcript::symbol("exclamationmark.circle", 12)); break;
    case K::undone: append(*transcript::symbol("arrow.uturn.backward", 11)); break;
    case K::idle: break;
    }
    label_ = transcript::label(label(status_), "tnum");
    if (shortens_) {
        label_->set_ellipsize(Pango::EllipsizeMode::END);
        label_->set_width_chars(6);  // "Failed", "Done"…
        set_tooltip_text(label(status_));
    }
    elapsed_ = nullptr;
    if (status_.kind == K::running) {
        // 4 points after "Running".
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        words->append(*label_);
        elapsed_ = transcript::label("", "tnum");
        words->append(*elapsed_);
        append(*words);
        tick();
        clock_ += transcript::clock().connect([this] { tick(); });
    } else {
        append(*label_);
    }
    accessibility::label(*this, text());
}

void StatusPill::tick() {
    if (!elapsed_) return;
    elapsed_->set_text(AtWorkModel::elapsed((now() - status_.since).count()));
}

}  // namespace vesk

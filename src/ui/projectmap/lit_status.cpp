/*
 * Turns a project's live state into a seal state and into a line of glyph, words and tone. look is
 * a pure function of state and time; refresh compares its result with shown_ and changes only the
 * widgets that differ. setLive, mapping and a one-second timer all lead to refresh, and the timer
 * exists only while a running line is mapped.
 */
#include "ui/projectmap/lit_status.h"

#include "core/base/next_turn.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"

namespace vesk {

namespace {

void installStyles() {
    DesignSystem::install(FeatureStyles::litStatus, [] {
        // The tnum feature gives all digits one width, so the line does not jitter as its time
        // counts. A radius of 5px on the 9px ring exceeds half its side, which makes it a circle.
        std::string out = R"css(
.vesk-lit-status { min-height: 15px; }
.vesk-lit-status label { font-weight: 500; font-feature-settings: "tnum"; }
.vesk-lit-status .brassInk { color: @vesk_brassInk; }
.vesk-lit-status .ink2 { color: @vesk_ink2; }
.vesk-lit-status .needsYou { color: @vesk_needsYou; }
.vesk-lit-status .ok { color: @vesk_ok; }
.vesk-lit-status .bad { color: @vesk_bad; }
.vesk-lit-status .quiet-ring { min-width: 9px; min-height: 9px; border-radius: 5px; box-shadow: inset 0 0 0 1.2px @vesk_ink3; }
)css";
        out += css::sized({
            {".vesk-lit-status label.words", 11.5},
            {".vesk-lit-status label.check", 9, " font-weight: 700;"},
            {".vesk-lit-status label.bang", 11, " font-weight: 700;"},
        });
        return out;
    });
}

}  // namespace

SealState sealState(const std::optional<ProjectLive>& live) {
    if (!live) return SealState::plain;
    switch (live->kind) {
        case ProjectLive::Kind::running: return SealState::running;
        case ProjectLive::Kind::quiet: return SealState::quiet;
        case ProjectLive::Kind::needsYou: return SealState::needsYou;
        case ProjectLive::Kind::done:
            // A finished run can still count as failed; look makes the same test, so seal and line
            // agree.
            return live->looksFailed() ? SealState::failed : SealState::done;
        case ProjectLive::Kind::failed: return SealState::failed;
        case ProjectLive::Kind::stopped: return SealState::plain;
    }
    return SealState::plain;
}

LitStatus::Look LitStatus::look(const std::optional<ProjectLive>& live, Date now) {
    if (!live) return {};
    switch (live->kind) {
        case ProjectLive::Kind::running:
            return {Glyph::activity, "Running \u00B7 " + AtWorkModel::elapsed((now - live->since).count()), "brassInk"};
        case ProjectLive::Kind::quiet: return {Glyph::quietRing, "No activity for 1 min", "ink2"};
        case ProjectLive::Kind::needsYou: return {Glyph::none, "Needs your answer", "needsYou"};
        case ProjectLive::Kind::done:
            // The words come from the same call as for a good finish; only glyph and tone differ.
            if (live->looksFailed()) return {Glyph::bang, ProjectMapModel::status(live, now), "bad"};
            return {Glyph::check, ProjectMapModel::status(live, now), "ok"};
        case ProjectLive::Kind::failed: return {Glyph::bang, "Failed", "bad"};
        case ProjectLive::Kind::stopped:
            return {Glyph::none, "Stopped", "ink2"};
    }
    return {};
}

LitStatus::LitStatus() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5) {
    installStyles();
    add_css_class("vesk-lit-status");
    glyphSlot_.set_valign(Gtk::Align::CENTER);
    append(glyphSlot_);
    text_.add_css_class("words");
    text_.set_xalign(0);
    text_.set_single_line_mode(true);
    append(text_);
    set_visible(false);
    // The running time moves only while the line is on screen.
    signal_map().connect([this] { refresh(); });
    signal_unmap().connect([this] { tick_.cut(); });
}

void LitStatus::setLive(const std::optional<ProjectLive>& live) {
    // live_ starts empty, so a first call with no state would look unchanged; dressed_ lets that
    // one through.
    if (live == live_ && dressed_) return;
    live_ = live;
    dressed_ = true;
    refresh();
}

void LitStatus::refresh() {
    auto next = look(live_, now());
    // The glyph widget is kept while its kind stays the same, so the tick each second does not
    // rebuild the activity glyph.
    if (next.glyph != shown_.glyph) {
        while (auto* child = glyphSlot_.get_first_child()) glyphSlot_.remove(*child);
        Gtk::Widget* glyph = nullptr;
        switch (next.glyph) {
            case Glyph::none: break;
            case Glyph::activity: glyph = Gtk::make_managed<ActivityGlyph>(11, false); break;
            case Glyph::quietRing: {
                auto* ring = Gtk::make_managed<Gtk::Box>();
                ring->add_css_class("quiet-ring");
                glyph = ring;
                break;
            }
            case Glyph::check:
            case Glyph::bang: {
                auto* mark = Gtk::make_managed<Gtk::Label>(next.glyph == Glyph::check ? "\u2713" : "!");
                mark->add_css_class(next.glyph == Glyph::check ? "check" : "bang");
                // Set only when the mark is made, which holds because look pairs check with ok and
                // bang with bad. A second tone for either would need updating here.
                mark->add_css_class(next.tone);
                glyph = mark;
                break;
            }
        }
        if (glyph) glyphSlot_.append(*glyph);
        glyphSlot_.set_visible(glyph != nullptr);
    }
    // shown_ starts with the tone ink2 although the label has no class yet, so a first ink2 look
    // is caught by the class test.
    if (next.tone != shown_.tone || !text_.has_css_class(next.tone)) {
        // Has to list every tone look can return, or an old colour would stay on the label.
        for (const char* tone : {"brassInk", "ink2", "needsYou", "ok", "bad"}) text_.remove_css_class(tone);
        text_.add_css_class(next.tone);
    }
    if (next.text != shown_.text) text_.set_text(next.text);
    // Stored before set_visible, which can map the line at once and run refresh again from the map
    // handler. That inner call then compares with current values, and the tick_.empty() test below
    // keeps the outer one from adding a second timer.
    shown_ = next;
    set_visible(live_.has_value());
    bool running = live_ && live_->kind == ProjectLive::Kind::running;
    if (running && get_mapped() && tick_.empty()) {
        tick_ += main_loop::every(std::chrono::seconds(1), [this] { refresh(); });
    } else if (!running || !get_mapped()) {
        tick_.cut();
    }
}

}  // namespace vesk

#include "ui/transcript/transcript_parts.h"

#include <cmath>

#include <gtkmm/box.h>

#include "core/base/next_turn.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk::transcript {

namespace {

// Symbols of the transcript that the shared table does not name.
std::string iconFor(const std::string& name) {
    static const std::pair<const char*, const char*> extra[] = {
        {"terminal", "utilities-terminal-symbolic"},   {"pencil", "document-edit-symbolic"},
        {"doc", "text-x-generic-symbolic"},            {"doc.text", "text-x-generic-symbolic"},
        {"checklist", "view-list-symbolic"},           {"person.2", "system-users-symbolic"},
        {"wrench.adjustable", "applications-engineering-symbolic"},
        {"hand.raised", "action-unavailable-symbolic"}, {"stop.circle", "media-playback-stop-symbolic"},
        {"arrow.uturn.backward", "edit-undo-symbolic"}, {"arrow.down", "go-down-symbolic"},
        {"text.quote", "format-justify-left-symbolic"},
    };
    for (auto [symbol, icon] : extra)
        if (name == symbol) return icon;
    return symbols::iconName(name);
}

constexpr const char* kStatic = R"css(
.vesk-transcript { background: none; }
.vesk-needs-you .ink { color: @vesk_ink; }
.vesk-needs-you .ink2 { color: @vesk_ink2; }
.vesk-transcript .ok { color: @vesk_ok; }
.vesk-transcript .bad { color: @vesk_bad; }
.vesk-transcript .needs { color: @vesk_needsYou; }
.vesk-transcript .brass-ink { color: @vesk_brassInk; }
.vesk-transcript .add-ink { color: @vesk_addInk; }
.vesk-transcript .del-ink { color: @vesk_delInk; }
.vesk-transcript .mono { font-family: monospace; }
.vesk-transcript .tnum { font-feature-settings: "tnum"; }
.vesk-transcript .semibold { font-weight: 600; }
.vesk-status-pill { border-radius: 7px; padding: 0 8px; }
.vesk-status-pill.tall { border-radius: 8px; padding: 0 10px; }
.vesk-status-pill.running { background-color: @vesk_brassWash; color: @vesk_brassInk; }
.vesk-status-pill.quiet, .vesk-status-pill.undone, .vesk-status-pill.idle, .vesk-status-pill.stopped { background-color: @vesk_paperSunk; color: @vesk_ink2; }
.vesk-status-pill.done { background-color: @vesk_paperSunk; color: @vesk_ok; }
.vesk-status-pill.done.failed-steps { color: @vesk_bad; }
.vesk-status-pill.needs-you { background-color: @vesk_needsWash; color: @vesk_needsYou; }
.vesk-status-pill.failed { background-color: @vesk_badWash; color: @vesk_bad; }
.vesk-status-pill .dot { background-color: @vesk_needsYou; border-radius: 4px; min-width: 8px; min-height: 8px; }
.vesk-status-pill .ring { border: 1.5px solid @vesk_ink3; border-radius: 4px; min-width: 5px; min-height: 5px; }
.vesk-user-note { background-color: @vesk_paperRaised; border-radius: 12px; padding: 9px 12px 10px 12px; }
.vesk-context-chip { background-color: @vesk_paperSunk; border-radius: 7px; padding: 0 7px 0 5px; min-height: 22px; }
.vesk-failure-box { background-color: @vesk_badWash; border-radius: 10px; padding: 10px; }
.vesk-new-activity { background-color: @vesk_paperRaised; border-radius: 14px; padding: 0 12px; min-height: 28px; color: @vesk_ink; }
.vesk-needs-you { background-color: @vesk_paperRaised; border-radius: 12px; }
.vesk-needs-you.approval { border-left: 3px solid @vesk_needsYou; padding: 11px 14px 12px 13px; }
.vesk-needs-you.question { padding: 11px 14px 11px 12px; }
.vesk-needs-you .dot { background-color: @vesk_needsYou; border-radius: 4px; min-width: 8px; min-height: 8px; }
.vesk-needs-you .choice { background-color: @vesk_paperRaised; border-radius: 7px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  padding: 0 10px; min-height: 26px; color: @vesk_ink; }
.vesk-needs-you .choice:hover { background-color: @vesk_paperSunk; }
.vesk-tool-group { border-radius: 10px; background-color: @vesk_paper; box-shadow: inset 0 0 0 0.5px @vesk_line2; }
.vesk-tool-group.running { background-color: @vesk_paperRaised; box-shadow: inset 0 0 0 1px alpha(@vesk_brass, 0.45), 0 0 0 4px alpha(@vesk_brass, 0.07); }
.vesk-tool-group.failed { box-shadow: inset 0 0 0 1px alpha(@vesk_bad, 0.4); }
.vesk-tool-group .header { min-height: 34px; padding: 0 10px; border-radius: 8px; background: none; }
.vesk-tool-group .header:hover { background-color: alpha(@vesk_paperSunk, 0.6); }
.vesk-tool-group .step { min-height: 28px; padding: 0 10px; border-top: 1px solid @vesk_line; }
.vesk-tool-group .output { background-color: @vesk_paperSunk; border-radius: 6px; padding: 6px 9px; color: @vesk_ink2; }
.vesk-tool-group .link { color: @vesk_brassInk; background: none; padding: 0; min-height: 0; }
.vesk-tool-group .actions { border-top: 1px solid @vesk_line; padding: 2px 4px 6px 4px; }
.vesk-change-summary { background-color: @vesk_paperSunk; border-radius: 10px; padding: 8px 12px; color: @vesk_ink2; }
.vesk-stream-fade { background-image: linear-gradient(@vesk_paper, alpha(@vesk_paper, 0)); }
)css";

using css::sized;

}  // namespace

Gtk::Image* symbol(const std::string& name, double points, const std::string& classes) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconFor(name));
    image->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(points))));
    addClasses(*image, classes);
    accessibility::hide(*image);
    return image;
}

void addClasses(Gtk::Widget& widget, const std::string& classes) {
    for (std::size_t start = 0; start < classes.size();) {
        std::size_t end = classes.find(' ', start);
        if (end == std::string::npos) end = classes.size();
        if (end > start) widget.add_css_class(classes.substr(start, end - start));
        start = end + 1;
    }
}

Gtk::Label* label(const std::string& text, const std::string& classes, bool wraps) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    made->set_xalign(0);
    addClasses(*made, classes);
    if (wraps) {
        made->set_wrap(true);
        made->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        made->set_natural_wrap_mode(Gtk::NaturalWrapMode::WORD);
    }
    return made;
}

Gtk::Button* button(const std::string& title, const std::string& kind, const std::string& size,
                    std::function<void()> action) {
    auto* made = Gtk::make_managed<Gtk::Button>(title);
    made->add_css_class("vesk-button");
    made->add_css_class(kind);
    made->add_css_class(size);
    made->set_focus_on_click(false);
    made->set_valign(Gtk::Align::CENTER);
    if (action) made->signal_clicked().connect(std::move(action));
    return made;
}

Gtk::Widget* mark(const std::string& cssClass) {
    auto* made = Gtk::make_managed<Gtk::Box>();
    made->add_css_class(cssClass);
    made->set_valign(Gtk::Align::CENTER);
    made->set_halign(Gtk::Align::CENTER);
    return made;
}

sigc::signal<void()>& clock() {
    static sigc::signal<void()> ticks;
    static bool started = false;
    if (!started) {
        started = true;
        main_loop::every(std::chrono::seconds(1), [] {
            if (!ticks.empty()) ticks.emit();
        });
    }
    return ticks;
}

void installStyles() {
    DesignSystem::install(FeatureStyles::transcript, [] {
        return css::inks({".vesk-transcript"}) + kStatic + sized({
            {".vesk-status-pill label", 12, " font-weight: 600;"},
            {".vesk-transcript .s10", 10.5},
            {".vesk-transcript .s11", 11},
            {".vesk-transcript .s115", 11.5},
            {".vesk-transcript .s12", 12},
            {".vesk-transcript .s125", 12.5},
            {".vesk-transcript .s13, .vesk-needs-you .s13", 13},
            {".vesk-transcript .s135, .vesk-needs-you .s135", 13.5},
            {".vesk-needs-you .choice", 12.5},
            {".vesk-tool-group .output", 10.5},
            {".vesk-new-activity", 12, " font-weight: 600;"},
        });
    });
}

}  // namespace vesk::transcript

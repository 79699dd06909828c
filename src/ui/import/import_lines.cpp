/*
 * Builds the small text, progress bar and result line that report an import. Each builder installs
 * the shared styles first, so the classes exist whichever is used first. A bar carries its own
 * pulsing state as widget data: `progressBar` attaches it, and `showFraction` reads it back to
 * switch between a known fraction and pulsing.
 */
#include "ui/import/import_lines.h"

#include <memory>
#include <utility>

#include <gtkmm/image.h>

#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/frame_tick.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/settings/setting_form.h"

namespace vesk::import_lines {

void installStyles() {
    DesignSystem::install(FeatureStyles::importLines, [] {
        return std::string(".vesk-import-ok { color: @vesk_ok; }\n.vesk-import-bad { color: @vesk_bad; }\n"
                           ".vesk-import-bar > trough > progress { background-color: @vesk_primary; }\n") +
               css::sized(".vesk-import-small", 12.5);
    });
}

Gtk::Label* small(const std::string& words, bool dim) {
    installStyles();
    auto* label = setting_form::text(words, {"vesk-import-small"});
    if (dim) label->add_css_class("vesk-ink3");
    label->set_wrap(true);
    // Breaks inside a word when it alone is wider than the line, as a long path can be.
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    return label;
}

namespace {

// A bar's pulsing: a tick callback only while the total is unknown.
struct Pulse {
    FrameTick tick;
    gint64 last = 0;
};
const char* const kPulse = "vesk-import-pulse";

}  // namespace

Gtk::ProgressBar* progressBar(const ImportProgress& progress) {
    installStyles();
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    bar->add_css_class("vesk-import-bar");
    bar->set_pulse_step(0.1);
    // The bar owns this state and deletes it when its data goes. It must be attached before
    // `showFraction`, which without it could not pulse.
    bar->set_data(kPulse, new Pulse, [](void* pulse) { delete static_cast<Pulse*>(pulse); });
    showFraction(*bar, progress.fraction());
    return bar;
}

void showFraction(Gtk::ProgressBar& bar, std::optional<double> fraction) {
    auto* pulse = static_cast<Pulse*>(bar.get_data(kPulse));
    if (fraction) {
        if (pulse) pulse->tick.stop();
        bar.set_fraction(*fraction);
        return;
    }
    // Repeated updates with an unknown total leave a running pulse alone.
    if (!pulse || pulse->tick.running()) return;
    pulse->tick.start(bar, [&bar, pulse](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        // Frame time is in microseconds, so the bar moves at most once in 0.1 s: at 60 frames a
        // second, about every sixth frame.
        if (clock->get_frame_time() - pulse->last >= 100000) {
            pulse->last = clock->get_frame_time();
            bar.pulse();
        }
        return true;
    });
}

// `summaryInk` colours the summary of a success only; a failure uses the same ink as its mark.
Gtk::Box* resultLine(const ImportResult& result, const char* summaryInk) {
    installStyles();
    bool failed = result.failure.has_value();
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    line->set_valign(Gtk::Align::BASELINE);
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name(symbols::iconName(failed ? "exclamationmark.circle" : "checkmark.circle.fill"));
    mark->set_pixel_size(static_cast<int>(vesk_text_scale::pt(13) + 0.5));
    mark->add_css_class(failed ? "vesk-import-bad" : "vesk-import-ok");
    mark->set_valign(Gtk::Align::BASELINE);
    accessibility::hide(*mark);
    line->append(*mark);
    auto* summary = setting_form::text(result.summary(), {failed ? "vesk-import-bad" : summaryInk});
    summary->set_wrap(true);
    summary->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A natural width of one character keeps a long summary from widening its parent; expanding
    // then gives it the width left over, and it wraps there.
    summary->set_max_width_chars(1);
    summary->set_hexpand(true);
    summary->set_xalign(0);
    line->append(*summary);
    return line;
}

}  // namespace vesk::import_lines

#include "ui/import/import_lines.h"

#include <memory>

#include <gtkmm/image.h>

#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/settings/setting_form.h"

namespace vesk::import_lines {

void installStyles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    DesignSystem::shared().addStyles([] {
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
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    return label;
}

Gtk::ProgressBar* progressBar(const ImportProgress& progress) {
    installStyles();
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    bar->add_css_class("vesk-import-bar");
    if (auto fraction = progress.fraction()) {
        bar->set_fraction(*fraction);
        return bar;
    }
    // The tick stops with the bar.
    bar->set_pulse_step(0.1);
    auto last = std::make_shared<gint64>(0);
    bar->add_tick_callback([bar, last](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        if (clock->get_frame_time() - *last >= 100000) {
            *last = clock->get_frame_time();
            bar->pulse();
        }
        return true;
    });
    return bar;
}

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
    summary->set_max_width_chars(1);
    summary->set_hexpand(true);
    summary->set_xalign(0);
    line->append(*summary);
    return line;
}

}  // namespace vesk::import_lines

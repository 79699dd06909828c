#include "ui/settings/privacy_controls_sections.h"

#include "core/browsingdata/quit_clearing.h"
#include "core/files/preferences.h"
#include "core/httpsonly/https_only_mode.h"
#include "ui/design/accessibility.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

using form_rows::text;

// A row of a title, its note under it, and a switch named by the title.
Gtk::Switch* switchRow(Gtk::Box& group, const std::string& title, const std::string& note) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    words->append(*text(title, "vesk-settings-ink"));
    if (!note.empty()) {
        auto* detail = text(note, "vesk-settings-note");
        detail->set_wrap(true);
        words->append(*detail);
    }
    words->set_hexpand(true);
    row->append(*words);
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_valign(Gtk::Align::CENTER);
    accessibility::label(*toggle, title);
    row->append(*toggle);
    group.append(*row);
    return toggle;
}

Gtk::Box* section(Gtk::Box& pane, const std::string& title) {
    pane.append(*form_rows::header(title));
    auto* group = form_rows::group(10);
    pane.append(*group);
    return group;
}

}  // namespace

PrivacyControlsSections::PrivacyControlsSections(Preferences& preferences)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), preferences_(preferences) {
    form_rows::installStyles();
    set_name("privacy-controls");
    auto* secure = section(*this, "HTTPS-Only Mode");
    httpsOnly_ = switchRow(*secure, "Open sites over secure connections only",
                           "Vesk tries every http address over https first. A site without https asks before it "
                           "opens unencrypted.");
    httpsOnly_->property_active().signal_changed().connect([this] {
        if (!syncing_) preferences_.set(HTTPSOnlyMode::key, httpsOnly_->get_active());
    });

    auto* quitting = section(*this, "When Vesk quits");
    clearOnQuit_ = switchRow(*quitting, "Clear history and website data when Vesk quits",
                             "What is chosen below goes from all time, before Vesk closes.");
    clearOnQuit_->property_active().signal_changed().connect([this] {
        if (!syncing_) preferences_.set(quit_clearing::enabledKey, clearOnQuit_->get_active());
    });
    for (const auto& choice : BrowsingDataKinds::choices()) {
        auto* toggle = switchRow(*quitting, choice.title, "");
        toggle->set_name("quit-kind-" + std::to_string(choice.kind));
        toggle->property_active().signal_changed().connect([this, toggle, kind = choice.kind] {
            if (syncing_) return;
            int chosen = quit_clearing::chosenKinds(preferences_).rawValue;
            preferences_.set(quit_clearing::kindsKey, toggle->get_active() ? chosen | kind : chosen & ~kind);
        });
        kinds_.emplace_back(choice.kind, toggle);
    }
    reopensTabs_ = switchRow(*quitting, "Reopen the tabs at their pages",
                             "With history cleared, each tab comes back at its page with nothing to go back to. "
                             "Off, Vesk opens an empty window.");
    reopensTabs_->property_active().signal_changed().connect([this] {
        if (!syncing_) preferences_.set(quit_clearing::reopensTabsKey, reopensTabs_->get_active());
    });
    changes_ += preferences_.changed().connect([this](const std::string& key) {
        if (key == HTTPSOnlyMode::key || key == quit_clearing::enabledKey || key == quit_clearing::kindsKey ||
            key == quit_clearing::reopensTabsKey)
            follow();
    });
    follow();
}

void PrivacyControlsSections::follow() {
    syncing_ = true;
    httpsOnly_->set_active(preferences_.get<bool>(HTTPSOnlyMode::key, false));
    bool clears = preferences_.get<bool>(quit_clearing::enabledKey, false);
    clearOnQuit_->set_active(clears);
    auto kinds = quit_clearing::chosenKinds(preferences_);
    for (auto& [kind, toggle] : kinds_) {
        toggle->set_active(kinds.contains(kind));
        toggle->set_sensitive(clears);
    }
    reopensTabs_->set_active(preferences_.get<bool>(quit_clearing::reopensTabsKey, true));
    reopensTabs_->set_sensitive(clears && kinds.contains(BrowsingDataKinds::history));
    syncing_ = false;
}

}  // namespace vesk

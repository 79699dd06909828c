#include "ui/settings/privacy_pane.h"

#include <gtkmm/flowbox.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/text_scale.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/paintings_switch.h"

namespace vesk {
namespace {

using form_rows::picker;
using form_rows::spacer;
using form_rows::text;

const std::vector<BrowsingDataRange> kRanges{BrowsingDataRange::lastHour, BrowsingDataRange::today, BrowsingDataRange::allTime};
const std::vector<PermissionDecision> kDecisions{PermissionDecision::ask, PermissionDecision::allow, PermissionDecision::deny};
const std::vector<PermissionKind> kKinds{PermissionKind::camera,         PermissionKind::microphone,
                                         PermissionKind::location,       PermissionKind::automaticDownloads,
                                         PermissionKind::adsAndTrackers, PermissionKind::popups,
                                         PermissionKind::notifications};

Gtk::Box* labelled(const std::string& title, Gtk::Widget& control) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->append(*text(title, "vesk-settings-ink"));
    row->append(*spacer());
    row->append(control);
    return row;
}

std::size_t rangeIndex(BrowsingDataRange range) {
    return static_cast<std::size_t>(std::find(kRanges.begin(), kRanges.end(), range) - kRanges.begin());
}

// Ads and trackers, and pop-ups, are blocked unless allowed: they have no question to ask.
bool blockedUnlessAllowed(PermissionKind kind) {
    return kind == PermissionKind::adsAndTrackers || kind == PermissionKind::popups;
}

std::vector<PermissionDecision> decisionsOf(PermissionKind kind) {
    if (blockedUnlessAllowed(kind)) return {PermissionDecision::ask, PermissionDecision::allow};
    return kDecisions;
}

std::string decisionTitle(PermissionDecision decision, PermissionKind kind) {
    if (blockedUnlessAllowed(kind) && decision == PermissionDecision::ask) return "Block";
    switch (decision) {
        case PermissionDecision::allow:
            return "Allow";
        case PermissionDecision::deny:
            return "Deny";
        case PermissionDecision::ask:
            break;
    }
    return "Ask";
}

}  // namespace

std::string PrivacySettingsPane::clearTitle(BrowsingDataRange range) { return "Clear browsing data " + phrase(range) + "?"; }

std::string PrivacySettingsPane::clearMessage(BrowsingDataKinds kinds) {
    std::string message;
    for (const auto& choice : BrowsingDataKinds::choices()) {
        if (!kinds.contains(choice.kind)) continue;
        message += (message.empty() ? "" : ", ") + std::string(choice.title);
    }
    return message + ".";
}

std::string PrivacySettingsPane::threadResult(int count) {
    return count == 1 ? "Deleted 1 thread." : "Deleted " + std::to_string(count) + " threads.";
}

PrivacySettingsPane::PrivacySettingsPane(BrowsingDataCleaner& cleaner, std::shared_ptr<PermissionStore> permissions,
                                         GalleryModel* gallery)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), cleaner_(cleaner), permissions_(std::move(permissions)) {
    form_rows::installStyles();
    set_name("privacy-pane");
    add_css_class("vesk-settings-pane");
    buildClear(*section("Clear browsing data"));
    sites_ = section("Site Permissions");
    buildThreads(*section("Agent threads"));
    if (gallery) buildPaintings(*section("Paintings"), *gallery);
    auto refresh = [this] { refreshClear(); };
    observations_ += cleaner_.isClearing.observe(refresh);
    observations_ += cleaner_.range.observe(refresh);
    observations_ += cleaner_.kinds.observe(refresh);
    observations_ += cleaner_.lastResult.observe(refresh);
    observations_ += cleaner_.problem.observe(refresh);
    observations_ += permissions_->sites.observe([this] { rebuildSites(); });
    observations_ += permissions_->storageError.observe([this] { rebuildSites(); });
    refreshClear();
    rebuildSites();
}

PrivacySettingsPane::~PrivacySettingsPane() {
    observations_.cut();
}

Gtk::Box* PrivacySettingsPane::section(const std::string& title) {
    append(*form_rows::header(title));
    auto* group = form_rows::group(10);
    append(*group);
    return group;
}

void PrivacySettingsPane::buildClear(Gtk::Box& box) {
    std::vector<std::string> titles;
    for (auto range : kRanges) titles.push_back(title(range));
    clearRange_ = picker("Time range", titles, static_cast<guint>(rangeIndex(cleaner_.range.get())));
    clearRange_->set_name("clear-range");
    clearRange_->property_selected().signal_changed().connect([this] {
        if (!syncing_ && clearRange_->get_selected() < kRanges.size()) cleaner_.range.set(kRanges[clearRange_->get_selected()]);
    });
    box.append(*labelled("Time range", *clearRange_));
    for (const auto& choice : BrowsingDataKinds::choices()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        words->append(*text(choice.title, "vesk-settings-ink"));
        auto* detail = text(choice.detail, "vesk-settings-note");
        detail->set_wrap(true);
        words->append(*detail);
        words->set_hexpand(true);
        row->append(*words);
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        toggle->set_name("kind-" + std::to_string(choice.kind));
        toggle->set_valign(Gtk::Align::CENTER);
        accessibility::label(*toggle, choice.title);
        toggle->property_active().signal_changed().connect([this, toggle, kind = choice.kind] {
            if (syncing_) return;
            BrowsingDataKinds next = cleaner_.kinds.get();
            next.rawValue = toggle->get_active() ? next.rawValue | kind : next.rawValue & ~kind;
            cleaner_.kinds.set(next);
        });
        row->append(*toggle);
        kindSwitches_.emplace_back(choice.kind, toggle);
        box.append(*row);
    }
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    progress_ = Gtk::make_managed<Gtk::Spinner>();
    progress_->set_size_request(16, 16);
    actions->append(*progress_);
    actions->append(*spacer());
    clearButton_ = form_rows::button("Clear\u2026");
    clearButton_->signal_clicked().connect([this] {
        confirm(clearDialog_, clearTitle(cleaner_.range.get()), clearMessage(cleaner_.kinds.get()), "Clear",
                [this] { cleaner_.clearSelection(); });
    });
    actions->append(*clearButton_);
    box.append(*actions);
    summary_ = text("", "vesk-settings-note");
    summary_->set_wrap(true);
    box.append(*summary_);
    problem_ = Gtk::make_managed<Gtk::Box>();
    box.append(*problem_);
}

void PrivacySettingsPane::refreshClear() {
    syncing_ = true;
    clearRange_->set_selected(static_cast<guint>(rangeIndex(cleaner_.range.get())));
    for (auto& [kind, toggle] : kindSwitches_) toggle->set_active(cleaner_.kinds.get().contains(kind));
    syncing_ = false;
    bool clearing = cleaner_.isClearing.get();
    progress_->set_visible(clearing);
    progress_->set_spinning(clearing);
    clearButton_->set_sensitive(!clearing && cleaner_.kinds.get().rawValue != 0);
    const auto& result = cleaner_.lastResult.get();
    summary_->set_text(result ? result->summary() : "");
    summary_->set_visible(result.has_value());
    form_rows::clear(*problem_);
    if (const auto& problem = cleaner_.problem.get()) problem_->append(*vesk_controls::errorLine(*problem));
    problem_->set_visible(cleaner_.problem.get().has_value());
}

void PrivacySettingsPane::rebuildSites() {
    form_rows::clear(*sites_);
    const auto& sites = permissions_->sites.get();
    if (sites.empty()) sites_->append(*text("Sites you allow or deny appear here.", "vesk-settings-ink3"));
    for (const auto& site : sites) {
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        block->set_name(site.origin.key());
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* host = text(originText(site.origin), "vesk-settings-ink");
        host->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        host->set_hexpand(true);
        top->append(*host);
        auto* forget = form_rows::button("Forget");
        forget->signal_clicked().connect([store = permissions_, origin = site.origin] {
            main_loop::post([store, origin] { store->remove(origin); });
        });
        top->append(*forget);
        block->append(*top);
        // The kinds wrap to the pane's width.
        auto* decisions = Gtk::make_managed<Gtk::FlowBox>();
        decisions->set_selection_mode(Gtk::SelectionMode::NONE);
        decisions->set_max_children_per_line(kKinds.size());
        decisions->set_column_spacing(8);
        decisions->set_row_spacing(6);
        for (PermissionKind kind : kKinds) {
            auto* pair = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            pair->append(*text(permissionTitle(kind), "vesk-settings-ink3"));
            std::vector<std::string> titles;
            auto choices = decisionsOf(kind);
            for (auto decision : choices) titles.push_back(decisionTitle(decision, kind));
            auto current = std::find(choices.begin(), choices.end(), site.value(kind)) - choices.begin();
            auto* choice = picker(permissionTitle(kind), titles, static_cast<guint>(current));
            choice->set_name(permissionTitle(kind));
            choice->set_margin_end(10);
            choice->property_selected().signal_changed().connect(
                [store = permissions_, origin = site.origin, kind, choice, choices] {
                    guint at = choice->get_selected();
                    // The store's change rebuilds the rows, this one too: it goes after this signal.
                    if (at < choices.size()) {
                        main_loop::post(
                            [store, origin, kind, decision = choices[at]] { store->set(decision, {kind}, origin); });
                    }
                });
            pair->append(*choice);
            decisions->append(*pair);
            // Tab goes straight to the pickers.
            if (auto* cell = pair->get_parent()) cell->set_focusable(false);
        }
        block->append(*decisions);
        sites_->append(*block);
    }
    if (!sites.empty()) {
        auto* forgetAll = form_rows::button("Forget all sites");
        forgetAll->set_halign(Gtk::Align::START);
        forgetAll->signal_clicked().connect([store = permissions_] { main_loop::post([store] { store->removeAll(); }); });
        sites_->append(*forgetAll);
    }
    if (const auto& error = permissions_->storageError.get()) sites_->append(*vesk_controls::errorLine(*error));
}

void PrivacySettingsPane::buildThreads(Gtk::Box& box) {
    std::vector<std::string> titles;
    for (auto range : kRanges) titles.push_back(title(range));
    auto* range = picker("Time range", titles, static_cast<guint>(rangeIndex(threadRange_)));
    range->set_name("thread-range");
    range->property_selected().signal_changed().connect([this, range] {
        if (range->get_selected() < kRanges.size()) threadRange_ = kRanges[range->get_selected()];
    });
    box.append(*labelled("Time range", *range));
    auto* note = text("Deletes Vesk\u2019s threads. Codex and Claude Code keep their own session logs, and Projects opens them again.",
                      "vesk-settings-note");
    note->set_wrap(true);
    box.append(*note);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*spacer());
    auto* remove = form_rows::button("Delete Threads\u2026");
    remove->signal_clicked().connect([this] {
        confirm(threadsDialog_, "Delete agent threads " + phrase(threadRange_) + "?", "Running tasks in these threads stop.",
                "Delete", [this] {
                    threadLine_->set_text(threadResult(cleaner_.deleteAgentThreads(threadRange_)));
                    threadLine_->set_visible(true);
                });
    });
    row->append(*remove);
    box.append(*row);
    threadLine_ = text("", "vesk-settings-note");
    threadLine_->set_visible(false);
    box.append(*threadLine_);
}

void PrivacySettingsPane::buildPaintings(Gtk::Box& box, GalleryModel& gallery) {
    auto* sentence = text(paintings_switch::kSentence, "vesk-settings-ink");
    sentence->set_wrap(true);
    sentence->set_hexpand(true);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->append(*sentence);
    row->append(*paintings_switch::make(gallery));
    box.append(*row);
}

void PrivacySettingsPane::confirm(std::unique_ptr<Gtk::MessageDialog>& slot, const std::string& title, const std::string& message,
                                  const std::string& action, std::function<void()> run) {
    auto* parent = dynamic_cast<Gtk::Window*>(get_root());
    slot = std::make_unique<Gtk::MessageDialog>(title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
    if (parent) slot->set_transient_for(*parent);
    slot->set_secondary_text(message);
    // Room around the question and its list, which the toolkit's dialog leaves out.
    Gtk::Box* words = slot->get_message_area();
    words->set_margin_top(24);
    words->set_margin_bottom(20);
    words->set_margin_start(30);
    words->set_margin_end(30);
    // The toolkit's dialog keeps its own type size; this one follows the text size, as the pane does.
    auto scaled = [factor = vesk_text_scale::factor()](Gtk::Widget* widget) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        if (!label || factor == 1) return;
        Pango::AttrList attributes;
        auto scale = Pango::Attribute::create_attr_scale(factor);
        attributes.insert(scale);
        label->set_attributes(attributes);
    };
    for (Gtk::Widget* line = words->get_first_child(); line; line = line->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(line)) label->set_max_width_chars(40);
        scaled(line);
    }
    scaled(slot->add_button("Cancel", Gtk::ResponseType::CANCEL)->get_child());
    Gtk::Button* confirmation = slot->add_button(action, Gtk::ResponseType::OK);
    confirmation->add_css_class("destructive-action");
    scaled(confirmation->get_child());
    accessibility::nameDialogButtons(*slot);
    Gtk::MessageDialog* shown = slot.get();
    shown->signal_response().connect([&slot, shown, run = std::move(run)](int response) {
        if (response == Gtk::ResponseType::OK) run();
        shown->set_visible(false);
        // The dialog goes once its own signal has returned.
        main_loop::post([dialog = std::shared_ptr<Gtk::MessageDialog>(slot.release())] {});
    });
    shown->present();
}

}  // namespace vesk

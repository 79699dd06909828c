#include "ui/contentblocking/content_blocking_section.h"

#include "core/base/main_loop.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

using filter_lists::CookiePolicy;
using form_rows::text;

const std::vector<CookiePolicy> kPolicies{CookiePolicy::all, CookiePolicy::noThirdParty, CookiePolicy::none};
const std::vector<std::string> kPolicyTitles{"Allow all cookies", "Block third-party cookies", "Block all cookies"};

Gtk::Switch* toggle(const std::string& name, const std::string& label, bool on) {
    auto* made = Gtk::make_managed<Gtk::Switch>();
    made->set_name(name);
    made->set_valign(Gtk::Align::CENTER);
    made->set_active(on);
    accessibility::label(*made, label);
    return made;
}

}  // namespace

std::string ContentBlockingSection::updateLine(const filter_lists::ListState& list, bool updating, Date now) {
    if (updating) return "Updating\u2026";
    if (!list.updatedAt) return "Not downloaded yet";
    return "Updated " + VeskTime::ago(*list.updatedAt, now, Calendar::current());
}

ContentBlockingSection::ContentBlockingSection(ContentFilterLists& lists, Preferences& preferences)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), lists_(lists), preferences_(preferences) {
    set_name("content-blocking");
    append(*form_rows::header("Ads and trackers"));
    auto* group = form_rows::group(10);
    append(*group);
    blocking_ = toggle("block-ads", "Block ads and trackers", lists_.enabled.get());
    blocking_->property_active().signal_changed().connect([this] {
        if (blocking_->get_active() != lists_.enabled.get()) lists_.setEnabled(blocking_->get_active());
    });
    group->append(*row("Block ads and trackers", *blocking_));
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    group->append(*rows_);
    buildAdding(*group);
    buildSettings(*group);
    observations_ += lists_.lists.observe([this] { rebuildLists(); });
    observations_ += lists_.updating.observe([this] { rebuildLists(); });
    observations_ += lists_.enabled.observe([this] { blocking_->set_active(lists_.enabled.get()); });
    rebuildLists();
}

ContentBlockingSection::~ContentBlockingSection() { observations_.cut(); }

Gtk::Box* ContentBlockingSection::row(const std::string& title, Gtk::Widget& control) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    line->append(*text(title, "vesk-settings-ink"));
    line->append(*form_rows::spacer());
    line->append(control);
    return line;
}

void ContentBlockingSection::rebuildLists() {
    form_rows::clear(*rows_);
    Date at = now();
    for (const auto& list : lists_.lists.get()) {
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        block->set_name(list.address);
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        auto* address = text(list.address, "vesk-settings-ink");
        address->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        address->set_selectable(true);
        words->append(*address);
        words->append(*text(updateLine(list, lists_.updating.get().contains(list.address), at), "vesk-settings-note"));
        words->set_hexpand(true);
        top->append(*words);
        auto* remove = form_rows::button("Remove");
        accessibility::label(*remove, "Remove " + list.address);
        remove->signal_clicked().connect([&lists = lists_, address = list.address] {
            // The change rebuilds the rows, this button's too: it goes after the click.
            main_loop::post([&lists, address] { lists.remove(address); });
        });
        top->append(*remove);
        block->append(*top);
        if (list.problem) block->append(*vesk_controls::errorLine(*list.problem));
        rows_->append(*block);
    }
    if (lists_.lists.get().empty())
        rows_->append(*text("No lists: add one to block ads and trackers.", "vesk-settings-ink3"));
}

void ContentBlockingSection::buildAdding(Gtk::Box& box) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    address_ = Gtk::make_managed<Gtk::Entry>();
    address_->set_name("list-address");
    address_->set_placeholder_text("https://\u2026/list.json");
    address_->set_hexpand(true);
    accessibility::label(*address_, "Address of a list to add");
    address_->signal_activate().connect([this] { addList(); });
    line->append(*address_);
    auto* add = form_rows::button("Add List");
    add->signal_clicked().connect([this] { addList(); });
    line->append(*add);
    auto* update = form_rows::button("Update Now");
    update->set_name("update-lists");
    update->signal_clicked().connect([this] { lists_.updateNow(); });
    line->append(*update);
    box.append(*line);
    addProblem_ = Gtk::make_managed<Gtk::Box>();
    addProblem_->set_visible(false);
    box.append(*addProblem_);
    auto* note = text(
        "Lists in the content blocker format (JSON) are downloaded once a week. Sites you allow from the "
        "address field load everything; they are listed below.",
        "vesk-settings-note");
    note->set_wrap(true);
    box.append(*note);
}

void ContentBlockingSection::addList() {
    form_rows::clear(*addProblem_);
    auto problem = lists_.add(address_->get_text());
    if (problem) {
        addProblem_->append(*vesk_controls::errorLine(*problem));
    } else {
        address_->set_text("");
    }
    addProblem_->set_visible(problem.has_value());
}

void ContentBlockingSection::buildSettings(Gtk::Box& box) {
    auto* tracking =
        toggle("prevent-tracking", "Prevent cross-site tracking", preferences_.get(filter_lists::kTrackingKey, true));
    tracking->property_active().signal_changed().connect(
        [this, tracking] { preferences_.set(filter_lists::kTrackingKey, tracking->get_active()); });
    box.append(*row("Prevent cross-site tracking", *tracking));
    auto policy = filter_lists::cookiePolicyFrom(preferences_.get<std::string>(filter_lists::kCookiesKey, ""));
    auto chosen = std::find(kPolicies.begin(), kPolicies.end(), policy) - kPolicies.begin();
    auto* cookies = form_rows::picker("Cookies", kPolicyTitles, static_cast<guint>(chosen));
    cookies->set_name("cookie-policy");
    cookies->property_selected().signal_changed().connect([this, cookies] {
        if (cookies->get_selected() < kPolicies.size())
            preferences_.set(filter_lists::kCookiesKey, std::string(rawValue(kPolicies[cookies->get_selected()])));
    });
    box.append(*row("Cookies", *cookies));
}

}  // namespace vesk

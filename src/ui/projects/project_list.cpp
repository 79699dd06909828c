#include "ui/projects/project_list.h"

#include <glib.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/overlay.h>

#include "core/seals/seal_pigment.h"
#include "core/text/graphemes.h"
#include "core/wording/path_format.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/seal_view.h"
#include "ui/projects/card_layout_managers.h"
#include "ui/projects/projects_styles.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;

namespace {

enum CardKind { atWorkCard, weekCard, earlierPill };

Gtk::Widget* seal(const ps::ListNode& node, double size, const std::string& monogram) {
    seal_view::Options options;
    options.monogram = monogram;
    options.size = size;
    options.surface = VeskColor{VeskColor::Token::paperRaised};
    auto* made = Gtk::make_managed<Seal>(seal_pigment::hashed(node.id), options);
    made->set_valign(Gtk::Align::CENTER);
    return made;
}

std::string firstLetter(const std::string& name) {
    std::string first(graphemes::prefix(name, 1));
    if (first.empty()) return "";
    gchar* upper = g_utf8_strup(first.c_str(), -1);
    std::string made = upper;
    g_free(upper);
    return made;
}

Gtk::Widget* sections(Gtk::Widget& child, CardRowsLayout::Kind kind, double spacing, double minimumWidth = 0) {
    child.set_layout_manager(CardRowsLayout::create(kind, spacing, minimumWidth));
    return &child;
}

}  // namespace

ProjectList::ProjectList(Actions actions) : actions_(std::move(actions)) {
    projects_styles::install();
    add_css_class("vesk-project-list");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_hexpand(true);
    set_vexpand(true);
    column_.set_margin_start(28);
    column_.set_margin_end(28);
    column_.set_margin_top(4);
    set_child(column_);
    accessibility::label(*this, "Projects list");

    // Scrolling under a still pointer pauses hover; moving the pointer to a new place lifts it.
    get_vadjustment()->signal_value_changed().connect([this] { setHoverSuspended(true); });
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_motion().connect([this](double x, double y) {
        if (lastPointer_ && lastPointer_->first == x && lastPointer_->second == y) return;
        lastPointer_ = std::pair{x, y};
        setHoverSuspended(false);
    });
    motion->signal_leave().connect([this] { lastPointer_.reset(); });
    add_controller(motion);
}

ProjectList::~ProjectList() = default;

void ProjectList::setHoverSuspended(bool suspended) {
    if (suspended == hoverSuspended_) return;
    hoverSuspended_ = suspended;
    suspended ? column_.add_css_class("hover-suspended") : column_.remove_css_class("hover-suspended");
}

Gtk::Widget* ProjectList::card(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second.button;
}

void ProjectList::update(Input input) {
    auto made = ps::sections(input.nodes, input.now, input.order, input.areas);
    std::vector<std::vector<std::string>> ids(3);
    for (const auto& node : made.atWork) ids[0].push_back(node.id);
    for (const auto& node : made.thisWeek) ids[1].push_back(node.id);
    for (const auto& node : made.earlier) ids[2].push_back(node.id);
    if (ids != shown_ || shownOrder_ != input.order) {
        shown_ = std::move(ids);
        shownOrder_ = input.order;
        rebuild(made, input);
    }
    applyMarks(input);
}

Gtk::Widget& ProjectList::header(const std::string& title, std::size_t count, Gtk::Widget* trailing) {
    auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10, {"section-header"});
    auto* name = tw::label(title, {"eyebrow", "ink2"});
    name->set_valign(Gtk::Align::BASELINE);
    row->append(*name);
    auto* number = tw::label(std::to_string(count), {"count", "ink3", "tnum"});
    number->set_valign(Gtk::Align::BASELINE);
    row->append(*number);
    if (trailing) row->append(*trailing);
    accessibility::label(*row, title + " " + std::to_string(count));
    return *row;
}

Gtk::Button& ProjectList::makeCard(const ps::ListNode& node, int kind, const Input& input) {
    Gtk::Box* content = nullptr;
    if (kind == earlierPill) {
        content = tw::box(Gtk::Orientation::HORIZONTAL, 7);
        content->append(*seal(node, 16, firstLetter(node.name)));
        content->append(*tw::label(node.name, {"pill-name", "ink"}));
        content->append(*tw::label(node.age, {"age", "ink3", "tnum"}));
    } else {
        content = tw::box(Gtk::Orientation::VERTICAL, 0);
        auto* top = tw::box(Gtk::Orientation::HORIZONTAL, kind == atWorkCard ? 12 : 10);
        top->append(*seal(node, kind == atWorkCard ? 36 : 28, firstLetter(node.name)));
        auto* names = tw::box(Gtk::Orientation::VERTICAL, 1);
        names->append(*tw::label(node.name, {"card-name", "ink"}));
        auto* path = tw::label(PathFormat::shortened(node.id, g_get_home_dir()), {"path", "ink3"});
        path->set_ellipsize(Pango::EllipsizeMode::END);
        names->append(*path);
        top->append(*names);
        content->append(*top);
        auto* detail = tw::label(node.lastThread, {"detail", "ink2"});
        detail->set_ellipsize(Pango::EllipsizeMode::END);
        detail->set_margin_top(kind == atWorkCard ? 10 : 8);
        content->append(*detail);
        content->append(*tw::spacer());
        auto* footer = tw::box(Gtk::Orientation::HORIZONTAL, 6);
        footer->set_vexpand(true);
        footer->set_valign(Gtk::Align::END);
        if (kind == weekCard) footer->append(*tw::label(ps::areaName(node, input.areas).value_or(""), {"area-name", "ink3"}));
        footer->append(*tw::spacer());
        footer->append(*tw::label(node.age, {"age", "ink3", "tnum"}));
        content->append(*footer);
    }
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*content);
    button->add_css_class("vesk-list-card");
    button->add_css_class(kind == atWorkCard ? "at-work" : kind == weekCard ? "week" : "pill");
    button->set_size_request(-1, kind == atWorkCard ? 140 : kind == weekCard ? 96 : 28);
    accessibility::label(*button, node.name);
    if (kind == weekCard) setPreferredWidth(*button, ps::preferredWidth(node.sessionCount));
    button->signal_clicked().connect([this, id = node.id] {
        if (actions_.open) tw::afterClick([open = actions_.open, id] { open(id); });
    });
    if (actions_.menu) context_menu::attach(*button, [menu = actions_.menu, id = node.id] { return menu(id); });
    cards_[node.id] = Card{button, kind != atWorkCard};
    return *button;
}

void ProjectList::rebuild(const ps::ListSections& made, const Input& input) {
    cards_.clear();
    tw::clear(column_);
    auto section = [&](const std::string& title, const std::vector<ps::ListNode>& nodes, int kind, Gtk::Widget* trailing) {
        if (nodes.empty()) return;
        auto& head = header(title, nodes.size(), trailing);
        head.set_margin_bottom(10);
        column_.append(head);
        auto* cards = Gtk::make_managed<Gtk::Box>();
        cards->set_vexpand(false);  // cards fill their rows; the column does not grow
        if (kind == atWorkCard) sections(*cards, CardRowsLayout::Kind::grid, 18, 260);
        if (kind == weekCard) sections(*cards, CardRowsLayout::Kind::justified, 12);
        if (kind == earlierPill) sections(*cards, CardRowsLayout::Kind::flow, 8);
        for (const auto& node : nodes) cards->append(makeCard(node, kind, input));
        cards->set_margin_bottom(kind == earlierPill ? 40 : 22);
        column_.append(*cards);
    };
    section("At work", made.atWork, atWorkCard, nullptr);
    section("This week", made.thisWeek, weekCard, nullptr);
    auto* order = Gtk::make_managed<Gtk::Button>(ps::title(input.order));
    order->add_css_class("order-button");
    order->set_tooltip_text("Change the order");
    order->set_margin_start(6);
    order->signal_clicked().connect([this, next = ps::nextOrder(input.order)] {
        if (actions_.changeOrder) tw::afterClick([change = actions_.changeOrder, next] { change(next); });
    });
    section("Earlier", made.earlier, earlierPill, order);
}

void ProjectList::applyMarks(const Input& input) {
    for (auto& [id, card] : cards_) {
        std::optional<bool> matched;
        if (input.matches) matched = input.matches->contains(id);
        auto marks = ps::marks(id, input.route, matched, card.dims);
        auto tone = ps::tone(marks);
        card.button->set_opacity(tone.opacity);
        auto mark = [&](const char* name, bool on) { on ? card.button->add_css_class(name) : card.button->remove_css_class(name); };
        mark("best", marks.route == ps::RouteMark::best);
        mark("alternate", marks.route == ps::RouteMark::alternate);
        mark("desaturated", tone.saturation < 1);
    }
}

}  // namespace vesk

/*
 * Builds a scrolled column of project cards in up to three sections and keeps it in step with the
 * data given to update. When the ids in the sections or the chosen order differ from what was last
 * built, the column is rebuilt; otherwise changed cards get new content in place. Route and find
 * marks are applied after either path, and mark applies them alone. Cards live in a map keyed by
 * project id, holding raw pointers to managed widgets, so the event handlers carry an id and look
 * the card up when they run. Hover is one flag for the whole list, combined with each card's own
 * pointer state.
 */
#include "ui/projects/project_list.h"

#include <algorithm>

#include <glib.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/overlay.h>

#include "core/text/graphemes.h"
#include "core/wording/path_format.h"
#include "ui/design/accessibility.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projects/card_layout_managers.h"
#include "ui/projects/projects_styles.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;

namespace {

Gtk::Widget* seal(const ProjectNode& node, double size, const std::string& monogram, SealState state = SealState::plain) {
    seal_view::Options options;
    options.monogram = monogram;
    options.size = size;
    options.state = state;
    options.surface = VeskColor{VeskColor::Token::paperRaised};
    auto* made = Gtk::make_managed<Seal>(node.pigment, options);
    made->set_valign(Gtk::Align::CENTER);
    return made;
}

// Takes the first whole grapheme, not the first byte, so "éclair" gives "É". Upper-casing may
// lengthen the text, as "ß" becomes "SS", so the result can hold more than one character. An empty
// name gives an empty monogram. The GLib string is a new allocation and is freed here once copied.
std::string firstLetter(const std::string& name) {
    std::string first(graphemes::prefix(name, 1));
    if (first.empty()) return "";
    gchar* upper = g_utf8_strup(first.c_str(), -1);
    std::string made = upper;
    g_free(upper);
    return made;
}

// Replaces the box's own layout with one that places the cards in rows. The minimum width is
// passed for the grid alone; the other kinds leave it at 0.
Gtk::Widget* sections(Gtk::Widget& child, CardRowsLayout::Kind kind, double spacing, double minimumWidth = 0) {
    child.set_layout_manager(CardRowsLayout::create(kind, spacing, minimumWidth));
    return &child;
}

// The action is held by value in the click handler, so what it captures must stay valid as long as
// the button can be clicked. An empty std::function must not be passed, which is why callers test
// their optional action inside the lambda.
Gtk::Button* smallButton(const std::string& title, VeskButtonStyle::Kind kind, std::function<void()> act) {
    auto* button = vesk_controls::button({title}, {kind, VeskButtonStyle::Size::small});
    button->add_css_class("no-ring");
    button->signal_clicked().connect([act = std::move(act)] { tw::afterClick(act); });
    return button;
}

// The dashes of the steps done and the current one, at most seven; the last one shown glows.
Gtk::Widget* stepBar(int completed) {
    // A negative count is taken as 0, so the bar has at least one dash and the spoken label never
    // says a negative number.
    completed = std::max(completed, 0);
    auto* bar = tw::box(Gtk::Orientation::HORIZONTAL, 3, {"vesk-step-bar"});
    bar->set_valign(Gtk::Align::CENTER);
    // With 0 steps done there is 1 dash and index 0 glows; with 3 done there are 4 and index 3
    // glows; with 9 done the bar stops at 7 and index 6 glows. The accessible label still says 9,
    // as it uses the uncapped count.
    int shown = std::min(completed + 1, 7), current = std::min(completed, 6);
    for (int i = 0; i < shown; ++i) {
        auto* dash = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"dash"});
        dash->set_size_request(14, 3);
        dash->set_valign(Gtk::Align::CENTER);
        if (i == current) dash->add_css_class("current");
        bar->append(*dash);
    }
    accessibility::label(*bar, std::to_string(completed) + " steps done");
    return bar;
}

// A line with nothing to say keeps its place but is left out of what screen readers read.
Gtk::Label* unlessEmpty(Gtk::Label* label) {
    // The test reads the label's present text, so the text must be set before this is called.
    // Changing it later does not bring the label back to screen readers.
    if (label->get_text().empty()) accessibility::hide(*label);
    return label;
}

// The at-work card's second line: the question, what the agent waits for, its step or the last thread.
// The at-work card's title line: the live thread's title, else the last thread's.
std::string taskTitle(const ProjectNode& node) { return node.liveTitle.value_or(node.lastThread.value_or("")); }

// Under the title: what the agent asks or does; otherwise the last thread when it is not the title
// already shown, else the project's folder.
Gtk::Label* detailLine(const ProjectNode& node) {
    // Starts with the fallback and lets the live state replace it. With no live title and a last
    // thread "Fix build", the title line already says "Fix build", so this line shows the folder;
    // with a live title "Add tests" it shows "Fix build".
    std::string text = node.lastThread.value_or("");
    if (text.empty() || text == taskTitle(node)) text = PathFormat::shortened(node.path, g_get_home_dir());
    bool step = false;
    if (node.live && node.live->kind == ProjectLive::Kind::needsYou) {
        // The agent's own question goes first, in quotation marks. Without one, the approval flag
        // picks between the two fixed sentences.
        if (node.live->question) text = "\u201C" + *node.live->question + "\u201D";
        else text = node.live->approval ? "The agent is waiting for your approval." : "The agent is waiting for your answer.";
    } else if (node.live && node.live->kind == ProjectLive::Kind::running) {
        text = node.live->step;
        step = true;
    }
    auto* label = tw::label(text, {"detail", "ink2"});
    if (step) label->add_css_class("step");
    // A step is cut in the middle so that both its start and its end stay readable; other texts
    // lose their end.
    label->set_ellipsize(step ? Pango::EllipsizeMode::MIDDLE : Pango::EllipsizeMode::END);
    return label;
}

}  // namespace

ps::ListNode ProjectList::listNode(const ProjectNode& node) {
    // The values are matched to ListNode's fields by position, so a change in the order of its
    // fields must be followed here. A project without a last thread gets an empty string.
    return {node.id, node.name, node.tier == MapTier::lit, node.lastActivity, node.sessionCount, node.areaID,
            node.age, node.lastThread.value_or("")};
}

// The column scrolls vertically and never horizontally, so the card layouts have to fit the width
// they are given.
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
        // The position is relative to the list, not to the scrolled content, so it stays equal
        // while cards move under a resting pointer. After a scroll with the pointer at (40, 200),
        // another motion event at (40, 200) changes nothing, while one at (41, 200) brings hover
        // back.
        if (lastPointer_ && lastPointer_->first == x && lastPointer_->second == y) return;
        lastPointer_ = std::pair{x, y};
        setHoverSuspended(false);
    });
    // Forgetting the position makes the first motion after a return count as a move, even at the
    // same spot.
    motion->signal_leave().connect([this] { lastPointer_.reset(); });
    add_controller(motion);
}

// Cards go while the column and its widgets still exist, before the members and the base class are
// destroyed.
ProjectList::~ProjectList() { dropCards(); }

// The cards' fades stop with them: their ticks hold the cards by reference.
void ProjectList::dropCards() { cards_.clear(); }

void ProjectList::setHoverSuspended(bool suspended) {
    // A scroll sends many value changes; after the first one the flag already agrees and the cards
    // are not walked again.
    if (suspended == hoverSuspended_) return;
    hoverSuspended_ = suspended;
    for (auto& [id, card] : cards_) showHover(card);
}

// Hovered only while the pointer is over the card and hover is not suspended.
void ProjectList::showHover(Card& card) {
    bool hovering = card.pointerOver && !hoverSuspended_;
    // The CSS class is the record of what is shown, so nothing is kept beside it that could
    // disagree. Callers can run this after any change of pointerOver or hoverSuspended_.
    if (hovering == card.surface->has_css_class("hovering")) return;
    hovering ? card.surface->add_css_class("hovering") : card.surface->remove_css_class("hovering");
    // Without hover the button lets pointer events through, so a click in that corner reaches the
    // card beneath instead of starting a task.
    if (card.newTask) card.newTask->set_can_target(hovering);
}

Gtk::Widget* ProjectList::card(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second.surface;
}

Gtk::Button* ProjectList::newTaskButton(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second.newTask;
}

// Sorts the nodes into sections, then compares their ids with those last built. A project that
// moves to another section, or to another place within one, changes the ids and so causes a full
// rebuild.
void ProjectList::update(Input input) {
    std::vector<ps::ListNode> listed;
    listed.reserve(input.nodes.size());
    for (const auto& node : input.nodes) listed.push_back(listNode(node));
    auto made = ps::sections(std::move(listed), input.now, input.order, input.areas);
    std::vector<std::vector<std::string>> ids(3);
    for (const auto& node : made.atWork) ids[0].push_back(node.id);
    for (const auto& node : made.thisWeek) ids[1].push_back(node.id);
    for (const auto& node : made.earlier) ids[2].push_back(node.id);
    // The order is compared as well as the ids. With a single earlier project each order gives the
    // same ids, yet the order button must get a new title and a new next order, both of which are
    // fixed when it is built.
    if (ids != shown_ || shownOrder_ != input.order) {
        shown_ = std::move(ids);
        shownOrder_ = input.order;
        rebuild(made, input);
    } else {
        // Same cards: only those whose project changed get new content.
        for (const auto& node : input.nodes) {
            auto found = cards_.find(node.id);
            if (found == cards_.end()) continue;
            Card& card = found->second;
            // The area is worked out for week cards only, as in makeCard. The others keep none, so
            // renaming an area gives no new content to pills or at-work cards.
            auto area = card.kind == Kind::week ? ps::areaName(listNode(node), input.areas) : std::nullopt;
            if (card.node == node && card.areaName == area) continue;
            card.node = node;
            card.areaName = area;
            // Replaces what is inside the button but keeps the button, its surface and their
            // handlers, so pointer state, marks and a running fade carry on. The card's node and
            // area must be stored first, since content reads them from the card.
            card.button->set_child(*content(card));
            forgetMeasures(*card.surface);
            accessibility::label(*card.button, node.name);
        }
    }
    // Marks come last because a rebuild leaves new cards without any. They are set on kept cards
    // too, as the route or the matches may have changed with the same input.
    route_ = std::move(input.route);
    matches_ = std::move(input.matches);
    applyMarks();
}

// For changes that leave the projects alone: no card is built or given new content. No set of
// matches means there is no query, while an empty set means a query that matched nothing.
void ProjectList::mark(std::optional<MapRoute> route, std::optional<std::set<std::string>> matches) {
    route_ = std::move(route);
    matches_ = std::move(matches);
    applyMarks();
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

// Builds the inside of a card from its kind, node and area alone and returns a widget not yet
// placed; the caller puts it in the card's button. The "New task" button is not part of it, being
// laid over the surface by makeCard, and so outlasts a change of content.
Gtk::Widget* ProjectList::content(const Card& card) {
    const ProjectNode& node = card.node;
    if (card.kind == Kind::pill) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 7);
        // A pill's seal is too small for the project's usual monogram, so it gets a single letter.
        row->append(*seal(node, 16, firstLetter(node.name)));
        row->append(*tw::label(node.name, {"pill-name", "ink"}));
        row->append(*tw::label(node.age, {"age", "ink3", "tnum"}));
        return row;
    }
    bool atWork = card.kind == Kind::atWork;
    auto* column = tw::box(Gtk::Orientation::VERTICAL, 0);
    auto* top = tw::box(Gtk::Orientation::HORIZONTAL, atWork ? 12 : 10);
    // The seal reflects the live state on at-work cards alone; a week card's is plain whatever the
    // node holds.
    top->append(*seal(node, atWork ? 36 : 28, node.monogram, atWork ? sealState(node.live) : SealState::plain));
    auto* names = tw::box(Gtk::Orientation::VERTICAL, 1);
    names->set_valign(Gtk::Align::CENTER);
    auto* name = tw::label(node.name, {"card-name", "ink"});
    name->set_ellipsize(Pango::EllipsizeMode::END);
    names->append(*name);
    if (atWork) {
        auto* status = Gtk::make_managed<LitStatus>();
        status->setLive(node.live);
        names->append(*status);
    } else {
        auto* path = tw::label(PathFormat::shortened(node.path, g_get_home_dir()), {"path", "ink3"});
        path->set_ellipsize(Pango::EllipsizeMode::END);
        names->append(*path);
    }
    top->append(*names);
    column->append(*top);
    if (atWork) {
        auto* title = tw::label(taskTitle(node), {"task-title", "ink"});
        title->set_ellipsize(Pango::EllipsizeMode::END);
        title->set_margin_top(10);
        column->append(*title);
        auto* detail = detailLine(node);
        detail->set_margin_top(3);
        column->append(*detail);
    } else {
        auto* last = unlessEmpty(tw::label(node.lastThread.value_or(""), {"last-thread", "ink2"}));
        last->set_ellipsize(Pango::EllipsizeMode::END);
        last->set_margin_top(8);
        column->append(*last);
    }
    auto* footer = tw::box(Gtk::Orientation::HORIZONTAL, 0);
    // The footer takes the height left over and sits at its end, so it stays at the bottom edge of
    // the card however little text stands above.
    footer->set_vexpand(true);
    footer->set_valign(Gtk::Align::END);
    footer->set_margin_top(atWork ? 6 : 2);
    if (atWork) {
        if (node.live && node.live->kind == ProjectLive::Kind::needsYou) {
            // The handler keeps its own copy of the node. That copy stays current because update
            // makes new content whenever the node differs.
            footer->append(*smallButton("Answer", VeskButtonStyle::Kind::secondary, [this, node] {
                if (actions_.openAtWork) actions_.openAtWork(node);
            }));
        } else if (node.live && node.live->isWorking()) {
            footer->append(*stepBar(node.completedSteps));
        }
        footer->append(*tw::spacer(8));
        footer->append(*unlessEmpty(tw::label(node.liveAgent.value_or(""), {"agent", "ink3"})));
    } else {
        auto* area = unlessEmpty(tw::label(card.areaName.value_or(""), {"area-name", "ink3"}));
        area->set_ellipsize(Pango::EllipsizeMode::END);
        footer->append(*area);
        footer->append(*tw::spacer(6));
        footer->append(*unlessEmpty(tw::label(node.age, {"age", "ink3", "tnum"})));
    }
    column->append(*footer);
    return column;
}

Gtk::Widget& ProjectList::makeCard(const ProjectNode& node, Kind kind, const Input& input) {
    // Creates the entry, which stays at the same address while others are added, so references to
    // it hold until the cards are dropped. Ids must be unique: a second node with the same id
    // would take over the first one's entry.
    Card& card = cards_[node.id];
    card.kind = kind;
    card.node = node;
    if (kind == Kind::week) card.areaName = ps::areaName(listNode(node), input.areas);
    auto* surface = Gtk::make_managed<Gtk::Overlay>();
    surface->add_css_class("vesk-list-card-surface");
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*content(card));
    button->add_css_class("vesk-list-card");
    const char* kindClass = kind == Kind::atWork ? "at-work" : kind == Kind::week ? "week" : "pill";
    button->add_css_class(kindClass);
    surface->add_css_class(kindClass);
    surface->set_child(*button);
    // Sets a least height for the kind and leaves the width to the row layout.
    surface->set_size_request(-1, kind == Kind::atWork ? 140 : kind == Kind::week ? 96 : 28);
    accessibility::label(*button, node.name);
    if (kind == Kind::week) setPreferredWidth(*surface, ps::preferredWidth(node.sessionCount));
    if (kind == Kind::atWork) {
        button->signal_clicked().connect([this, id = node.id] {
            auto found = cards_.find(id);
            // The node is read at the click, since update may have changed it after the card was
            // built. It is then copied along with the action, so neither depends on the card still
            // being there when the action runs.
            if (found != cards_.end() && actions_.openAtWork) tw::afterClick([open = actions_.openAtWork, node = found->second.node] { open(node); });
        });
    } else {
        button->signal_clicked().connect([this, id = node.id] {
            if (actions_.open) tw::afterClick([open = actions_.open, id] { open(id); });
        });
    }
    if (kind == Kind::week) {
        card.newTask = smallButton("New task", VeskButtonStyle::Kind::quiet, [this, id = node.id] {
            if (actions_.newTask) actions_.newTask(id);
        });
        card.newTask->add_css_class("new-task");
        card.newTask->set_halign(Gtk::Align::END);
        card.newTask->set_valign(Gtk::Align::START);
        card.newTask->set_margin_top(8);
        card.newTask->set_margin_end(8);
        // Matches a card without the "hovering" class. showHover returns early when the class
        // already agrees, so a wrong start here would last until the first hover.
        card.newTask->set_can_target(false);
        surface->add_overlay(*card.newTask);
    }
    // The pointer is followed while hover is suspended, so the card under it lights at the next move.
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this, id = node.id](double, double) {
        if (auto found = cards_.find(id); found != cards_.end()) {
            found->second.pointerOver = true;
            showHover(found->second);
        }
    });
    motion->signal_leave().connect([this, id = node.id] {
        if (auto found = cards_.find(id); found != cards_.end()) {
            found->second.pointerOver = false;
            showHover(found->second);
        }
    });
    surface->add_controller(motion);
    // The menu function is copied and asked with the id when needed, not now, so the menu can
    // follow the project's state. Without a menu action nothing is attached.
    if (actions_.menu) context_menu::attach(*button, [menu = actions_.menu, id = node.id] { return menu(id); });
    card.surface = surface;
    card.button = button;
    return *surface;
}

// Empties the card map before the column, so that no fade or handler finds a card whose widgets
// are gone. New cards have no marks yet, so the caller must run applyMarks afterwards.
void ProjectList::rebuild(const ps::ListSections& made, const Input& input) {
    dropCards();
    tw::clear(column_);
    std::map<std::string, const ProjectNode*> byID;
    // Points into the input's nodes, which must not be moved or changed until the sections are
    // built. The sections come from these same nodes, so the lookup by id finds each one.
    for (const auto& node : input.nodes) byID[node.id] = &node;
    auto section = [&](const std::string& title, const std::vector<ps::ListNode>& nodes, Kind kind, Gtk::Widget* trailing) {
        if (nodes.empty()) return;
        auto& head = header(title, nodes.size(), trailing);
        head.set_margin_bottom(10);
        column_.append(head);
        auto* cards = Gtk::make_managed<Gtk::Box>();
        cards->set_vexpand(false);  // cards fill their rows; the column does not grow
        if (kind == Kind::atWork) sections(*cards, CardRowsLayout::Kind::grid, 18, 260);
        if (kind == Kind::week) sections(*cards, CardRowsLayout::Kind::justified, 12);
        if (kind == Kind::pill) sections(*cards, CardRowsLayout::Kind::flow, 8);
        for (const auto& node : nodes) cards->append(makeCard(*byID.at(node.id), kind, input));
        cards->set_margin_bottom(kind == Kind::pill ? 40 : 22);
        column_.append(*cards);
    };
    section("At work", made.atWork, Kind::atWork, nullptr);
    section("This week", made.thisWeek, Kind::week, nullptr);
    auto* order = Gtk::make_managed<Gtk::Button>(ps::title(input.order));
    order->add_css_class("order-button");
    order->set_tooltip_text("Change the order");
    order->set_margin_start(6);
    // The click only reports the next order. The pills move when update is called with that order
    // in its input.
    order->signal_clicked().connect([this, next = ps::nextOrder(input.order)] {
        if (actions_.changeOrder) tw::afterClick([change = actions_.changeOrder, next] { change(next); });
    });
    section("Earlier", made.earlier, Kind::pill, order);
}

void ProjectList::fadeTo(Card& card, double opacity) {
    // One reading of the clock serves both the start of the fade and the first opacity drawn, so
    // they cannot differ by a few milliseconds.
    const double now = VeskFade::now();
    if (!card.opacity) {
        card.opacity.emplace(opacity);
    } else {
        std::optional<VeskAnimation> animation;
        // Under reduced motion no animation is handed over with the new opacity.
        if (!DesignSystem::shared().reduceMotion()) animation = VeskMotion::swap;
        card.opacity->set(opacity, animation, now);
    }
    Gtk::Widget* surface = card.surface;
    const VeskFade& fade = *card.opacity;
    surface->set_opacity(fade.level(now));
    // The callback refers to the fade inside the card, so the card must outlive the tick; dropping
    // the card ends both together.
    whileMoving(*surface, card.opacityTick, fade, [surface, &fade] { surface->set_opacity(fade.level(VeskFade::now())); });
}

void ProjectList::applyMarks() {
    for (auto& [id, card] : cards_) {
        std::optional<bool> matched;
        // Three cases are kept apart: with no query the value stays empty, and with matches {a}
        // card a gets true and card b false. Treating "no query" as false would mark each card as
        // unmatched.
        if (matches_) matched = matches_->contains(id);
        auto marks = ps::marks(id, route_, matched, card.kind != Kind::atWork);
        // Most keys change a few cards' marks: the others are left as they are.
        if (card.marks == marks) continue;
        card.marks = marks;
        auto tone = ps::tone(marks);
        fadeTo(card, tone.opacity);
        auto mark = [&](const char* name, bool on) {
            if (on == card.surface->has_css_class(name)) return;
            on ? card.surface->add_css_class(name) : card.surface->remove_css_class(name);
        };
        mark("best", marks.route == ps::RouteMark::best);
        mark("alternate", marks.route == ps::RouteMark::alternate);
        // Saturation is a class that is either on or off, unlike the opacity, which can ease to
        // its new value.
        mark("desaturated", tone.saturation < 1);
    }
}

}  // namespace vesk

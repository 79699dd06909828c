#include "ui/startpage/start_page.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/separator.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/composer/composer_model.h"
#include "core/site/title_cleaner.h"
#include "core/startpage/start_rows.h"
#include "core/startpage/start_texts.h"
#include "core/toasts/toast_center.h"
#include "core/wording/vesk_time.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/layouts.h"
#include "ui/design/live_view.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/startpage/facts_line.h"
#include "ui/startpage/group_card_footer.h"
#include "ui/startpage/kept_passage_line.h"
#include "ui/startpage/organize_control.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_search_field.h"
#include "ui/startpage/start_styles.h"
#include "ui/startpage/today_card.h"
#include "ui/wall/tab_title.h"

namespace vesk {
namespace {

constexpr const char* kRoleKey = "vesk-salon-role";
constexpr const char* kSignInNote = "Sign in to Claude Code or Codex to group tabs by what you\u2019re doing.";
constexpr const char* kInvitationNote = "Open a few pages and Vesk groups them by what you\u2019re doing.";

using start_rows::plain;

Gtk::Button* action(const std::string& title, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*plain(title, {"s125"}));
    button->add_css_class("vesk-start-action");
    button->signal_clicked().connect(std::move(act));
    accessibility::nameFromContent(*button);
    return button;
}

Gtk::Box* card(const std::string& title, SalonRole role) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    box->add_css_class("vesk-start-card");
    if (role.kind == SalonRole::Kind::lit) box->add_css_class("lit");
    if (!title.empty()) {
        auto* heading = plain(title, {role.kind == SalonRole::Kind::lit ? "eyebrow" : "title"});
        accessibility::heading(*heading, 3);
        box->append(*heading);
    }
    SalonLayoutManager::setRole(*box, role);
    return box;
}

// The name beside its caption, or over it when the two do not fit side by side.
Gtk::Widget* nameAndCaption(const std::string& name, const std::string& caption) {
    auto* layout = Gtk::make_managed<Gtk::FlowBox>();
    layout->set_selection_mode(Gtk::SelectionMode::NONE);
    layout->set_max_children_per_line(2);
    layout->set_min_children_per_line(1);
    layout->set_column_spacing(8);
    layout->set_row_spacing(2);
    layout->set_homogeneous(false);
    layout->set_can_focus(false);
    auto* title = plain(name, {"vesk-displayS"});
    title->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*title);
    auto* small = plain(caption, {"s115", "ink3", "numeric"});
    small->set_ellipsize(Pango::EllipsizeMode::NONE);
    layout->append(*small);
    for (auto* child = layout->get_first_child(); child; child = child->get_next_sibling()) child->set_can_focus(false);
    return layout;
}

// Pushes what follows to the card's bottom.
Gtk::Widget* cardSpacer() {
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_vexpand(true);
    spacer->set_size_request(-1, 4);
    return spacer;
}

// One device pixel of `line`, whatever the display's scale.
Gtk::Widget* hairline() {
    auto* line = Gtk::make_managed<Gtk::DrawingArea>();
    line->set_content_height(1);
    line->set_hexpand(true);
    line->set_draw_func([line](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int) {
        const VeskRGBA colour = VeskColor{VeskColor::Token::line}.resolved(DesignSystem::shared().appearance());
        cairo->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
        cairo->rectangle(0, 0, width, 1.0 / std::max(line->get_scale_factor(), 1));
        cairo->fill();
    });
    return line;
}

constexpr const char* kFromKey = "vesk-salon-from";    // where a moving child sets off
constexpr const char* kLeavingKey = "vesk-salon-left";  // where a leaving child stays while it fades

SalonFrame* frameData(const Gtk::Widget& child, const char* key) {
    return static_cast<SalonFrame*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(child.gobj())), key));
}

void setFrameData(Gtk::Widget& child, const char* key, std::optional<SalonFrame> frame) {
    if (!frame) {
        g_object_set_data(G_OBJECT(child.gobj()), key, nullptr);
        return;
    }
    g_object_set_data_full(G_OBJECT(child.gobj()), key, new SalonFrame(*frame),
                           [](gpointer data) { delete static_cast<SalonFrame*>(data); });
}

std::optional<SalonFrame> allocated(const Gtk::Widget& child) {
    if (!child.get_mapped() || child.get_width() <= 0) return std::nullopt;
    graphene_rect_t bounds;
    auto* parent = const_cast<Gtk::Widget&>(child).get_parent();
    if (!parent || !gtk_widget_compute_bounds(const_cast<GtkWidget*>(child.gobj()), parent->gobj(), &bounds))
        return std::nullopt;
    return SalonFrame{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

// The children the salon lays out: shown ones that are not on their way out.
std::vector<Gtk::Widget*> visibleChildren(const Gtk::Widget& container) {
    std::vector<Gtk::Widget*> children;
    for (auto* child = const_cast<Gtk::Widget&>(container).get_first_child(); child; child = child->get_next_sibling())
        if (child->should_layout() && !frameData(*child, kLeavingKey)) children.push_back(child);
    return children;
}

void place(Gtk::Widget& child, const SalonFrame& f) {
    child.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                                        static_cast<int>(std::lround(f.width)), static_cast<int>(std::lround(f.height))),
                        -1);
}

SalonRole roleOf(const Gtk::Widget& child) {
    auto* stored = static_cast<SalonRole*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(child.gobj())), kRoleKey));
    return stored ? *stored : SalonRole::card(StartCardSize::medium);
}

std::vector<SalonFrame> salonFrames(const Gtk::Widget& widget, double width) {
    auto children = visibleChildren(widget);
    std::vector<SalonRole> roles;
    for (auto* child : children) roles.push_back(roleOf(*child));
    return SalonLayout::frames(width, roles, SalonLayout::spacingDefault, [&](int i, double w) {
        int minimum = 0, natural = 0, ignored = 0;
        children[i]->measure(Gtk::Orientation::VERTICAL, static_cast<int>(w), minimum, natural, ignored, ignored);
        return static_cast<double>(natural);
    });
}

}  // namespace

Glib::RefPtr<SalonLayoutManager> SalonLayoutManager::create() {
    return Glib::make_refptr_for_instance(new SalonLayoutManager());
}

SalonLayoutManager::SalonLayoutManager() : Glib::ObjectBase("VeskSalonLayout") {}

void SalonLayoutManager::setRole(Gtk::Widget& child, SalonRole role) {
    g_object_set_data_full(G_OBJECT(child.gobj()), kRoleKey, new SalonRole(role),
                           [](gpointer data) { delete static_cast<SalonRole*>(data); });
    child.queue_resize();
}

Gtk::SizeRequestMode SalonLayoutManager::get_request_mode_vfunc(const Gtk::Widget&) const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void SalonLayoutManager::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize,
                                       int& minimum, int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = 0;
        natural = static_cast<int>(SalonLayout::idealWidth);
        return;
    }
    const double width = forSize < 0 ? SalonLayout::idealWidth : forSize;
    minimum = natural = static_cast<int>(std::ceil(SalonLayout::height(salonFrames(widget, width))));
}

void SalonLayoutManager::allocate_vfunc(const Gtk::Widget& widget, int width, int, int) {
    auto children = visibleChildren(widget);
    auto frames = salonFrames(widget, width);
    const double now = VeskFade::now();
    const bool moving = motion_.moving(now);
    const double progress = motion_.level(now);
    for (std::size_t i = 0; i < children.size(); ++i) {
        SalonFrame f = frames[i];
        if (const SalonFrame* from = frameData(*children[i], kFromKey); from && moving) {
            f.x = from->x + (f.x - from->x) * progress;
            f.y = from->y + (f.y - from->y) * progress;
            f.width = from->width + (f.width - from->width) * progress;
            f.height = from->height + (f.height - from->height) * progress;
        } else if (from) {
            setFrameData(*children[i], kFromKey, std::nullopt);
        }
        place(*children[i], f);
    }
    for (auto* child = const_cast<Gtk::Widget&>(widget).get_first_child(); child; child = child->get_next_sibling())
        if (const SalonFrame* left = frameData(*child, kLeavingKey); left && child->should_layout()) place(*child, *left);
}

void SalonLayoutManager::move(Gtk::Widget& salon, const VeskAnimation& animation) {
    for (auto* child : visibleChildren(salon)) setFrameData(*child, kFromKey, allocated(*child));
    motion_ = VeskFade(0);
    motion_.set(1, animation, VeskFade::now());
}

bool SalonLayoutManager::leave(Gtk::Widget& child) {
    auto frame = allocated(child);
    if (!frame) return false;
    setFrameData(child, kLeavingKey, frame);
    setFrameData(child, kFromKey, std::nullopt);
    child.set_can_target(false);
    child.set_can_focus(false);
    accessibility::hide(child);
    return true;
}

StartPage::StartPage(std::shared_ptr<BrowserModel> browser, WorkspaceModel& workspace, Options options)
    : browser_(std::move(browser)), workspace_(workspace), workspaceLife_(workspace.lifetime()), options_(std::move(options)) {
    start_styles::install();
    add_css_class("vesk-start");
    set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    WorkspaceModel* weakless = &workspace_;
    auto* groups = &workspace_.tabGroups();
    auto inputs =
        StartPageModel::from(*browser_, *groups, workspace_.hub(), workspace_.projectLibrary(), workspace_.runtime());
    // A page still waiting to be disposed may outlive the workspace.
    inputs.lifetime = workspace_.lifetime();
    inputs.held = &workspace_.atWork().heldRows;
    model_ = std::make_unique<StartPageModel>(
        std::move(inputs),
        [weakless](const AgentThread& thread) { return weakless->destinationName(thread); }, options_.now);
    if (groups) groups->setStartPageVisible(true);

    hero_.set_halign(Gtk::Align::CENTER);
    hero_.set_hexpand(true);
    greeting_.add_css_class("vesk-start-greeting");
    greeting_.set_justify(Gtk::Justification::CENTER);
    greeting_.set_wrap(true);
    greeting_.set_margin_bottom(28);
    hero_.append(greeting_);
    if (browser_->active()) {
        StartSearchField::Services services{.workspace = &workspace_,
                                            .toasts = options_.toasts,
                                            .suggestionSource = options_.suggestionSource,
                                            .frameSpace = options_.frameSpace};
        // The composer's send flies from the field.
        services.onFrame = [this, alive = life_.watch()](const Rect& frame) {
            if (!alive.isOver()) registerFieldFrame(frame);
        };
        field_ = Gtk::make_managed<StartSearchField>(browser_, std::move(services));
        field_->set_size_request(560, static_cast<int>(StartSearchField::kHeight));
        hero_.append(*field_);
    }
    facts_ = Gtk::make_managed<FactsLine>([this](const std::string& id) { openThread(id); });
    facts_->set_halign(Gtk::Align::CENTER);
    facts_->set_margin_top(20);
    hero_.append(*facts_);
    kept_ = Gtk::make_managed<KeptPassageLine>(workspace_.kept(), browser_, true);
    hero_.append(*kept_);
    column_.append(hero_);

    tabs_.append(*hairline());
    header_.set_margin_top(20);
    auto* heading = plain("Your tabs", {"heading"});
    accessibility::heading(*heading, 2);
    heading->set_valign(Gtk::Align::BASELINE);
    title_.append(*heading);
    summary_.add_css_class("s125");
    summary_.add_css_class("ink3");
    summary_.set_valign(Gtk::Align::BASELINE);
    title_.append(summary_);
    title_.set_valign(Gtk::Align::CENTER);
    header_.append(title_);
    headerGap_.set_hexpand(true);
    headerGap_.set_size_request(12, -1);
    header_.append(headerGap_);
    header_.append(*tabsActions());
    tabs_.append(header_);
    salonLayout_ = SalonLayoutManager::create();
    salon_.set_layout_manager(salonLayout_);
    salon_.set_margin_top(20);
    tabs_.append(salon_);
    tabs_.set_size_request(-1, -1);
    column_.append(tabs_);
    set_child(column_);

    for (auto* published : {&model_->cards.changed(), &model_->today.changed(), &model_->closed.changed(),
                            &model_->folded.changed(), &model_->availability.changed(),
                            &model_->projectsLoading.changed(), &model_->tabCount.changed()})
        connections_ += published->connect([this] { rebuildCards(); });
    // While grouping runs the summaries shimmer and the notes wait.
    if (groups) connections_ += groups->activity.changed().connect([this] { rebuildCards(); });
    connections_ += model_->facts.changed().connect([this] { rebuildFacts(); });
    // The clocks run only while the page shows: a page waiting to be disposed may outlive the workspace.
    signal_map().connect([this] {
        startClocks();
        bindComposer(false);
    });
    signal_unmap().connect([this] {
        stopClocks();
        releaseFieldFrame();
    });
    connections_ += workspace_.frontDidChange().connect([this] {
        if (!workspaceLife_.isOver() && get_mapped()) bindComposer(true);
    });
    installCardActions();
    tick();
    rebuildCards();
}

StartPage::~StartPage() {
    releaseFieldFrame();
    life_.end();
    stopClocks();
    appearTick_.stop();
    moveTick_.stop();
    leaveTick_.stop();
    connections_.cut();
    if (!workspaceLife_.isOver()) workspace_.tabGroups().setStartPageVisible(false);
}

double StartPage::padding() const { return StartTexts::padding(get_width()); }
double StartPage::heroHeight() const { return StartTexts::heroHeight(get_height()); }

void StartPage::size_allocate_vfunc(int width, int height, int baseline) {
    const int pad = static_cast<int>(StartTexts::padding(width));
    column_.set_margin_start(pad);
    column_.set_margin_end(pad);
    column_.set_margin_bottom(40);
    const int hero = static_cast<int>(StartTexts::heroHeight(height));
    const int heroWidth = static_cast<int>(StartTexts::heroWidth(width));
    hero_.set_size_request(heroWidth, hero);
    greeting_.set_margin_top(std::max(28, hero / 3 - 60));
    const int content = std::max(width - 2 * pad, 0);
    tabs_.set_size_request(std::min(content, 1100), -1);
    tabs_.set_halign(Gtk::Align::CENTER);
    if (field_) field_->set_size_request(heroWidth, static_cast<int>(StartSearchField::kHeight));
    const int tabsWidth = std::min(content, 1100);
    main_loop::post([this, tabsWidth, alive = life_.watch()] {
        if (!alive.isOver()) arrangeHeader(tabsWidth);
    });
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    // The list may hang down to 16 above the page's bottom edge; told after the allocation.
    if (field_) {
        graphene_rect_t bounds;
        if (gtk_widget_compute_bounds(field_->Gtk::Widget::gobj(), Gtk::Widget::gobj(), &bounds)) {
            const double room = height - (bounds.origin.y + bounds.size.height) - 16;
            main_loop::post([this, room, alive = life_.watch()] {
                if (!alive.isOver() && field_) field_->setListRoom(room);
            });
        }
    }
}

void StartPage::startClocks() {
    if (!clocks_.empty()) return;
    clocks_ += main_loop::every(life_, std::chrono::seconds(60), [this] { tick(); });
    // The recently closed ages move on.
    clocks_ += main_loop::every(life_, std::chrono::seconds(30), [this] {
        if (!model_->closed.get().empty()) rebuildCards();
    });
}

void StartPage::stopClocks() {
    clocks_.cut();
}

void StartPage::tick() {
    const Date now = options_.now();
    const auto seconds = static_cast<std::time_t>(std::floor(unixSeconds(now)));
    std::tm local{};
    localtime_r(&seconds, &local);
    greeting_.set_text(StartTexts::greeting(local.tm_hour));
    rebuildFacts();
    if (organizer_) organizer_->refresh();
}

void StartPage::rebuildFacts() {
    const Date now = options_.now();
    const auto calendar = Calendar::current();
    const StartFacts& facts = model_->facts.get();
    facts_->show(StartTexts::facts(facts, false, [&](Date at) { return VeskTime::ago(at, now, calendar); }));
    // The tabs' summary counts what the facts count: it follows them, not the cards.
    summary_.set_text(StartTexts::tabSummary(facts.tabs, facts.groups));
}

// Organize tabs, when the window follows tab grouping, and the way to the projects.
Gtk::Widget* StartPage::tabsActions() {
    actions_.set_valign(Gtk::Align::START);
    organizer_ = Gtk::make_managed<OrganizeControl>(workspace_.tabGroups(), *model_, browser_, options_.toasts, true, options_.now);
    actions_.append(*organizer_);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->append(*plain("Projects", {"s125"}));
    auto* arrow = vesk_controls::iconGlyph("arrow.up.right", 10);
    content->append(*arrow);
    auto* projects = Gtk::make_managed<Gtk::Button>();
    projects->set_child(*content);
    projects->add_css_class("vesk-start-action");
    projects->set_size_request(-1, 28);
    projects->set_valign(Gtk::Align::START);
    projects->set_tooltip_text("Open your projects");
    accessibility::label(*projects, "Projects");
    projects->signal_clicked().connect([this] { browser_->setSurface(BrowserSurface::projects); });
    actions_.append(*projects);
    return &actions_;
}

// The title and the actions side by side when they fit, else the actions under the title.
void StartPage::arrangeHeader(int width) {
    int ignored = 0, title = 0, actions = 0;
    title_.measure(Gtk::Orientation::HORIZONTAL, -1, ignored, title, ignored, ignored);
    actions_.measure(Gtk::Orientation::HORIZONTAL, -1, ignored, actions, ignored, ignored);
    const bool row = title + 2 * 16 + 12 + actions <= width;
    if (row == (header_.get_orientation() == Gtk::Orientation::HORIZONTAL)) return;
    header_.set_orientation(row ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    header_.set_spacing(row ? 16 : 14);
    headerGap_.set_visible(row);
    title_.set_halign(row ? Gtk::Align::FILL : Gtk::Align::START);
    actions_.set_halign(row ? Gtk::Align::FILL : Gtk::Align::START);
    if (organizer_) organizer_->setTrailing(row);
}

template <typename Inputs, typename Make>
Gtk::Widget* StartPage::keep(std::map<std::string, KeptCard>& before, const std::string& key, const Inputs& inputs,
                             Make make) {
    if (auto found = before.find(key); found != before.end()) {
        if (const auto* same = std::any_cast<Inputs>(&found->second.inputs); same && *same == inputs) {
            auto* widget = found->second.widget;
            cards_[key] = std::move(found->second);
            before.erase(found);
            return widget;
        }
    }
    Gtk::Widget* made = make();
    cards_[key] = KeptCard{.widget = made, .inputs = inputs};
    return made;
}

Gtk::Widget* StartPage::cardWidget(const std::string& id) const {
    auto found = cards_.find(id);
    return found == cards_.end() ? nullptr : found->second.widget;
}

// Cards are kept by id, so that a change animates inside the card it concerns; only the cards
// that came or went and those built from something else are made anew.
void StartPage::rebuildCards() {
    auto before = std::move(cards_);
    cards_.clear();
    std::vector<Gtk::Widget*> order;
    const auto& cards = model_->cards.get();
    const Date now = options_.now();
    for (const auto& each : cards) {
        if (each.kind == StartGroupCard::Kind::others) continue;
        if (!each.untouchedSince) {
            order.push_back(keepGroupCard(before, each));
            continue;
        }
        const auto caption = StartTexts::untouched(static_cast<int>(each.entries.size()), each.untouchedSince, now);
        order.push_back(keep(before, "fold:" + each.id(), std::tuple(each, caption), [&] { return foldCard(each); }));
    }
    if (cards.empty()) {
        const bool unavailable = model_->availability.get() == IntelligenceAvailability::unavailable;
        order.push_back(keep(before, "note", unavailable, [&]() -> Gtk::Widget* {
            auto* note = card("", SalonRole::wide());
            note->set_spacing(10);
            auto* text = plain(unavailable ? kSignInNote : kInvitationNote, {"s13", "ink2"}, 3);
            text->set_ellipsize(Pango::EllipsizeMode::NONE);
            note->append(*text);
            if (unavailable) note->append(*setUpAgents());
            return note;
        }));
    }
    for (const auto& group : model_->folded.get()) {
        const auto caption = StartTexts::foldedAway(static_cast<int>(group.tabs.size()), group.foldedAt, now, Calendar::current());
        order.push_back(keep(before, "folded:" + group.id, std::tuple(group, caption), [&] { return foldedCard(group); }));
    }
    if (!model_->closed.get().empty()) {
        auto* box = keep(before, "closed", true, [&] { return closedCard(); });
        updateClosedCard(*static_cast<Gtk::Box*>(box));
        order.push_back(box);
    }
    for (const auto& each : cards)
        if (each.kind == StartGroupCard::Kind::others) order.push_back(keepGroupCard(before, each));
    order.push_back(keep(before, "today",
                         std::tuple(model_->today.get(), model_->projectsLoading.get(), model_->availability.get()),
                         [&] { return todayCard(); }));

    std::vector<Gtk::Widget*> leaving;
    for (auto& [key, gone] : before) {
        std::erase(appearing_, gone.widget);
        if (built_ && !DesignSystem::shared().reduceMotion() && salonLayout_->leave(*gone.widget))
            leaving.push_back(gone.widget);
        else
            salon_.remove(*gone.widget);
    }
    std::vector<Gtk::Widget*> made;
    Gtk::Widget* previous = nullptr;
    for (auto* each : order) {
        if (each->get_parent() != &salon_) {
            previous ? salon_.insert_child_after(*each, *previous) : salon_.insert_child_at_start(*each);
            made.push_back(each);
        } else {
            previous ? salon_.reorder_child_after(*each, *previous) : salon_.reorder_child_at_start(*each);
        }
        previous = each;
    }
    if (built_) {
        fadeIn(std::move(made));
        fadeOut(std::move(leaving));
        tidy(cards);
    }
    built_ = true;
    shownCardIDs_ = cardIDs(cards);
    shownFoldedIDs_ = foldedIDs();
}

std::vector<std::string> StartPage::cardIDs(const std::vector<StartGroupCard>& cards) {
    std::vector<std::string> ids;
    for (const auto& each : cards) ids.push_back(each.id());
    return ids;
}

std::vector<std::string> StartPage::foldedIDs() const {
    std::vector<std::string> ids;
    for (const auto& group : model_->folded.get()) ids.push_back(group.id);
    return ids;
}

// The cards move to their new places when cards came, went or changed order, and when folded
// groups did.
void StartPage::tidy(const std::vector<StartGroupCard>& cards) {
    const bool folded = foldedIDs() != shownFoldedIDs_;
    if (!folded && cardIDs(cards) == shownCardIDs_) return;
    const VeskAnimation& chosen = folded ? VeskMotion::disclose : VeskMotion::tidy;
    salonLayout_->move(salon_, VeskMotion::chosen(chosen, DesignSystem::shared().reduceMotion()));
    salon_.queue_allocate();
    whileMoving(salon_, moveTick_, salonLayout_->motion(), [this] { salon_.queue_allocate(); });
}

// Cards that went fade out where they stood, out of the others' way, and are then dropped.
void StartPage::fadeOut(std::vector<Gtk::Widget*> gone) {
    if (gone.empty()) return;
    dropLeaving();
    leaving_ = std::move(gone);
    leave_ = VeskFade(1);
    leave_.set(0, VeskMotion::fadeIn, VeskFade::now());
    if (leaveTick_.running()) return;
    leaveTick_.start(salon_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        const double now = VeskFade::now();
        if (!leave_.moving(now)) {
            dropLeaving();
            leaveTick_.stop();
            return false;
        }
        for (auto* each : leaving_) each->set_opacity(std::clamp(leave_.level(now), 0.0, 1.0));
        return true;
    });
}

void StartPage::dropLeaving() {
    for (auto* each : leaving_) salon_.remove(*each);
    leaving_.clear();
    salon_.queue_allocate();
}

// New cards come in from transparent; at once under reduced motion.
void StartPage::fadeIn(std::vector<Gtk::Widget*> made) {
    if (made.empty() || DesignSystem::shared().reduceMotion()) return;
    for (auto* each : appearing_) each->set_opacity(1);
    appearing_ = std::move(made);
    appear_ = VeskFade(0);
    appear_.set(1, VeskMotion::fadeIn, VeskFade::now());
    auto frame = [this] {
        const double level = std::clamp(appear_.level(VeskFade::now()), 0.0, 1.0);
        for (auto* each : appearing_) each->set_opacity(appear_.moving(VeskFade::now()) ? level : 1);
        if (!appear_.moving(VeskFade::now())) appearing_.clear();
    };
    frame();
    whileMoving(salon_, appearTick_, appear_, frame);
}

Gtk::Widget* StartPage::keepGroupCard(std::map<std::string, KeptCard>& before, const StartGroupCard& group) {
    auto found = before.find(group.id());
    if (found == before.end() || !found->second.name) {
        KeptCard made = groupCard(group);
        updateGroupCard(made, group, false);
        cards_[group.id()] = made;
        return made.widget;
    }
    KeptCard kept = std::move(found->second);
    before.erase(found);
    updateGroupCard(kept, group, true);
    cards_[group.id()] = kept;
    return kept.widget;
}

StartPage::KeptCard StartPage::groupCard(const StartGroupCard& group) {
    auto* box = card("", SalonRole::card(StartCardSize::medium));
    KeptCard kept{.widget = box};
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    kept.name = Gtk::make_managed<SwapLabel>([](Gtk::Label& name) {
        name.set_xalign(0);
        name.set_wrap(true);
        name.set_lines(2);
        name.set_ellipsize(Pango::EllipsizeMode::END);
    });
    kept.name->set_hexpand(true);
    header->append(*kept.name);
    kept.count = Gtk::make_managed<CountingLabel>(CountingLabelLook{11.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 18});
    kept.count->set_valign(Gtk::Align::START);
    kept.count->set_margin_top(2);
    header->append(*kept.count);
    box->append(*header);
    kept.note = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    kept.note->set_margin_top(6);
    kept.note->set_margin_bottom(10);
    kept.note->set_visible(false);
    box->append(*kept.note);
    // The sweep reaches 2 beyond the text on every side, so the row gives up those 2.
    auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* glyph = onFirstLine(*Gtk::make_managed<ActivityGlyph>(13, false, std::string("Written by Vesk")), {"s125"});
    glyph->set_margin_top(2);
    summary->append(*glyph);
    kept.summary = Gtk::make_managed<SwapLabel>([](Gtk::Label& text) {
        text.set_xalign(0);
        text.set_wrap(true);
        text.set_ellipsize(Pango::EllipsizeMode::END);
        text.add_css_class("s125");
        text.add_css_class("ink2");
    });
    kept.summary->set_margin(2);
    // The text fills the bounds the sweep shares: an overlay would give it the height of its
    // narrowest width and set its lines that much lower.
    auto* behind = Gtk::make_managed<Fenced>();
    behind->set_hexpand(true);
    kept.sweep = Gtk::make_managed<Gtk::Box>();
    kept.sweep->add_css_class("vesk-start-sweep");
    kept.sweep->set_overflow(Gtk::Overflow::HIDDEN);
    kept.sweep->set_opacity(0.7);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_hexpand(true);
    sweep->set_vexpand(true);
    kept.sweep->append(*sweep);
    kept.sweep->set_visible(false);
    accessibility::hide(*kept.sweep);
    behind->add(*kept.sweep);
    behind->add(*kept.summary);
    summary->append(*behind);
    summary->set_margin_top(4);
    summary->set_margin_bottom(6);
    box->append(*summary);
    kept.summaryRow = summary;
    kept.body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    kept.body->set_vexpand(true);
    kept.body->append(*Gtk::make_managed<StartRowsColumn>());
    box->append(*kept.body);
    attachCardMenu(*box, group);
    return kept;
}

bool StartPage::organizing() const {
    return !workspaceLife_.isOver() && !workspace_.tabGroups().activity.get().isIdle();
}

// The card of all tabs says how grouping starts while no grouping runs.
std::optional<StartPage::CardNote> StartPage::noteFor(const StartGroupCard& group) const {
    if (group.kind != StartGroupCard::Kind::allTabs || organizing()) return std::nullopt;
    if (model_->availability.get() == IntelligenceAvailability::unavailable) return CardNote{kSignInNote, true};
    if (model_->tabCount.get() <= 2) return CardNote{kInvitationNote, false};
    return std::nullopt;
}

// The note's text and, when it leads to the agents' settings, the button there.
void StartPage::showNote(Gtk::Box& box, const std::optional<CardNote>& note) {
    // The same note stays as it is, so that a press on its button is not lost.
    auto* shown = dynamic_cast<Gtk::Label*>(box.get_first_child());
    if (note && box.get_visible() && shown && shown->get_text().raw() == note->text &&
        (shown->get_next_sibling() != nullptr) == note->opensSettings)
        return;
    while (auto* child = box.get_first_child()) box.remove(*child);
    box.set_visible(note.has_value());
    if (!note) return;
    auto* text = plain(note->text, {"s125", "ink2"}, 4);
    text->set_ellipsize(Pango::EllipsizeMode::NONE);
    box.append(*text);
    if (note->opensSettings) box.append(*setUpAgents());
}

Gtk::Widget* StartPage::setUpAgents() {
    auto* button = open_settings::paneButton(std::string(settings_pane::rawValue(SettingsPane::agents)),
                                             {.title = "Set up agents"},
                                             {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small},
                                             workspace_.preferences());
    button->set_focus_on_click(false);
    button->set_halign(Gtk::Align::START);
    return button;
}

// Name and summary cross-fade and the count rolls when `animated`; the rows are kept by tab.
void StartPage::updateGroupCard(KeptCard& kept, const StartGroupCard& group, bool animated) {
    const auto note = noteFor(group);
    const bool organizing = this->organizing();
    const auto inputs = std::tuple(group, expanded_.contains(group.id()), note, organizing);
    if (const auto* shown = std::any_cast<decltype(inputs)>(&kept.inputs); shown && *shown == inputs) return;
    const bool large = group.isLarge();
    SalonLayoutManager::setRole(*kept.widget, SalonRole::card(large ? StartCardSize::large : StartCardSize::medium));
    kept.name->set_css_classes({large ? "vesk-displayM" : "vesk-displayS"});
    kept.name->setText(group.name, animated);
    const std::string count = StartTexts::tabs(static_cast<int>(group.entries.size()));
    kept.count->set(count, 200, animated && !DesignSystem::shared().reduceMotion());
    accessibility::label(*kept.widget, group.name + ", " + count);
    showNote(*kept.note, note);
    kept.summaryRow->set_visible(!note && !group.summary.empty());
    kept.summary->setLines(large ? 2 : 3);
    kept.summary->setText(StartTexts::keepLastWordsTogether(group.summary), animated);
    kept.sweep->set_visible(organizing);
    fillGroupBody(kept, group);
    kept.inputs = inputs;
}

// The rows, kept by tab, then what follows them, made anew but for the footer: it is kept while it
// offers the same actions, so that a press on it (held a moment) is not lost when the card changes.
void StartPage::fillGroupBody(KeptCard& kept, const StartGroupCard& group) {
    Gtk::Box& body = *kept.body;
    auto* rows = static_cast<StartRowsColumn*>(body.get_first_child());
    const auto shape = std::tuple(group.offersCompare(), group.offersTabGroup(), group.untouchedSince.has_value(),
                                  group.entries.size());
    const auto* built = std::any_cast<decltype(shape)>(&kept.footerShape);
    if (!built || *built != shape) kept.footer = nullptr;
    for (auto* after = rows->get_next_sibling(); after;) {
        auto* next = after->get_next_sibling();
        if (after != kept.footer) body.remove(*after);
        after = next;
    }
    using RowKey = std::tuple<std::string, int, bool>;
    std::map<RowKey, StartTabRowView*> before;
    for (auto* child = rows->get_first_child(); child;) {
        auto* next = child->get_next_sibling();
        if (auto* row = dynamic_cast<StartTabRowView*>(child))
            before[{row->tab()->id(), row->depth(), row->afterKid()}] = row;
        else
            rows->remove(*child);
        child = next;
    }
    const bool all = expanded_.contains(group.id());
    const int shown = all ? static_cast<int>(group.entries.size())
                          : std::min(group.rowLimit(), static_cast<int>(group.entries.size()));
    Gtk::Widget* previous = nullptr;
    for (int i = 0; i < shown; ++i) {
        const auto& entry = group.entries[static_cast<std::size_t>(i)];
        auto tab = browser_->tab(entry.id);
        if (!tab) continue;
        const bool afterKid = i > 0 && group.entries[static_cast<std::size_t>(i - 1)].depth > 0;
        Gtk::Widget* row = nullptr;
        if (auto found = before.find({entry.id, entry.depth, afterKid}); found != before.end() && found->second->tab() == tab) {
            row = found->second;
            before.erase(found);
            previous ? rows->reorder_child_after(*row, *previous) : rows->reorder_child_at_start(*row);
        } else {
            row = Gtk::make_managed<StartTabRowView>(tab, entry.depth, afterKid, browser_);
            previous ? rows->insert_child_after(*row, *previous) : rows->insert_child_at_start(*row);
        }
        previous = row;
    }
    for (auto& [key, gone] : before) rows->remove(*gone);
    if (const int hidden = static_cast<int>(group.entries.size()) - shown; hidden > 0) {
        auto* more = action(std::to_string(hidden) + " more", [this, id = group.id()] {
            expanded_.insert(id);
            rebuildCards();
        });
        more->set_margin_start(25);
        accessibility::label(*more, "Show " + std::to_string(hidden) + " more tabs");
        rows->append(*more);
    }
    rows->queue_draw();
    Gtk::Widget* placed = rows;
    auto place = [&](Gtk::Widget& piece) {
        body.insert_child_after(piece, *placed);
        placed = &piece;
    };
    if (group.isLarge()) {
        if (auto caption = StartCards::caption(group.firstOpened, group.lastActive, options_.now(), Calendar::current())) {
            auto* line = plain(*caption, {"s115", "ink3"});
            line->set_margin_top(10);
            line->set_margin_bottom(8);
            place(*line);
        }
    }
    place(*cardSpacer());
    if (group.taskLink) {
        auto* strip = Gtk::make_managed<StartTaskLinkStrip>(*group.taskLink, [this, id = group.taskLink->threadID] { openThread(id); });
        strip->set_margin_bottom(8);
        place(*strip);
    }
    place(*hairline());
    if (!kept.footer) {
        kept.footer = cardFooter(group);
        kept.footerShape = shape;
        place(*kept.footer);
    }
}

Gtk::Widget* StartPage::cardFooter(const StartGroupCard& group) {
    const std::string id = group.id();
    GroupCardFooterActions actions{
        .offersCompare = group.offersCompare(),
        .offersTabGroup = group.offersTabGroup(),
        .ask = [this, id] { onCard(id, &StartPage::askAbout); },
        .compare = [this, id] { onCard(id, &StartPage::compare); },
        .makeTabGroup = [this, id] { onCard(id, &StartPage::makeTabGroup); },
        .fold = [this, id] { onCard(id, &StartPage::fold); },
        .closeAll = [this, id] { onCard(id, &StartPage::closeAll); },
        .more = group.offersTabGroup() ? cardMenu(group) : Glib::RefPtr<Gio::Menu>(),
    };
    return groupCardFooter(actions);
}

Glib::RefPtr<Gio::Menu> StartPage::cardMenu(const StartGroupCard& group) {
    auto menu = Gio::Menu::create();
    auto actions = Gio::Menu::create();
    actions->append("Ask About These Tabs", "startcard.ask::" + group.id());
    if (group.offersCompare() && !group.untouchedSince) actions->append("Compare", "startcard.compare::" + group.id());
    if (group.offersTabGroup()) actions->append("Make a Tab Group", "startcard.group::" + group.id());
    actions->append("Fold Away", "startcard.fold::" + group.id());
    menu->append_section(actions);
    auto close = Gio::Menu::create();
    const auto count = group.entries.size();
    close->append(StartTexts::closeItem(static_cast<int>(count)), "startcard.close::" + group.id());
    menu->append_section(close);
    return menu;
}

// The menu of the card as it is when the menu opens.
void StartPage::attachCardMenu(Gtk::Widget& box, const StartGroupCard& group) {
    context_menu::attach(box, [this, id = group.id(), first = group] {
        for (const auto& each : model_->cards.get())
            if (each.id() == id) return Glib::RefPtr<Gio::MenuModel>(cardMenu(each));
        return Glib::RefPtr<Gio::MenuModel>(cardMenu(first));
    });
}

// The cards' menu items name their card; the page looks it up when one is chosen.
void StartPage::installCardActions() {
    auto actions = Gio::SimpleActionGroup::create();
    auto add = [&](const char* name, void (StartPage::*act)(const StartGroupCard&)) {
        actions->add_action_with_parameter(name, Glib::VARIANT_TYPE_STRING, [this, act](const Glib::VariantBase& value) {
            onCard(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get(), act);
        });
    };
    add("ask", &StartPage::askAbout);
    add("compare", &StartPage::compare);
    add("group", &StartPage::makeTabGroup);
    add("fold", &StartPage::fold);
    add("close", &StartPage::closeAll);
    actions->add_action_with_parameter("restore", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        browser_->restoreFolded(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
    });
    actions->add_action_with_parameter("discard", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        browser_->discardFolded(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
    });
    insert_action_group("startcard", actions);
}

void StartPage::onCard(const std::string& id, void (StartPage::*act)(const StartGroupCard&)) {
    for (const auto& each : model_->cards.get())
        if (each.id() == id) return (this->*act)(each);
}

// A new task about the card's tabs, never a reply in the thread the composer last wrote to.
void StartPage::askAbout(const StartGroupCard& group) {
    if (group.entries.empty()) return;
    std::vector<std::string> ids;
    for (const auto& entry : group.entries) ids.push_back(entry.id);
    workspace_.targetThreadID().set(std::nullopt);
    ComposerModel& composer = workspace_.composer();
    composer.summon(ComposerModel::Origin::tabGroup(), BrowserSurface::browse);
    composer.attachTabs({group.name, ids});
}

void StartPage::compare(const StartGroupCard& group) {
    std::vector<std::string> ids;
    for (const auto& entry : group.entries) ids.push_back(entry.id);
    workspace_.comparisons().compare(ids, browser_);
}

void StartPage::makeTabGroup(const StartGroupCard& group) {
    if (!group.offersTabGroup()) return;
    auto made = workspace_.makeTabGroup(group.groupID, *browser_);
    if (made && options_.toasts)
        options_.toasts->show("\u201C" + group.name + "\u201D is now a tab group", ToastCenter::Kind::info,
                              ToastCenter::Icon::symbol("rectangle.stack"));
}

Gtk::Widget* StartPage::foldCard(const StartGroupCard& group) {
    const int count = static_cast<int>(group.entries.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->append(*nameAndCaption(group.name, StartTexts::untouched(count, group.untouchedSince, options_.now())));
    auto* plates = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    plates->set_margin_top(9);
    plates->set_margin_bottom(6);
    for (std::size_t i = 0; i < group.entries.size() && i < 5; ++i) {
        auto tab = browser_->tab(group.entries[i].id);
        if (!tab) continue;
        std::weak_ptr<BrowserTab> weak = tab;
        plates->append(*Gtk::make_managed<FaviconPlate>(tab, [this, weak] {
            if (auto shown = weak.lock()) browser_->select(shown);
        }));
    }
    if (!group.summary.empty()) {
        auto* summary = Gtk::make_managed<TabTitle>();
        summary->setText(group.summary);
        summary->setLook({.color = VeskColor{VeskColor::Token::ink2}});
        g_object_set(summary->Gtk::Widget::gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
        accessibility::label(*summary, group.summary);
        summary->add_css_class("s125");
        summary->set_valign(Gtk::Align::CENTER);
        summary->set_margin_start(6);
        summary->set_hexpand(true);
        plates->append(*summary);
    }
    box->append(*plates);
    box->append(*cardSpacer());
    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    auto* fold = vesk_controls::button({.title = "Fold away", .systemImage = "line.3.horizontal"},
                                       {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    fold->set_focus_on_click(false);
    fold->set_tooltip_text("Fold these tabs away; they wait here until you restore them");
    fold->signal_clicked().connect([this, group] { this->fold(group); });
    footer->append(*fold);
    footer->append(*action(count == 1 ? "Close" : "Close all " + std::to_string(count), [this, group] { closeAll(group); }));
    box->append(*footer);
    attachCardMenu(*box, group);
    return box;
}

Gtk::Widget* StartPage::foldedCard(const FoldedTabGroup& group) {
    const int count = static_cast<int>(group.tabs.size());
    auto* box = card("", SalonRole::card(StartCardSize::small));
    box->set_tooltip_text(group.name);
    box->append(*nameAndCaption(group.name, StartTexts::foldedAway(count, group.foldedAt, options_.now(), Calendar::current())));
    auto* plates = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    plates->set_margin_top(9);
    plates->set_margin_bottom(6);
    for (std::size_t i = 0; i < group.tabs.size() && i < 6; ++i) {
        const SavedTab& saved = group.tabs[i];
        plates->append(*Gtk::make_managed<FaviconPlate>(
            browser_->cachedIcon(saved.url), saved.url, "Restore " + saved.title,
            [this, id = group.id, tab = saved.id] { browser_->restoreFolded(id, tab); }));
    }
    if (!group.summary.empty()) {
        auto* summary = plain(group.summary, {"s125", "ink2"});
        summary->set_margin_start(6);
        summary->set_hexpand(true);
        plates->append(*summary);
    }
    box->append(*plates);
    box->append(*cardSpacer());
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    auto* restore = vesk_controls::button({.title = "Restore"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    restore->set_focus_on_click(false);
    restore->signal_clicked().connect([this, id = group.id] { browser_->restoreFolded(id); });
    actions->append(*restore);
    auto* remove = vesk_controls::button({.title = "Remove"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    remove->set_focus_on_click(false);
    remove->set_tooltip_text("Take these pages off the start page without opening them");
    remove->signal_clicked().connect([this, id = group.id] { browser_->discardFolded(id); });
    actions->append(*remove);
    box->append(*actions);
    context_menu::attach(*box, [id = group.id, count] {
        auto menu = Gio::Menu::create();
        menu->append(StartTexts::restoreItem(count), "startcard.restore::" + id);
        menu->append("Remove from Start Page", "startcard.discard::" + id);
        return Glib::RefPtr<Gio::MenuModel>(menu);
    });
    return box;
}

Gtk::Box* StartPage::closedCard() {
    auto* box = card("", SalonRole::card(StartCardSize::small));
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->set_margin_bottom(5);
    auto* title = plain("Recently closed", {"vesk-displayS"});
    title->set_hexpand(true);
    header->append(*title);
    header->append(*vesk_controls::keyhint("Shift+Ctrl+T", 11.5));
    box->append(*header);
    box->append(*cardSpacer());
    return box;
}

// The first three recently closed pages between the header and the spacer, each row kept by entry.
void StartPage::updateClosedCard(Gtk::Box& box) {
    auto* header = box.get_first_child();
    std::map<std::string, ClosedRowView*> before;
    for (auto* child = header->get_next_sibling(); child; child = child->get_next_sibling())
        if (auto* row = dynamic_cast<ClosedRowView*>(child)) before[row->id()] = row;
    const Date now = options_.now();
    const auto calendar = Calendar::current();
    Gtk::Widget* previous = header;
    int shown = 0;
    for (const auto& closed : model_->closed.get()) {
        if (shown++ == 3) break;
        ClosedRowView* row = nullptr;
        if (auto found = before.find(closed.id); found != before.end()) {
            row = found->second;
            before.erase(found);
            box.reorder_child_after(*row, *previous);
        } else {
            row = Gtk::make_managed<ClosedRowView>(closed, browser_->cachedIcon(closed.url),
                                                   [this, id = closed.id] { browser_->reopenClosedTab(id); });
            box.insert_child_after(*row, *previous);
        }
        row->setAge(VeskTime::age(closed.closedAt, now, calendar));
        previous = row;
    }
    for (auto& [id, gone] : before) box.remove(*gone);
}

Gtk::Widget* StartPage::todayCard() {
    TodayCard::Actions actions{
        .answer = [this](const std::string& id) { answerThread(id); },
        .openThread = [this](const std::string& id) { openThread(id); },
        .openProject =
            [this](const std::string& path) {
                for (const auto& project : workspace_.projectLibrary().projects.get())
                    if (project.path == path) return workspace_.openProject(project);
                browser_->setSurface(BrowserSurface::projects);
            },
        .openProjects = [this] { browser_->setSurface(BrowserSurface::projects); },
        .addFolder = options_.addFolder,
    };
    auto* made = Gtk::make_managed<TodayCard>(
        TodayCard::Inputs{model_->today.get(), model_->projectsLoading.get(), model_->availability.get(),
                          workspace_.projectSeals()},
        std::move(actions),
        TodayCard::Options{.now = options_.now, .preferences = &workspace_.preferences(), .gallery = options_.gallery});
    SalonLayoutManager::setRole(*made, SalonRole::lit());
    return made;
}

void StartPage::fold(const StartGroupCard& group) {
    std::vector<std::string> ids;
    for (const auto& entry : group.entries) ids.push_back(entry.id);
    auto folded = browser_->foldAway(ids, group.name, group.summary);
    if (!folded) return;
    int count = static_cast<int>(ids.size());
    for (const auto& each : browser_->foldedGroups.get())
        if (each.id == *folded) count = static_cast<int>(each.tabs.size());
    if (!options_.toasts) return;
    std::weak_ptr<BrowserModel> weak = browser_;
    auto restore = [weak, id = *folded] {
        if (auto window = weak.lock()) window->restoreFolded(id);
    };
    options_.toasts->show(StartTexts::folded(count), ToastCenter::Kind::undo, ToastCenter::Icon::symbol("line.3.horizontal"),
                          "Undo", restore, restore);
}

void StartPage::closeAll(const StartGroupCard& group) {
    std::set<std::string> before;
    for (const auto& closed : browser_->recentlyClosed.get()) before.insert(closed.id);
    // A group's tabs close through the coordinator, which learns of it at once.
    if (group.kind == StartGroupCard::Kind::group && !group.groupID.empty()) {
        workspace_.tabGroups().closeTabs(group.groupID, browser_);
    } else {
        for (const auto& entry : group.entries)
            if (auto tab = browser_->tab(entry.id)) browser_->close(tab, false);
    }
    std::vector<std::string> closedNow;
    for (const auto& closed : browser_->recentlyClosed.get())
        if (!before.contains(closed.id)) closedNow.push_back(closed.id);
    if (closedNow.empty() || !options_.toasts) return;
    std::weak_ptr<BrowserModel> weak = browser_;
    auto reopen = [weak, closedNow] {
        auto window = weak.lock();
        if (!window) return;
        for (const auto& id : closedNow) window->reopenClosedTab(id);
    };
    options_.toasts->show(StartTexts::closed(static_cast<int>(closedNow.size())), ToastCenter::Kind::info, std::nullopt,
                          "Undo", reopen, reopen);
}

// The front window's start page takes the composer; bound, it matches what the window shows, and
// follows the window's selection and surface from then on.
void StartPage::bindComposer(bool onlyWhenBound) {
    if (workspaceLife_.isOver()) return;
    ComposerModel& composer = workspace_.composer();
    if (onlyWhenBound && composer.browser() != browser_) return;
    if (ComposerModel::hasStartPage(*browser_) && browser_->isFrontWindow && composer.browser() != browser_)
        composer.attach(browser_, nullptr);
    registerFieldFrame(fieldFrame_);
}

// The send flies from this field only while the composer works for this window.
void StartPage::registerFieldFrame(const Rect& frame) {
    fieldFrame_ = frame;
    if (workspaceLife_.isOver()) return;
    ComposerModel& composer = workspace_.composer();
    if (composer.browser() == browser_) composer.flight.heroNoteFrame = frame;
}

void StartPage::releaseFieldFrame() {
    if (workspaceLife_.isOver()) return;
    auto& flight = workspace_.composer().flight;
    if (flight.heroNoteFrame == fieldFrame_) flight.heroNoteFrame = Rect{};
}

void StartPage::openThread(const std::string& threadID) {
    workspace_.hub().selectedThreadID.set(threadID);
    browser_->threadsPanelVisible.set(true);
}

// Opens the thread with the keys in its reply box.
void StartPage::answerThread(const std::string& threadID) {
    openThread(threadID);
    workspace_.threadsNavigator().replyFocus.set(threadID);
}

PrivateStartPage::PrivateStartPage(std::shared_ptr<BrowserModel> browser, WorkspaceModel& workspace, ToastCenter* toasts)
    : browser_(std::move(browser)) {
    start_styles::install();
    add_css_class("vesk-start");
    set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::AUTOMATIC);
    hero_.set_halign(Gtk::Align::CENTER);
    hero_.set_valign(Gtk::Align::START);
    auto* top = Gtk::make_managed<Gtk::Box>();
    top->set_size_request(-1, 28);
    top->set_vexpand(true);
    hero_.append(*top);
    auto* heading = plain("A private window.", {"vesk-start-greeting"});
    heading->set_xalign(0.5);
    heading->set_justify(Gtk::Justification::CENTER);
    heading->set_wrap(true);
    accessibility::heading(*heading, 1);
    hero_.append(*heading);
    if (browser_->active()) {
        field_ = Gtk::make_managed<StartSearchField>(browser_, StartSearchField::Services{.workspace = &workspace,
                                                                                          .toasts = toasts});
        field_->set_size_request(-1, static_cast<int>(StartSearchField::kHeight));
        field_->set_margin_top(28);
        hero_.append(*field_);
    }
    auto* note = plain("Pages here stay out of History. Closing this window removes its tabs, cookies and site data.",
                       {"s13", "ink2"}, 3);
    note->set_xalign(0.5);
    note->set_justify(Gtk::Justification::CENTER);
    note->set_halign(Gtk::Align::CENTER);
    note->set_size_request(-1, -1);
    note->set_max_width_chars(60);
    note->set_margin_top(20);
    hero_.append(*note);
    auto* bottom = Gtk::make_managed<Gtk::Box>();
    bottom->set_size_request(-1, 28);
    bottom->set_vexpand(true);
    hero_.append(*bottom);
    hero_.append(bottomGap_);
    set_child(hero_);
}

PrivateStartPage::~PrivateStartPage() { life_.end(); }

void PrivateStartPage::size_allocate_vfunc(int width, int height, int baseline) {
    const int content = static_cast<int>(StartTexts::heroWidth(width));
    const int hero = static_cast<int>(StartTexts::heroHeight(height));
    hero_.set_size_request(content, hero);
    bottomGap_.set_size_request(-1, static_cast<int>(0.08 * hero));
    if (field_) field_->set_size_request(content, static_cast<int>(StartSearchField::kHeight));
    Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
    // The list may hang down to 16 above the page's bottom edge; told after the allocation.
    if (!field_) return;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(field_->Gtk::Widget::gobj(), Gtk::Widget::gobj(), &bounds)) return;
    const double room = height - (bounds.origin.y + bounds.size.height) - 16;
    main_loop::post([this, room, alive = life_.watch()] {
        if (!alive.isOver() && field_) field_->setListRoom(room);
    });
}

}  // namespace vesk

/*
 * Builds the parts that start page cards are filled with: labels and buttons, rows for open and
 * recently closed tabs, favicon plates, branch lines and the strip for a linked task. Views of an
 * open tab subscribe to its published values, refresh themselves when these change and cut the
 * connections when destroyed. `RowHover` keeps the hover fade, and its row paints it from its own
 * snapshot, beneath the content. `StartRowsColumn` draws the lines between parent and child rows
 * over them, using positions that must match the indents and height set in `StartTabRowView`.
 */
#include "ui/startpage/start_card_rows.h"

#include <algorithm>
#include <cmath>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gestureclick.h>
#include <pangomm/attrlist.h>

#include "core/agents/agent_model_name.h"
#include "core/atwork/at_work.h"
#include "core/site/title_cleaner.h"
#include "core/startpagescreen/start_rows.h"
#include "core/wording/calendar.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/agent_mark.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/focus_hook.h"
#include "ui/design/hover.h"
#include "ui/design/menu_sections.h"
#include "ui/design/vesk_color.h"
#include "ui/settings/open_settings_pane_button.h"

namespace vesk {

Gtk::Button* start_rows::action(const std::string& title, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*plain(title, {"s125"}));
    button->add_css_class("vesk-start-action");
    button->signal_clicked().connect(std::move(act));
    // The name is taken from the content, so the label must be in place first.
    accessibility::nameFromContent(*button);
    return button;
}

Gtk::Widget* start_rows::spacer() {
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    // Takes the height left over in a column, pushing what follows to its end, and keeps 4 pixels
    // when none is left.
    spacer->set_vexpand(true);
    spacer->set_size_request(-1, 4);
    return spacer;
}

Gtk::Widget* start_rows::setUpAgents(Preferences& preferences) {
    auto* button = open_settings::paneButton(
        std::string(settings_pane::rawValue(SettingsPane::agents)), {.title = "Set up agents"},
        {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small}, preferences);
    button->set_focus_on_click(false);
    button->set_halign(Gtk::Align::START);
    return button;
}

Gtk::Label* start_rows::plain(const std::string& text, std::initializer_list<const char*> classes, int lines) {
    auto* made = Gtk::make_managed<Gtk::Label>();
    // Page titles may hold any characters: with markup and underlines off, `&` and `_` show as
    // written instead of being parsed.
    made->set_use_markup(false);
    made->set_use_underline(false);
    made->set_text(text);
    made->set_xalign(0);
    // One line is cut with an ellipsis; more than one wraps first and is cut after the last
    // allowed line.
    made->set_wrap(lines > 1);
    made->set_lines(lines);
    made->set_ellipsize(Pango::EllipsizeMode::END);
    for (const auto* css : classes) made->add_css_class(css);
    return made;
}

Gtk::Widget* start_rows::hairline() {
    auto* line = Gtk::make_managed<Gtk::DrawingArea>();
    line->set_content_height(1);
    line->set_hexpand(true);
    line->set_draw_func([line](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int) {
        const VeskRGBA colour = VeskColor{VeskColor::Token::line}.resolved(DesignSystem::shared().appearance());
        cairo->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
        // One device pixel high: at a scale factor of 2 that is 0.5 within the area's height of 1.
        // The colour is resolved at each draw, so it follows the appearance once redrawn.
        cairo->rectangle(0, 0, width, 1.0 / std::max(line->get_scale_factor(), 1));
        cairo->fill();
    });
    return line;
}

namespace {

using start_rows::plain;

void bold(Gtk::Label& label) {
    Pango::AttrList attributes;
    auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
    attributes.insert(weight);
    label.set_attributes(attributes);
}

Gtk::Label* boldPlain(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = plain(text, classes);
    bold(*label);
    return label;
}

// A stopped task has no seal of its own and gets the plain one, as does a value outside the enum.
SealState sealState(StartTaskLink::State state) {
    switch (state) {
        case StartTaskLink::State::running: return SealState::running;
        case StartTaskLink::State::needsYou: return SealState::needsYou;
        case StartTaskLink::State::done: return SealState::done;
        case StartTaskLink::State::failed: return SealState::failed;
        case StartTaskLink::State::stopped: return SealState::plain;
    }
    return SealState::plain;
}

}  // namespace

StartTabRowView::StartTabRowView(TabPointer tab, int depth, bool afterKid, std::shared_ptr<BrowserModel> browser)
    : Glib::ObjectBase("VeskStartTabRow"),
      Gtk::Box(Gtk::Orientation::HORIZONTAL, 9),
      tab_(std::move(tab)),
      browser_(browser),
      depth_(depth),
      afterKid_(afterKid) {
    add_css_class("vesk-start-tab-row");
    add_css_class("vesk-focusable");
    set_focusable(true);
    focus_hook::oneStop(*this);
    set_size_request(-1, 28);
    auto* favicon = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::paperRaised});
    favicon->set_valign(Gtk::Align::CENTER);
    // Rows at any depth above 0 share one indent. At 30 the icon leaves room for the branch line,
    // which `StartRowsColumn` ends at 23.5.
    favicon->set_margin_start(depth > 0 ? 30 : 6);
    favicon->setPageURL(tab_->url.get().empty() ? std::nullopt : std::optional(tab_->url.get()));
    favicon->setIcon(tab_->favicon.get());
    append(*favicon);
    title_.set_hexpand(true);
    title_.set_valign(Gtk::Align::CENTER);
    title_.add_css_class("s13");
    accessibility::hide(title_);  // the row reads its title itself
    append(title_);
    domain_.set_use_markup(false);
    domain_.set_ellipsize(Pango::EllipsizeMode::END);
    domain_.set_max_width_chars(18);
    domain_.add_css_class("s12");
    domain_.add_css_class("ink3");
    domain_.set_margin_end(6);
    append(domain_);
    close_.set_child(*vesk_controls::iconGlyph("xmark", 10));
    vesk_controls::veskPlainButton(close_, {.cornerRadius = 4});
    close_.set_size_request(18, 18);
    close_.set_valign(Gtk::Align::CENTER);
    close_.set_margin_end(6);
    close_.set_visible(false);
    close_.add_css_class("ink3");
    append(close_);
    // The handlers hold the tab and the window weakly: they keep neither alive, and do nothing
    // once either is gone.
    std::weak_ptr<BrowserTab> weak = tab_;
    auto select = [weak, browser = browser_] {
        auto shown = weak.lock();
        auto window = browser.lock();
        if (shown && window) window->select(shown);
    };
    auto closeTab = [weak, browser = browser_] {
        auto shown = weak.lock();
        auto window = browser.lock();
        if (shown && window) window->close(shown, false);
    };
    close_.signal_clicked().connect(closeTab);
    // The row is a box, so what a button brings along is added by hand: keys here, then the
    // primary click, and further down the accessible role.
    vesk_controls::activateOnKeys(*this, select);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([select](int, double, double) { select(); });
    add_controller(click);
    auto actions = Gio::SimpleActionGroup::create();
    // The group sits on this row, so `startrow.open` in the shared menu text reaches the row the
    // menu was opened on.
    actions->add_action("open", select);
    actions->add_action("copy", [this] { get_clipboard()->set_text(tab_->url.get()); });
    actions->add_action("close", closeTab);
    insert_action_group("startrow", actions);
    context_menu::attach(*this, [] {
        return Glib::RefPtr<Gio::MenuModel>(menuOfSections({
            {{"Open", "startrow.open"}, {"Copy Link", "startrow.copy"}},
            {{"Close Tab", "startrow.close"}},
        }));
    });

    g_object_set(Gtk::Widget::gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
    for (auto* each : {&tab_->title.changed(), &tab_->url.changed(), &tab_->isDiscarded.changed()})
        connections_ += each->connect([this] { update(); });
    connections_ += tab_->favicon.observe([this, favicon] { favicon->setIcon(tab_->favicon.get()); });
    update();
}

StartTabRowView::~StartTabRowView() {
    // Cut first, while the members still exist, so no change of the tab reaches a row being
    // destroyed.
    connections_.cut();
}

void StartTabRowView::update() {
    const std::string& url = tab_->url.get();
    // An untitled tab goes by its URL. The cleaned title is shown and read out, while the tooltip
    // keeps the raw one.
    const std::string raw = tab_->title.get().empty() ? url : tab_->title.get();
    const std::string shown =
        TitleCleaner::clean(raw, url.empty() ? std::nullopt : std::optional<std::string_view>(url));
    title_.setText(shown);
    // A sleeping tab's title is dimmed, its icon is not.
    title_.setLook({.color = VeskColor{VeskColor::Token::ink}, .opacity = tab_->isDiscarded.get() ? 0.6 : 1.0});
    domain_.set_text(StartTabRow::domain(url).value_or(""));
    // Domain and close button share the row's end. Without the second test a title change under
    // the pointer would bring the domain back beside the button.
    domain_.set_visible(!domain_.get_text().empty() && !close_.get_visible());
    set_tooltip_text(raw);
    accessibility::label(*this, shown);
    accessibility::label(close_, "Close " + shown);
}

// Swaps the domain for the close button under the pointer. A row without a domain shows nothing
// there once the pointer leaves.
void StartTabRowView::setHovering(bool hovering) {
    close_.set_visible(hovering);
    domain_.set_visible(!hovering && !domain_.get_text().empty());
}

void StartTabRowView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    hover_.paint(snapshot, VeskColor::Token::paperSunk);
    Gtk::Box::snapshot_vfunc(snapshot);
}

// Two labels take turns: one shows while the other receives the next text, so the old text stays
// whole while it fades out. With the homogeneous settings off, the stack is sized by the label
// shown and not by the larger of the two.
SwapLabel::SwapLabel(const std::function<void(Gtk::Label&)>& style) {
    set_hhomogeneous(false);
    set_vhomogeneous(false);
    // GTK wants milliseconds: a duration of 0.2 seconds becomes 200.
    set_transition_duration(static_cast<guint>(VeskMotion::swap.duration * 1000));
    for (int i = 0; i < 2; ++i) {
        labels_[i].set_use_markup(false);
        labels_[i].set_use_underline(false);
        style(labels_[i]);
        // `setText` picks the child by these names, so they must match its order: 0 is a, 1 is b.
        add(labels_[i], i == 0 ? "a" : "b");
    }
    set_visible_child(labels_[0]);
    readOnlyShown();
}

// The label swapped out is kept for the cross-fade; screen readers read only the other.
void SwapLabel::readOnlyShown() {
    for (int i = 0; i < 2; ++i)
        gtk_accessible_update_state(GTK_ACCESSIBLE(labels_[i].gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, i != shown_, -1);
}

void SwapLabel::setText(const std::string& text, bool animated) {
    // The same text again changes nothing, so repeated updates start no fade.
    if (labels_[shown_].get_text().raw() == text) return;
    const bool fades = animated && !DesignSystem::shared().reduceMotion();
    // From here `shown_` names the label that was hidden. It gets its text before the stack turns
    // to it, so the fade never shows an outdated one.
    shown_ = 1 - shown_;
    labels_[shown_].set_text(text);
    readOnlyShown();
    set_visible_child(shown_ == 0 ? "a" : "b", fades ? Gtk::StackTransitionType::CROSSFADE : Gtk::StackTransitionType::NONE);
}

void SwapLabel::setLines(int lines) {
    for (auto& each : labels_) each.set_lines(lines);
}

RowHover::RowHover(Gtk::Widget& row, std::function<void(bool)> changed) : row_(row), changed_(std::move(changed)) {
    onHover(row_, [this](bool inside) { set(inside); });
    // A managed row is disposed before its destructor runs.
    row_.signal_destroy().connect([this] { tick_.stop(); });
}

RowHover::~RowHover() { tick_.stop(); }

void RowHover::set(bool hovering) {
    // An unchanged state returns before the fade is touched or `changed_` called. Otherwise the
    // fade turns first, so the callback and the redraws already find the new state.
    if (hovering == this->hovering()) return;
    setHover(fade_, hovering);
    if (changed_) changed_(hovering);
    row_.queue_draw();
    whileMoving(row_, tick_, fade_, [this] { row_.queue_draw(); });
}

// Kept within 0 and 1 because `paint` uses it as the fill's opacity.
double RowHover::level() const { return std::clamp(fade_.level(VeskFade::now()), 0.0, 1.0); }

void RowHover::paint(const Glib::RefPtr<Gtk::Snapshot>& snapshot, VeskColor::Token fill) const {
    const double shown = level();
    if (shown <= 0 || row_.get_width() <= 0 || row_.get_height() <= 0) return;
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, row_.get_width(), row_.get_height()));
    const VeskRGBA colour = VeskColor{fill}.resolved(DesignSystem::shared().appearance());
    cairo_shapes::setSource(cairo->cobj(), colour, shown);
    cairo_shapes::roundedRect(cairo->cobj(), 0, 0, row_.get_width(), row_.get_height(), 7);
    cairo->fill();
}

// Just the entry's id is kept from `closed`; the text is fixed here, and the age stays empty until
// `setAge`.
ClosedRowView::ClosedRowView(const ClosedTabSummary& closed, SiteIconPointer icon, std::function<void()> reopen)
    : id_(closed.id) {
    add_css_class("vesk-start-row");
    add_css_class("closed");
    add_css_class("vesk-focusable");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    line->set_size_request(-1, 28);
    auto* favicon = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::paperRaised});
    favicon->set_valign(Gtk::Align::CENTER);
    favicon->setIcon(std::move(icon));
    favicon->setPageURL(closed.url.empty() ? std::nullopt : std::optional(closed.url));
    line->append(*favicon);
    const std::string raw = closed.title.empty() ? closed.url : closed.title;
    auto* name = plain(TitleCleaner::clean(raw, closed.url.empty() ? std::nullopt : std::optional<std::string_view>(closed.url)),
                       {"s13"});
    name->set_hexpand(true);
    line->append(*name);
    age_ = plain("", {"s12", "ink3", "numeric"});
    // The age is never shortened; in a narrow row the title gives way, since it has an ellipsis.
    age_->set_ellipsize(Pango::EllipsizeMode::NONE);
    line->append(*age_);
    set_child(*line);
    set_tooltip_text("Reopen " + closed.title);
    signal_clicked().connect(std::move(reopen));
    accessibility::nameFromContent(*this);
}

void ClosedRowView::setAge(const std::string& age) {
    age_->set_text(age);
    // The age is part of the content the name comes from, so the name is taken anew.
    accessibility::nameFromContent(*this);
}

void ClosedRowView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    hover_.paint(snapshot, VeskColor::Token::paperSunk);
    Gtk::Button::snapshot_vfunc(snapshot);
}

FaviconPlate::FaviconPlate(SiteIconPointer icon, const std::string& pageURL, const std::string& help,
                           std::function<void()> action) {
    add_css_class("vesk-favicon-plate");
    vesk_controls::veskPlainButton(*this, {.cornerRadius = 7});
    set_size_request(26, 26);
    set_valign(Gtk::Align::CENTER);
    view_ = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::paperSunk});
    view_->set_halign(Gtk::Align::CENTER);
    view_->set_valign(Gtk::Align::CENTER);
    view_->setIcon(std::move(icon));
    view_->setPageURL(pageURL.empty() ? std::nullopt : std::optional(pageURL));
    set_child(*view_);
    set_tooltip_text(help);
    // The plate shows no text, so the help doubles as its accessible name.
    accessibility::label(*this, help);
    signal_clicked().connect(std::move(action));
}

FaviconPlate::FaviconPlate(TabPointer tab, std::function<void()> action)
    : FaviconPlate(tab->favicon.get(), tab->url.get(), tab->title.get(), std::move(action)) {
    // `update` is stored in the tab's own signals; a strong pointer there would let the tab keep
    // itself alive.
    std::weak_ptr<BrowserTab> weak = tab;
    auto update = [this, weak] {
        auto shown = weak.lock();
        if (!shown) return;
        view_->setIcon(shown->favicon.get());
        view_->setPageURL(shown->url.get().empty() ? std::nullopt : std::optional(shown->url.get()));
        set_tooltip_text(shown->title.get());
        accessibility::label(*this, shown->title.get());
    };
    for (auto* each : {&tab->title.changed(), &tab->url.changed(), &tab->favicon.changed()})
        connections_ += each->connect(update);
}

FaviconPlate::~FaviconPlate() {
    // `update` uses this plate, so it must not run once the plate is gone.
    connections_.cut();
}

void StartRowsColumn::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::Box::snapshot_vfunc(snapshot);
    std::vector<std::pair<double, double>> elbows;  // each child row's top and where its line starts
    for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
        auto* row = dynamic_cast<StartTabRowView*>(child);
        if (!row || !row->get_visible() || row->depth() <= 0) continue;
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(row->Gtk::Widget::gobj(), Gtk::Widget::gobj(), &bounds)) continue;
        elbows.emplace_back(bounds.origin.y, StartTabRowView::elbowTop(row->afterKid()));
    }
    if (elbows.empty()) return;
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    const VeskRGBA line = VeskColor{VeskColor::Token::line2}.resolved(DesignSystem::shared().appearance());
    cairo->set_source_rgba(line.red, line.green, line.blue, line.alpha);
    cairo->set_line_width(1);
    cairo->set_line_cap(Cairo::Context::LineCap::BUTT);
    for (auto [top, fromTop] : elbows) {
        // Down from above the row, round at its middle, and on to the child's icon.
        cairo->move_to(13.5, top + fromTop);
        cairo->line_to(13.5, top + 8);
        cairo->curve_to(13.5, top + 12, 15.5, top + 14, 19.5, top + 14);
        cairo->line_to(23.5, top + 14);
    }
    // A single stroke for the whole path: where lines of neighbouring rows overlap, a translucent
    // colour is not laid down twice.
    cairo->stroke();
}

StartTaskLinkStrip::StartTaskLinkStrip(StartTaskLink link, std::function<void()> open) : link_(std::move(link)) {
    add_css_class("vesk-start-task-link");
    vesk_controls::veskPlainButton(*this, {.cornerRadius = 9});
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    // The mark is not spoken, since the strip has a label of its own naming the agent.
    AgentMark::Options mark{.provider = link_.agent,
                            .model = link_.model,
                            .size = 16,
                            .state = sealState(link_.state),
                            .surface = VeskColor{VeskColor::Token::paperSunk},
                            .spoken = false};
    auto* agent = Gtk::make_managed<AgentMark>(mark);
    agent->set_margin_end(8);
    agent->set_valign(Gtk::Align::CENTER);
    row->append(*agent);
    status_.set_hexpand(true);
    row->append(status_);
    auto* call = boldPlain(link_.state == StartTaskLink::State::done ? "Review" : "Open thread", {"s12"});
    call->set_margin_start(6);
    row->append(*call);
    set_child(*row);
    set_tooltip_text(agent_model_name::help(link_.agent, link_.model));
    accessibility::label(*this, link_.projectName + ", " + agent_model_name::label(link_.agent, link_.model) +
                                    ": open thread");
    signal_clicked().connect(std::move(open));
    // Filled at once, so a running task need not wait a second for its first tick.
    updateStatus();
    // The timer belongs to the strip and ends with it.
    if (link_.state == StartTaskLink::State::running)
        tick_.repeat(std::chrono::seconds(1), [this] { updateStatus(); });
}

// Empties the status box and builds it anew for the link's state. While the task runs this happens
// once a second; the other states are written once, when the strip is built.
void StartTaskLinkStrip::updateStatus() {
    while (auto* child = status_.get_first_child()) status_.remove(*child);
    using State = StartTaskLink::State;
    const Date now = vesk::now();
    switch (link_.state) {
        case State::running: {
            status_.append(*boldPlain("Being built", {"s12"}));
            // A start ahead of the clock, say by 3 seconds, counts as 0 instead of a negative
            // time.
            const double seconds = std::max(0.0, unixSeconds(now) - unixSeconds(link_.startedAt));
            auto* elapsed = plain(" \u00B7 " + AtWorkModel::elapsed(seconds), {"s12", "ink2", "numeric"});
            status_.append(*elapsed);
            return;
        }
        case State::needsYou:
            status_.append(*boldPlain("Needs your answer", {"s12", "needs-you"}));
            return;
        case State::done:
            // Without a finishing time the start is used. No timer runs in this state, so the
            // words stay as first written.
            status_.append(*boldPlain(
                "Finished " + VeskTime::ago(link_.finishedAt.value_or(link_.startedAt), now, Calendar::current()),
                {"s12"}));
            return;
        case State::failed:
            status_.append(*boldPlain("Failed", {"s12", "bad"}));
            return;
        case State::stopped:
            status_.append(*plain("You stopped this task", {"s12", "ink2"}));
            return;
    }
}

}  // namespace vesk

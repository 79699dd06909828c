/*
 * Shows the window's tabs as one horizontal line: navigation buttons, a sideways-scrolling row of
 * pins, group chips and tabs, then either a private label or the composer and destinations. The
 * view holds no tab list of its own: changes in the wall and browser models schedule a rebuild
 * that fills the row afresh from the wall's pins and items, while a change of selection swaps the
 * navigation's observers and scrolls the tab into view on a frame. A band tab turns into an
 * address field in place, and a rebuild moves such a tab instead of making it again. Much of this
 * depends on being mapped: a hidden band does not scroll or open fields, and catches up when it is
 * shown. Callbacks hold plain pointers to the views, so release has to cut the subscriptions and
 * pending work before a view goes.
 */
#include "ui/band/band_view.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/viewport.h>

#include "core/base/next_turn.h"
#include "core/base/published.h"
#include "core/commands/vesk_command.h"
#include "core/wallscreen/tab_texts.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/rail/tab_layout_parts.h"
#include "ui/rail/task_seals.h"

namespace vesk {
namespace {

// The hover rule leaves out selected and picked tabs, so pointing at one of them does not replace
// its own fill. A tab that is both picked and selected looks selected, since the picked rule
// excludes that case. The easing sits in a class of its own, so a tab without that class changes
// at once.
constexpr const char* kStyles = R"css(
.vesk-band { background-color: transparent; }
.vesk-band-tab { min-height: 30px; border-radius: 8px; color: @vesk_onWall; }
.vesk-band-tab:hover:not(.selected):not(.picked) { background-color: @vesk_wallHover; }
.vesk-band-tab.selected { background-color: @vesk_label; color: @vesk_labelInk; }
.vesk-band-tab.vesk-selection-eases { transition: background-color 160ms ease-out, box-shadow 160ms ease-out, color 160ms ease-out; }
.vesk-band-tab.picked:not(.selected) { background-color: @vesk_wallPress; box-shadow: inset 0 0 0 1px alpha(@vesk_onWall, 0.55); }
.vesk-band-tab .vesk-band-title { font-size: 12.5px; color: alpha(@vesk_onWall, 0.92); }
.vesk-band-tab.selected .vesk-band-title { font-weight: 500; color: @vesk_labelInk; }
.vesk-band-tab .vesk-band-close { color: @vesk_onWall3; min-width: 16px; min-height: 16px; padding: 0; border: none;
  background: none; box-shadow: none; }
.vesk-band-tab.selected .vesk-band-close { color: @vesk_labelInk3; }
.vesk-band-pin { min-width: 36px; min-height: 30px; border-radius: 8px; background-color: @vesk_wallHover; color: @vesk_onWall2; }
.vesk-band-pin.selected { background-color: @vesk_label; }
.vesk-band-chip { min-height: 24px; padding: 0 9px; border-radius: 7px; border: none; background-image: none; box-shadow: none; }
.vesk-band-chip .vesk-band-chip-name { font-size: 12px; font-weight: 600; }
.vesk-band-chip .vesk-band-chip-count { font-size: 11px; font-weight: 500; font-feature-settings: "tnum"; opacity: 0.8; }
.vesk-band-destination { min-height: 28px; padding: 0 9px; border-radius: 9px; border: none; background: none;
  box-shadow: none; color: @vesk_onWall2; font-size: 12.5px; font-weight: 500; }
.vesk-band-destination:hover:not(.selected) { background-color: @vesk_wallHover; }
.vesk-band-destination.selected { background-color: @vesk_label; color: @vesk_labelInk; }
.vesk-band-arrow { color: @vesk_onWall2; }
.vesk-band-arrow:disabled { opacity: 0.35; }
.vesk-band-private { min-width: 164px; min-height: 28px; border-radius: 9px; border: 1px dashed @vesk_wallLine;
  color: @vesk_onWall2; font-weight: 500; }
)css";

void install() {
    // The shadow depends on the appearance, so the sheet is put together inside the callback,
    // which reads the appearance each time it runs. A string built once out here would keep the
    // shadow of the first appearance.
    DesignSystem::install(FeatureStyles::band, [] {
        const std::string raised = vesk_elevation::css(VeskElevation::label, DesignSystem::shared().appearance());
        std::string styles = kStyles;
        styles += ".vesk-band-tab.selected, .vesk-band-pin.selected, .vesk-band-destination.selected { box-shadow: ";
        styles += raised;
        styles += "; }\n";
        return styles;
    });
}




void colourBackground(Gtk::Widget& widget, const VeskRGBA& fill, const VeskRGBA& ink) {
    // The provider goes on this widget's own style context, so two chips can have different
    // colours under the same class. The selector is "button", so the function has an effect on
    // buttons only; labels inside get the ink by CSS inheritance.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("button { background-color: " + css::colour(fill) + "; color: " + css::colour(ink) + "; }");
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::optional<std::string> pageURL(const BrowserTab& tab) {
    // An empty address becomes no address, so the favicon view is not handed an empty string as if
    // it were a page.
    return tab.url.get().empty() ? std::nullopt : std::optional<std::string>(tab.url.get());
}

// A pinned tab: its favicon on a 36 × 30 tile; a click selects it (or picks it).
Gtk::Widget* bandPin(const TabPointer& tab, WallModel& wall, const TabMenus& menus, Subscriptions& links) {
    auto* pin = Gtk::make_managed<Gtk::Box>();
    pin->add_css_class("vesk-band-pin");
    pin->set_size_request(36, 30);
    pin->set_valign(Gtk::Align::CENTER);
    pin->set_focusable(true);
    // The role is set through the GObject property while the widget is being made, because GTK
    // does not let it change once the accessible object is in use.
    g_object_set(pin->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
    auto* icon = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::wall});
    icon->set_hexpand(true);
    icon->set_halign(Gtk::Align::CENTER);
    icon->set_valign(Gtk::Align::CENTER);
    pin->append(*icon);
    auto click = Gtk::GestureClick::create();
    // The gesture is captured as a plain pointer: a counted one in its own handler would keep the
    // gesture alive for good. The pin owns the gesture, so the pointer holds for as long as the
    // handler can run.
    click->signal_pressed().connect([tab, &wall, gesture = click.get()](int, double, double) {
        wall.pressRow(tab, tab_layout_parts::modifiers(gesture->get_current_event_state()));
    });
    pin->add_controller(click);
    // The menus are captured by reference, so they must outlive the pin; the band passes its own
    // member. Without a tab menu function nothing is attached.
    if (menus.tab) context_menu::attach(*pin, [tab, &menus] { return menus.tab(tab, std::nullopt); });
    // The observer holds the tab weakly and does nothing once the tab is gone. The pin and the
    // icon are plain pointers, so the caller has to cut these links when it drops the pins, as the
    // rebuild does.
    auto refresh = [pin, icon, weak = std::weak_ptr<BrowserTab>(tab)] {
        auto shown = weak.lock();
        if (!shown) return;
        const bool selected = shown->selection.isSelected.get();
        tab_layout_parts::setSelected(*pin, selected);
        icon->setSurface(VeskColor{selected ? VeskColor::Token::label : VeskColor::Token::wall});
        icon->setIcon(shown->favicon.get());
        icon->setPageURL(pageURL(*shown));
        pin->set_tooltip_text(shown->title.get());
        accessibility::label(*pin, tab_texts::title(*shown));
    };
    links += observeAll(refresh, tab->selection.isSelected, tab->favicon, tab->title);
    refresh();
    return pin;
}

// A frameless button of the band, centred on its line; a click leaves the focus where it was.
Gtk::Button* bandButton(const char* cssClass) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class(cssClass);
    button->set_has_frame(false);
    button->set_focus_on_click(false);
    button->set_valign(Gtk::Align::CENTER);
    return button;
}

// A manual group's chip: its name (and tab count while collapsed) on its pigment.
Gtk::Widget* groupChip(const ManualTabGroup& group, WallModel& wall, const TabMenus& menus) {
    auto* chip = bandButton("vesk-band-chip");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* name = Gtk::make_managed<Gtk::Label>(group.name);
    name->add_css_class("vesk-band-chip-name");
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_max_width_chars(18);
    line->append(*name);
    // The count is always in the tooltip but is a label on the chip only while the group is
    // collapsed and its tabs are out of sight. A group "Work" with three tabs has the tooltip
    // "Work · 3 tabs" either way.
    const std::string count = std::to_string(group.tabIDs.size());
    if (group.collapsed) {
        auto* number = Gtk::make_managed<Gtk::Label>(count);
        number->add_css_class("vesk-band-chip-count");
        line->append(*number);
    }
    chip->set_child(*line);
    colourBackground(*chip, seal_pigment::rgba(group.color), seal_pigment::monogramInk());
    chip->set_tooltip_text(group.name + " · " + count + " tabs");
    accessibility::label(*chip, group.name + ", tab group, " + (group.collapsed ? "collapsed" : "expanded"));
    // The group is a reference into the browser's current list, which may be replaced while the
    // chip lives. The handlers therefore keep copies: the click needs only the id, the menu takes
    // the whole group as it was when the chip was built.
    BrowserModel* browser = &wall.browser();
    chip->signal_clicked().connect([browser, id = group.id] { browser->toggleGroupCollapsed(id); });
    if (menus.group) context_menu::attach(*chip, [group, &menus] { return menus.group(group); });
    return chip;
}

Gtk::Button* destination(const std::string& title, const std::string& symbol, const std::string& shortcut) {
    // The button starts unselected; its selected look comes later from setSurface, not from the
    // click.
    auto* button = bandButton("vesk-band-destination");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    line->append(*vesk_controls::iconGlyph(symbol, 13));
    line->append(*Gtk::make_managed<Gtk::Label>(title));
    button->set_child(*line);
    button->set_tooltip_text(title + "  " + shortcut);
    accessibility::label(*button, title);
    return button;
}

}  // namespace

// The band.

BandView::BandView(WallModel& wall, TabMenus menus) : wall_(wall), menus_(std::move(menus)) {
    // The parts append themselves to the line as they are built, so the order of the calls below
    // is the order from left to right. The observers are in place before the first rebuild, and
    // setSurface comes last because it needs the destination buttons to exist.
    install();
    add_css_class("vesk-band");
    tab_layout_parts::readAsTabs(*this);
    line_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    line_->set_margin_start(static_cast<int>(kStartInset));
    line_->set_margin_end(static_cast<int>(kEndInset));
    line_->set_valign(Gtk::Align::CENTER);
    set_child(*line_);
    BrowserModel* browser = &wall.browser();

    // An empty box that keeps the start of the line free. It begins at a least width and takes its
    // real one from setRooms, as its counterpart at the far end does.
    room_ = Gtk::make_managed<Gtk::Box>();
    room_->set_size_request(static_cast<int>(kLeastLeadingRoom), -1);
    line_->append(*room_);
    buildNavigation();
    buildTabRow();
    auto* newTab =
        vesk_controls::iconButton("plus", "New tab", tab_layout_parts::shortcut(VeskCommand::newTab), 28, 14);
    newTab->signal_clicked().connect([browser] { browser->newTab(); });
    line_->append(*newTab);

    // A private window leaves the composer, Projects and History pointers unset, which is why
    // setTray and setSurface test them before use.
    if (browser->mode() == BrowsingMode::private_) buildPrivateLabel();
    else buildDestinations();
    endRoom_ = Gtk::make_managed<Gtk::Box>();
    endRoom_->set_visible(false);
    line_->append(*endRoom_);

    observeWall();
    // While the band is unmapped, requests to scroll return at once, so the selection is brought
    // into view here when the band appears.
    signal_map().connect([this] { keepSelectionInView(); });
    rebuild();
    followActive();
    setSurface(browser->surface.get());
}

// Back, forward and reload, acting on the selected tab.
void BandView::buildNavigation() {
    navigation_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    back_ = vesk_controls::iconButton("chevron.left", "Back", tab_layout_parts::shortcut(VeskCommand::back), 28, 14.5);
    forward_ = vesk_controls::iconButton("chevron.right", "Forward", tab_layout_parts::shortcut(VeskCommand::forward), 28, 14.5);
    reload_ = vesk_controls::iconButton("arrow.clockwise", "Reload", tab_layout_parts::shortcut(VeskCommand::reload), 28, 14);
    for (auto* button : {back_, forward_, reload_}) navigation_->append(*button);
    // The handlers read the active tab at the click instead of capturing one, so the same buttons
    // serve whichever tab is selected, and do nothing when there is none.
    back_->signal_clicked().connect([this] {
        if (active_) active_->goBack();
    });
    // Forward reaches the page through the application's command, as the key does.
    forward_->signal_clicked().connect(
        [this] { activate_action("app." + std::string(vesk_command::rawValue(VeskCommand::forward))); });
    reload_->signal_clicked().connect([this] {
        if (!active_) return;
        active_->loading.get() ? active_->stopLoading() : active_->reload();  // read at the press
    });
    line_->append(*navigation_);
}

// The tabs and chips in a row that scrolls sideways.
void BandView::buildTabRow() {
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    // The external policy lets the row be wider than its room without drawing a scrollbar; the
    // arrows and the wheel move the adjustment instead. With the vertical policy at never, the
    // height follows the content.
    scroller_->set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    scroller_->set_hexpand(true);
    scroller_->set_propagate_natural_height(true);
    row_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    row_->set_margin_start(2);
    row_->set_margin_end(2);
    row_->set_valign(Gtk::Align::CENTER);
    row_->set_halign(Gtk::Align::START);
    // A Box cannot scroll by itself, so the scrolled window wraps it in a Viewport, and asking for
    // the child below gives that wrapper, not the row.
    scroller_->set_child(*row_);
    // Tabs give way down to their least width; past that the row scrolls, its arrows shown.
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_->get_child())) {
        viewport->set_hscroll_policy(Gtk::Scrollable::Policy::MINIMUM);
    }
    scrollBack_ = scrollArrow("chevron.left", "Scroll tabs left", -1);
    line_->append(*scrollBack_);
    line_->append(*scroller_);
    scrollOn_ = scrollArrow("chevron.right", "Scroll tabs right", 1);
    line_->append(*scrollOn_);
    auto row = scroller_->get_hadjustment();
    // After the layout that moved them: the arrows' own change lays the band out again.
    auto follow = [this] {
        // One layout can change the range, the page and the value in turn. Cutting the waiting
        // call before adding another leaves a single refresh for the whole burst.
        arrowsIdle_.cut();
        arrowsIdle_ += main_loop::soon(life_, [this] { refreshArrows(); });
    };
    links_ += row->signal_changed().connect(follow);
    links_ += row->signal_value_changed().connect(follow);
    // The row scrolls only sideways: a plain wheel moves it along, as Shift and the wheel do.
    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    // In the capture phase the wheel arrives here before the scrolled window's own handling, and
    // returning true stops it from being used a second time.
    wheel->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    wheel->signal_scroll().connect(
        [this](double, double dy) {
            auto along = scroller_->get_hadjustment();
            // The step grows more slowly than the band: a page of 512 points moves 64 per wheel
            // notch, a page of 1000 moves 100. The highest value is the upper bound less one page,
            // so a row of 1500 in a page of 1000 stops at 500.
            const double step = std::pow(along->get_page_size(), 2.0 / 3.0);
            along->set_value(std::clamp(along->get_value() + dy * step, along->get_lower(),
                                        along->get_upper() - along->get_page_size()));
            return true;
        },
        false);
    scroller_->add_controller(wheel);
}

// An arrow at one end of the row that scrolls it most of its width the other way.
Gtk::Button* BandView::scrollArrow(const std::string& symbol, const std::string& label, int direction) {
    auto* arrow = vesk_controls::iconButton(symbol, label, std::nullopt, 22, 11);
    arrow->add_css_class("vesk-band-arrow");
    // The arrow stays out of the keyboard's focus order, and is hidden until refreshArrows finds
    // that the row overflows.
    arrow->set_focusable(false);
    arrow->set_visible(false);
    arrow->signal_clicked().connect([this, direction] {
        auto along = scroller_->get_hadjustment();
        // Four fifths of a page leaves part of the old view in sight: with a page of 1000 the row
        // moves 800 and 200 remain. In a very narrow band the step is still at least one tab's
        // least width.
        const double step = std::max(along->get_page_size() * 0.8, static_cast<double>(BandTab::kMinimumWidth));
        along->set_value(std::clamp(along->get_value() + direction * step, along->get_lower(),
                                    along->get_upper() - along->get_page_size()));
    });
    return arrow;
}

// The arrows show while the row is wider than its room, each sensitive while the row goes on its way.
void BandView::refreshArrows() {
    auto along = scroller_->get_hadjustment();
    // The end is the largest value the row can scroll to, and half a point of slack absorbs
    // fractions from the layout. With bounds 0 and 1500 and a page of 1000 the end is 500: both
    // arrows show, and at 500 only the left one can be pressed.
    const double value = along->get_value(), end = along->get_upper() - along->get_page_size();
    const bool overflows = end - along->get_lower() > 0.5;
    for (auto* arrow : {scrollBack_, scrollOn_}) arrow->set_visible(overflows);
    scrollBack_->set_sensitive(overflows && value > along->get_lower() + 0.5);
    scrollOn_->set_sensitive(overflows && value < end - 0.5);
}

// In a private window the band says so where the composer and the destinations would be.
void BandView::buildPrivateLabel() {
    auto* label = tab_layout_parts::privateWindowLabel(12);
    label->add_css_class("vesk-band-private");
    label->set_size_request(164, 28);
    label->set_valign(Gtk::Align::CENTER);
    line_->append(*label);
    privateLabel_ = label;
}

// The composer's button and the way to Projects and History.
void BandView::buildDestinations() {
    BrowserModel* browser = &wall_.browser();
    auto* composer = Gtk::make_managed<Gtk::Button>();
    composer->set_child(*Gtk::make_managed<ActivityGlyph>(15, true));
    vesk_controls::veskPlainButton(*composer, {7, true});
    composer->set_size_request(28, 28);
    composer->set_valign(Gtk::Align::CENTER);
    composer->set_tooltip_text("Send a task or ask  " + tab_layout_parts::shortcut(VeskCommand::sendTask));
    accessibility::label(*composer, "Send a task or ask");
    // The callback is looked up at the click, so it may be set after the band was built; until
    // then the button does nothing.
    composer->signal_clicked().connect([this] {
        if (summonComposer) summonComposer();
    });
    line_->append(*composer);
    // Kept as the anchor after which setTray inserts the task seals.
    composer_ = composer;
    projects_ = destination("Projects", "square.stack", tab_layout_parts::shortcut(VeskCommand::projects));
    // The click only asks the browser to toggle the surface. The button's selected look follows
    // from the surface observer, so it also stays right when something else changes the surface.
    projects_->signal_clicked().connect([browser] { browser->toggleSurface(BrowserSurface::projects); });
    history_ = destination("History", "clock.arrow.circlepath", tab_layout_parts::shortcut(VeskCommand::history));
    history_->signal_clicked().connect([browser] { browser->toggleSurface(BrowserSurface::history); });
    line_->append(*projects_);
    line_->append(*history_);
}

// The band rebuilds when the wall's items, pins, selection, tabs or groups change, and follows
// the selected tab, the surface and Ctrl+L.
void BandView::observeWall() {
    BrowserModel* browser = &wall_.browser();
    // These changes go through rebuildSoon, because a click on a chip or tab can cause them, and
    // rebuilding at once would destroy the widget whose handler is still running.
    auto soon = [this] { rebuildSoon(); };
    links_ += observeAll(soon, wall_.items, wall_.pins, wall_.multiSelection, browser->tabs, browser->manualGroups);
    // A new selection does not ask for a rebuild by itself. If one is waiting, because the
    // selected tab was only just added, the scroll step runs it first so that the tab has a view
    // to find.
    links_ += browser->selected.observe([this] {
        followActive();
        keepSelectionInView();
    });
    links_ += browser->surface.observe([this, browser] { setSurface(browser->surface.get()); });
    // Ctrl+L: the selected tab becomes the address field.
    links_ += browser->focusAddress.observe([this, browser] {
        if (!active_ || !get_mapped()) return;  // a hidden band leaves the request to the page strip
        // The request stays pending while the field is made: a new one takes it as it binds to the tab.
        if (auto* view = tabView(active_->id())) {
            // The order matters: the flag is cleared only after setEditing has made the field. If
            // the tab has no view in the row, the request stays pending.
            view->setEditing(true, true);
            browser->addressFocusPending = false;
            keepSelectionInView();  // a tab scrolled away comes into view with its field
        }
    });
}

void BandView::release() {
    // The callbacks capture this view as a plain pointer, so each source that could still call it
    // is ended here: the lifetime, the waiting rebuild, the waiting arrow refresh, the frame tick
    // and the three sets of observers.
    life_.end();
    rebuildIdle_.disconnect();
    arrowsIdle_.cut();
    scrollTick_.stop();
    links_.cut();
    activeLinks_.cut();
    pinLinks_.cut();
}

void BandView::setRooms(double leading, double trailing) {
    for (auto [room, points] : {std::pair{room_, leading}, std::pair{endRoom_, trailing}}) {
        // A room of zero is hidden rather than made zero wide, because the line puts its 6-point
        // spacing beside visible children only. Fractions are dropped, so 70.8 becomes 70.
        room->set_visible(points > 0);
        room->set_size_request(static_cast<int>(points), -1);
    }
}

void BandView::setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive) {
    // The seals are made once and later calls change nothing. A private window has no composer
    // button and so gets no seals.
    if (seals_ || !composer_) return;
    seals_ = Gtk::make_managed<TaskSeals>(tray, hub, std::move(alive), wall_.browser(), TaskSeals::Look{});
    line_->insert_child_after(*seals_, *composer_);
}

void BandView::setSurface(BrowserSurface surface) {
    if (projects_) tab_layout_parts::setSelected(*projects_, surface == BrowserSurface::projects);
    if (history_) tab_layout_parts::setSelected(*history_, surface == BrowserSurface::history);
}

void BandView::followActive() {
    // The former tab's observers go first; otherwise its loading or history changes would go on
    // refreshing buttons that now stand for another tab.
    activeLinks_.cut();
    const auto& selected = wall_.browser().selected.get();
    // The selected id can name a tab the browser no longer finds. The result is then null, as with
    // no selection, and the refresh below hides the navigation.
    active_ = selected ? wall_.browser().tab(*selected) : nullptr;
    if (active_) {
        auto refresh = [this] { refreshNavigation(); };
        activeLinks_ += observeAll(refresh, active_->canGoBack, active_->canGoForward, active_->loading, active_->url);
    }
    refreshNavigation();
}

void BandView::refreshNavigation() {
    navigation_->set_visible(static_cast<bool>(active_));
    if (!active_) return;
    back_->set_sensitive(active_->canGoBack.get());
    forward_->set_sensitive(active_->canGoForward.get());
    reload_->set_sensitive(!active_->isEmptyStartTab());
    // One button serves as Reload and Stop. Its symbol, tooltip and spoken label change together
    // here, while the click handler reads the loading state for itself, so the action does not
    // depend on this refresh having run.
    const bool loading = active_->loading.get();
    const std::string label = loading ? "Stop" : "Reload";
    if (auto* image = dynamic_cast<Gtk::Image*>(reload_->get_child()))
        vesk_controls::showSymbol(*image, loading ? "xmark" : "arrow.clockwise");
    reload_->set_tooltip_text(vesk_controls::iconButtonHelp(label, tab_layout_parts::shortcut(VeskCommand::reload)));
    accessibility::label(*reload_, label);
}

// After the click or menu that changed the tabs has returned.
void BandView::rebuildSoon() {
    // The connection is kept so that a direct rebuild can cancel the waiting one and the scroll
    // step can tell that one is due.
    tab_layout_parts::soon(*this, rebuildIdle_, [this] { rebuild(); });
}

void BandView::rebuild() {
    // This run covers whatever the waiting one would have done, so that one is cancelled.
    rebuildIdle_.disconnect();
    // A tab whose address field is being edited keeps its view: the field, its text and its focus.
    BandTab* kept = nullptr;
    for (auto* child = row_->get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* view = dynamic_cast<BandTab*>(child); view && view->editing()) kept = view;
    }
    for (Gtk::Widget* child = row_->get_first_child(); child;) {
        // The next sibling is read first, since a child taken out of the row no longer has one and
        // may already be destroyed.
        Gtk::Widget* next = child->get_next_sibling();
        if (child != kept) child->unparent();
        child = next;
    }
    BrowserModel& browser = wall_.browser();
    // The old pins' observers hold pointers to widgets that have just left the row, so they are
    // cut before new pins add theirs to the same set.
    pinLinks_.cut();
    Gtk::Widget* last = nullptr;
    bool keptPlaced = false;
    // Widgets are placed after the last one placed, not appended, because the kept tab is still
    // somewhere in the row. With B kept from A, B, C, the new A goes to the start, B is moved
    // behind it and C is inserted after B.
    auto add = [&](Gtk::Widget& widget) {
        if (&widget == kept) {
            // The kept tab is reordered, not removed and inserted again: leaving the row would
            // unmap it, and a band tab ends its editing when it is unmapped.
            last ? row_->reorder_child_after(widget, *last) : row_->reorder_child_at_start(widget);
            keptPlaced = true;
        } else {
            last ? row_->insert_child_after(widget, *last) : row_->insert_child_at_start(widget);
        }
        last = &widget;
    };
    for (const auto& id : wall_.pins.get()) {
        // A pin whose id finds no tab is passed over, as are wall items below that name an unknown
        // tab or group.
        if (TabPointer tab = browser.tab(id)) add(*bandPin(tab, wall_, menus_, pinLinks_));
    }
    const auto& groups = browser.manualGroups.get();
    // The pointer leads into the browser's list and is used only within this pass; what outlives
    // the pass, such as the pigment and the group id, is copied.
    auto groupNamed = [&groups](const std::string& id) -> const ManualTabGroup* {
        for (const auto& group : groups) {
            if (group.id == id) return &group;
        }
        return nullptr;
    };
    for (const auto& item : wall_.items.get()) {
        switch (item.kind) {
            case WallItem::Kind::tab: {
                TabPointer tab = browser.tab(item.id);
                if (!tab) break;
                const ManualTabGroup* group = item.group ? groupNamed(*item.group) : nullptr;
                const std::optional<SealPigment> pigment = group ? std::optional<SealPigment>(group->color) : std::nullopt;
                // The kept view already shows this tab, so only its group can be out of date;
                // building a second view would lose the typed text.
                if (kept && kept->tab()->id() == tab->id()) {
                    kept->setGroup(item.group, pigment);
                    add(*kept);
                    break;
                }
                auto* view = Gtk::make_managed<BandTab>(tab, wall_, item.group, pigment, menus_, addressField);
                wall_.multiSelection.get().contains(tab->id()) ? view->add_css_class("picked") : view->remove_css_class("picked");
                add(*view);
                break;
            }
            case WallItem::Kind::groupHeader:
                if (const ManualTabGroup* group = groupNamed(item.id)) add(*groupChip(*group, wall_, menus_));
                break;
            case WallItem::Kind::sectionEnd:
                // Only a section end that carries an id gets a spacer. The row's own spacing of 4
                // lies on both sides of it, so the gap is 4 + 4 + 4 = 12 points instead of the
                // usual 4.
                if (!item.id.empty()) {
                    auto* spacer = Gtk::make_managed<Gtk::Box>();
                    spacer->set_size_request(4, -1);
                    add(*spacer);
                }
                break;
            // These kinds draw nothing here: the New tab button stands on the line outside the
            // scrolling row.
            case WallItem::Kind::gap:
            case WallItem::Kind::newTab: break;
        }
    }
    if (kept) {
        // The edited tab left the row (closed, or folded into a collapsed group): its field goes with it.
        if (!keptPlaced) kept->unparent();
        else wall_.multiSelection.get().contains(kept->tab()->id()) ? kept->add_css_class("picked") : kept->remove_css_class("picked");
    }
    // The selected start tab of a window whose Ctrl+L came before this band existed.
    if (active_ && browser.addressFocusPending && get_mapped()) {
        // The observer of focusAddress has nothing to act on when the tab's view does not exist
        // yet, so the pending request is taken up here, after the row is filled.
        if (auto* view = tabView(active_->id())) {
            view->setEditing(true, true);
            browser.addressFocusPending = false;
        }
    }
}

std::vector<Gtk::Widget*> BandView::rowItems() const {
    std::vector<Gtk::Widget*> out;
    for (auto* child = row_->get_first_child(); child; child = child->get_next_sibling()) out.push_back(child);
    return out;
}

BandTab* BandView::tabView(const std::string& tabID) const {
    for (auto* child = row_->get_first_child(); child; child = child->get_next_sibling()) {
        // Only band tabs match; pins, chips and spacers are passed over. Null means that the tab
        // has no such view in the row, and callers have to check for it.
        if (auto* view = dynamic_cast<BandTab*>(child); view && view->tab()->id() == tabID) return view;
    }
    return nullptr;
}

// Once the row has laid the tab out: scrolls by the least distance that shows it. On a frame, as
// idle work waits behind frames while anything animates.
void BandView::keepSelectionInView() {
    // The count restarts even when a tick is already running, so a later selection gets its full
    // number of frames. The running tick reads the active tab anew on each frame and so serves the
    // latest selection.
    scrollFrames_ = 0;
    if (scrollTick_.running() || !get_mapped()) return;  // a hidden band scrolls when it shows
    scrollTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // A waiting rebuild is done now, since the selected tab might otherwise have no view yet,
        // or one that is about to be replaced.
        if (rebuildIdle_.connected()) rebuild();
        auto* view = active_ ? tabView(active_->id()) : nullptr;
        // A new view has no width until it is laid out. The tick waits through three frames and
        // gives up on the fourth, so a tab that gets no room does not keep it running.
        if (view && view->get_width() <= 0 && ++scrollFrames_ < 4) return true;  // laid out by the next frame
        scrollTick_.stop();
        if (view && view->get_width() > 0) scrollToShow(*view);
        return false;
    });
}

void BandView::scrollToShow(Gtk::Widget& view) {
    double x = 0, y = 0;
    // The result is relative to the visible part, so the scrolled distance is added to get a place
    // in the whole row. With a value of 200 and a page of 600, a tab 220 wide at 700 ends at 920,
    // past 800, and the value becomes 920 - 600 = 320. A tab at 100 sets it to 100, and one fully
    // in view moves nothing.
    view.translate_coordinates(*scroller_, 0, 0, x, y);
    auto adjustment = scroller_->get_hadjustment();
    const double left = adjustment->get_value(), page = adjustment->get_page_size();
    x += left;  // in the row's scrolled content
    // A tab wider than the band (one with its address field) shows its start, where the host is.
    if (x < left || view.get_width() > page) {
        adjustment->set_value(x);
    } else if (x + view.get_width() > left + page) {
        adjustment->set_value(x + view.get_width() - page);
    }
}

// A band tab.

BandTab::BandTab(TabPointer tab, WallModel& wall, std::optional<std::string> groupID, std::optional<SealPigment> groupColor,
                 const TabMenus& menus, const std::function<Gtk::Widget*(const TabPointer&)>& addressField)
    : Glib::ObjectBase("VeskBandTab"),
      tab_(std::move(tab)),
      wall_(wall),
      groupID_(std::move(groupID)),
      groupColor_(groupColor),
      menus_(menus),
      addressField_(addressField) {
    add_css_class("vesk-band-tab");
    set_valign(Gtk::Align::CENTER);
    set_size_request(kMinimumWidth, 30);
    set_focusable(true);
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
    part_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    part_->set_hexpand(true);
    part_->set_margin_start(9);
    auto* icon = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::wall});
    icon->set_valign(Gtk::Align::CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->add_css_class("vesk-band-title");
    title->set_ellipsize(Pango::EllipsizeMode::END);
    title->set_xalign(0);
    title->set_hexpand(true);
    title->set_max_width_chars(22);  // with the favicon and close button, at most 220 points
    part_->append(*icon);
    part_->append(*title);
    append(*part_);
    buildClose();
    installPointerInputs();

    // Runs for changes of title, address or icon. The selection has its own handler below, which
    // also changes the surface the icon is drawn for; both end in refresh.
    auto update = [this, icon, title] {
        icon->setIcon(tab_->favicon.get());
        icon->setPageURL(pageURL(*tab_));
        title->set_text(tab_->isEmptyStartTab() ? "New tab" : tab_texts::title(*tab_));
        refresh();
    };
    links_ += observeAll(update, tab_->title, tab_->url, tab_->favicon);
    auto showSelection = [this, icon] {
        icon->setSurface(
            VeskColor{tab_->selection.isSelected.get() ? VeskColor::Token::label : VeskColor::Token::wall});
        refresh();
    };
    // A hidden band's tabs catch up when they show.
    links_ += tab_->selection.isSelected.observe([this, showSelection] {
        if (get_mapped()) return showSelection();
        // Only the fact is noted; the handler for mapping then does the work once, however often
        // the selection changed while the band was hidden.
        selectionStale_ = true;
    });
    // Only a shown band tab holds an address field.
    signal_map().connect([this, showSelection] {
        // The refresh is needed even when the selection is unchanged: setEditing refuses while
        // unmapped, so a selected empty start tab gets its address field only now.
        if (!selectionStale_) return refresh();
        selectionStale_ = false;
        showSelection();
    });
    signal_unmap().connect([this] { setEditing(false, false); });
    update();
}

void BandTab::buildClose() {
    auto* close = bandButton("vesk-band-close");
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name(symbols::iconName("xmark"));
    mark->set_pixel_size(9);
    close->set_child(*mark);
    close->set_margin_end(6);
    accessibility::label(*close, "Close tab");
    close->signal_clicked().connect([this] {
        // The local copy holds the tab for the length of the call, even if closing it takes away
        // this view and its member.
        TabPointer keep = tab_;
        wall_.browser().close(keep, false);
    });
    append(*close);
    close_ = close;
}

// A press selects or edits, a middle click closes, the pointer over the tab shows its close button.
void BandTab::installPointerInputs() {
    // A press selects an unselected tab once; a click on the selected one opens the address field.
    auto press = Gtk::GestureDrag::create();
    press->signal_drag_begin().connect([this, gesture = press.get()](double, double) {
        gesture->set_state(Gtk::EventSequenceState::CLAIMED);  // a press on a tab never moves the window
        if (pressing_) return;
        // The selection is recorded before pressRow can change it. Read at the release instead, it
        // would be true after the press that selected the tab, and that first click would open the
        // address field at once.
        pressing_ = true;
        moved_ = false;
        selectedAtPress_ = tab_->selection.isSelected.get();
        if (!selectedAtPress_) {
            TabPointer keep = tab_;
            wall_.pressRow(keep, tab_layout_parts::modifiers(gesture->get_current_event_state()));
        }
    });
    press->signal_drag_update().connect([this](double dx, double dy) {
        // Once past the threshold the press counts as moved, even if the pointer comes back to
        // where it started. The end repeats the test for a release that had no update before it.
        moved_ = moved_ || std::hypot(dx, dy) >= WallListLayout::dragThreshold;
    });
    press->signal_drag_end().connect([this](double dx, double dy) {
        pressing_ = false;
        moved_ = moved_ || std::hypot(dx, dy) >= WallListLayout::dragThreshold;
        // Both conditions are needed: the tab was selected before the press, and the pointer
        // stayed within the threshold.
        if (selectedAtPress_ && !moved_) setEditing(true, true);
    });
    // The gesture sits on the icon and title, not on the whole tab, so presses on the close button
    // or inside the address field do not reach it.
    part_->add_controller(press);
    vesk_controls::onMiddleClick(*this, [this] {
        TabPointer keep = tab_;
        wall_.browser().close(keep, false);
    });
    onHover(*this, [this](bool inside) {
        hovering_ = inside;
        refresh();
    });
    // The tab's group is read when the menu is asked for, so a later setGroup is taken into
    // account.
    if (menus_.tab) context_menu::attach(*this, [this] { return menus_.tab(tab_, groupID_); });
}

void BandTab::release() {
    // The observers and the waiting end of editing both capture this view, so neither may run
    // after it is gone.
    links_.cut();
    editIdle_.cut();
}

bool BandTab::showsClose() const { return hovering_ || tab_->selection.isSelected.get(); }

void BandTab::refresh() {
    const bool selected = tab_->selection.isSelected.get();
    tab_layout_parts::setTabSelected(*this, selected, wall_.browser());
    // The button gives way while the address field takes the tab's place, even on a selected or
    // hovered tab. The margin follows showsClose alone.
    close_->set_visible(showsClose() && !field_);
    part_->set_margin_end(showsClose() ? 8 : 6);
    set_tooltip_text(tab_->title.get());
    accessibility::label(*this, tab_texts::title(*tab_));
    // A selected empty start tab stands for the address field without taking the focus.
    if (selected && tab_->isEmptyStartTab() && !editing_ && get_mapped()) setEditing(true, false);
    // Ending waits while a press is held. This call and setEditing call each other, which stops
    // because setEditing stores the new state before it refreshes: the second pass finds neither
    // condition true.
    if (!selected && editing_ && !pressing_) setEditing(false, false);
}

void BandTab::setEditing(bool editing, bool focus) {
    // Opening needs a function that makes fields and a mapped tab. Closing is not held back here,
    // so it works during unmapping.
    if (editing && (!addressField_ || !get_mapped())) return;
    // Asking again for the present state does nothing, except when an open field is to take the
    // focus. That is how a click on a start tab, whose field was opened without focus, reaches the
    // field that is already there.
    if (editing == editing_ && (!editing || !focus)) return;
    editing_ = editing;
    if (editing) {
        if (!field_) {
            field_ = addressField_(tab_);
            // The function may decline to make a field. The state is put back before returning, so
            // the title stays visible and a later request can try again.
            if (!field_) {
                editing_ = false;
                return;
            }
            field_->set_size_request(static_cast<int>(BandView::kAddressWidth), -1);
            field_->set_hexpand(true);
            auto leaving = Gtk::EventControllerFocus::create();
            leaving->signal_leave().connect([this] {
                // Editing ended; a selected empty start tab keeps its field.
                editIdle_.cut();
                // Ending removes the field from the tab, so it waits until the focus change that
                // reported the leave has finished. The condition is read at that later moment,
                // when the tab may have lost its selection or begun to load a page.
                editIdle_ += main_loop::soon([this] {
                    if (!(tab_->selection.isSelected.get() && tab_->isEmptyStartTab())) setEditing(false, false);
                });
            });
            field_->add_controller(leaving);
            append(*field_);
        }
        part_->set_visible(false);
        close_->set_visible(false);
        if (focus) field_->grab_focus();
    } else {
        // The tab is the managed field's parent, so removing it also lets it go, and the pointer
        // is cleared at once. The next opening makes a new field.
        if (field_) remove(*field_);
        field_ = nullptr;
        part_->set_visible(true);
    }
    queue_resize();
    // Brings back the close button if the tab still qualifies, and settles the label and margin
    // for the new state.
    refresh();
}

void BandTab::setGroup(std::optional<std::string> groupID, std::optional<SealPigment> groupColor) {
    // Called when a rebuild keeps this view. The group shows only as a painted bar, so a change
    // needs a new drawing but no new layout.
    if (groupID == groupID_ && groupColor == groupColor_) return;
    groupID_ = std::move(groupID);
    groupColor_ = groupColor;
    queue_draw();
}

void BandTab::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::Box::snapshot_vfunc(snapshot);
    if (!groupColor_) return;
    // The group's pigment, a 2-point bar 3 to 5 points under the tab.
    const VeskRGBA c = seal_pigment::rgba(*groupColor_);
    GdkRGBA paint{float(c.red), float(c.green), float(c.blue), float(c.alpha)};
    // The bar is inset 8 points at each side and lies below the tab's own bounds. For a tab 120
    // wide and 30 high it runs from 8 to 112 across and from 33 to 35 down. A width under 16 would
    // come out negative and is held at zero.
    graphene_rect_t bar = GRAPHENE_RECT_INIT(8, float(get_height() + 3), float(std::max(get_width() - 16, 0)), 2);
    GskRoundedRect shape;
    // A radius of 1 is half the bar's height, which makes its ends round. The clip pushed next
    // must be matched by the pop, or the snapshot would be left unbalanced for what is drawn after
    // it.
    gsk_rounded_rect_init_from_rect(&shape, &bar, 1);
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &shape);
    gtk_snapshot_append_color(snapshot->gobj(), &paint, &bar);
    gtk_snapshot_pop(snapshot->gobj());
}

}  // namespace vesk

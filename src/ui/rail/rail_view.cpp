/*
 * Builds the narrow column of tiles and keeps it in step with the wall, browser and gallery
 * models. The constructor lays out the fixed tiles once, and rebuild() empties and refills the
 * scrolled column of tabs and groups whenever pins, items, tabs or groups change. Those changes
 * pass through rebuildSoon(), so a tile is not destroyed inside the handler of its own click.
 * Between rebuilds each tab tile watches its own tab and redraws itself. Presses go to the wall or
 * browser model, and the observers bring the result back to the tiles.
 */
#include "ui/rail/rail_view.h"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/commands/vesk_command.h"
#include "core/gallery/gallery_model.h"
#include "core/wallscreen/tab_texts.h"
#include "ui/brand/gallery_menu.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/plate/plate_art.h"
#include "ui/rail/tab_layout_parts.h"
#include "ui/rail/task_seals.h"

namespace vesk {
namespace {

// The shadows of selected tiles and of the painting frame are not in this text, because they
// depend on the current appearance; install() appends them.
constexpr const char* kStyles = R"css(
.vesk-rail { background-color: transparent; }
.vesk-rail-tile { min-width: 32px; min-height: 32px; padding: 0; border-radius: 9px; border: none; background-image: none;
  background-color: alpha(@vesk_wallHover, 0.6); color: @vesk_onWall2; box-shadow: none; }
.vesk-rail-tile:hover { background-color: @vesk_wallHover; }
.vesk-rail-tile.selected { background-color: @vesk_label; color: @vesk_labelInk; }
.vesk-rail-tile .vesk-rail-plus { color: @vesk_onWall3; }
.vesk-rail-tab { min-width: 32px; min-height: 32px; border-radius: 8px; }
.vesk-rail-tab:hover { background-color: @vesk_wallHover; }
.vesk-rail-tab.selected { background-color: @vesk_label; }
.vesk-rail-tab.vesk-selection-eases { transition: background-color 160ms ease-out, box-shadow 160ms ease-out; }
.vesk-rail-group { min-width: 32px; min-height: 24px; padding: 0; border: none; background: none; box-shadow: none;
  color: @vesk_onWall2; }
.vesk-rail-group .vesk-rail-group-count { font-weight: 500; font-feature-settings: "tnum"; }
.vesk-rail-divider { background-color: @vesk_wallLine; min-height: 1px; }
.vesk-rail-painting { border-radius: 7px; background-color: rgb(42, 58, 46); box-shadow: inset 0 0 0 1px rgba(255, 248, 230, 0.2); }
.vesk-rail-private { border-radius: 9px; border: 1px dashed @vesk_wallLine; color: @vesk_onWall2; }
)css";

void install() {
    DesignSystem::install(FeatureStyles::rail, [] {
        const std::string raised = vesk_elevation::css(VeskElevation::label, DesignSystem::shared().appearance());
        const std::string hung = vesk_elevation::css(VeskElevation::hung, DesignSystem::shared().appearance());
        std::string styles = kStyles;
        styles += ".vesk-rail-tile.selected, .vesk-rail-tab.selected { box-shadow: " + raised + "; }\n";
        styles += ".vesk-rail-painting-frame { border-radius: 7px; box-shadow: " + hung + "; }\n";
        return styles;
    });
}



// `label` becomes the accessible name and `help` the tooltip, so the shortcut text in the tooltip
// stays out of the name.
Gtk::Button* tile(const std::string& label, const std::string& help, Gtk::Widget& content) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-rail-tile");
    button->set_has_frame(false);
    // A mouse click leaves the keyboard focus where it was; the tile can still be reached with the
    // keyboard.
    button->set_focus_on_click(false);
    button->set_size_request(32, 32);
    button->set_halign(Gtk::Align::CENTER);
    button->set_child(content);
    button->set_tooltip_text(help);
    accessibility::label(*button, label);
    return button;
}

Gtk::Image* symbol(const std::string& name, double size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    // The cast drops the fraction, so a scaled size of 14.9 gives an icon of 14 pixels.
    image->set_pixel_size(static_cast<int>(vesk_text_scale::pt(size)));
    // The icon is decoration: the tile or label around it carries the accessible name, and a
    // second element would be read twice.
    accessibility::hide(*image);
    return image;
}


// One tab as its favicon on a 32-point tile. A press on an unselected tile selects it (or picks it
// with Ctrl or Shift), once per press however the pointer moves; button 2 closes the tab.
class RailTabTile : public Gtk::Box {
public:
    // `wall` and `menus` are kept as references, and `menus` is the rail's own member, so a tile
    // must not outlive its rail. The group is fixed at construction; a tab that moves to another
    // group gets a new tile through RailView::rebuild().
    RailTabTile(TabPointer tab, WallModel& wall, std::optional<std::string> groupID, const TabMenus& menus)
        : Glib::ObjectBase("VeskRailTabTile"), tab_(std::move(tab)), wall_(wall), groupID_(std::move(groupID)), menus_(menus) {
        add_css_class("vesk-rail-tab");
        set_size_request(32, 32);
        set_halign(Gtk::Align::CENTER);
        set_focusable(true);
        g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
        icon_ = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::wall});
        icon_->set_halign(Gtk::Align::CENTER);
        icon_->set_valign(Gtk::Align::CENTER);
        icon_->set_hexpand(true);
        append(*icon_);
        auto press = Gtk::GestureClick::create();
        // Button 0 makes the gesture report every mouse button; the handler then sorts them out.
        press->set_button(0);
        // The gesture is captured as a raw pointer. A counted reference held by its own signal
        // would form a cycle and keep it alive for good; the widget owns the controller instead.
        press->signal_pressed().connect([this, gesture = press.get()](int, double, double) {
            const guint button = gesture->get_current_button();
            if (button == GDK_BUTTON_MIDDLE) {
                // The call works on a local copy, so it does not depend on the tile's member while
                // the model reacts to the close.
                TabPointer keep = tab_;
                wall_.browser().close(keep, false);
                return;
            }
            // The context menu handles the secondary button. A tab that is already selected
            // returns here before the modifiers are read, so a Ctrl or Shift press on it changes
            // nothing.
            if (button != GDK_BUTTON_PRIMARY || tab_->selection.isSelected.get()) return;
            TabPointer keep = tab_;
            wall_.pressRow(keep, tab_layout_parts::modifiers(gesture->get_current_event_state()));
        });
        add_controller(press);
        // The function is tested first because calling an empty std::function throws. The menu is
        // asked for when it opens, with the tab and group of this tile.
        if (menus_.tab) context_menu::attach(*this, [this] { return menus_.tab(tab_, groupID_); });
        // A hidden rail's tiles catch up when they show.
        auto update = [this] { get_mapped() ? refresh() : void(stale_ = true); };
        links_ += tab_->title.observe(update);
        links_ += tab_->url.observe(update);
        links_ += tab_->favicon.observe(update);
        links_ += tab_->selection.isSelected.observe(update);
        // However many changes arrive while the tile is unmapped, they only set the flag, so three
        // title changes cost one refresh when it shows.
        signal_map().connect([this] {
            if (stale_) refresh();
        });
        // Fills the tile before it is first shown. It is not mapped yet, so setTabSelected() gives
        // a selected tab its look without easing.
        refresh();
    }
    const TabPointer& tab() const { return tab_; }

private:
    void release() {
        links_.cut();
    }
    void refresh() {
        stale_ = false;
        const bool selected = tab_->selection.isSelected.get();
        tab_layout_parts::setTabSelected(*this, selected, wall_.browser());
        // The icon is told which colour lies behind it, and that changes together with the tile's
        // selected background.
        icon_->setSurface(VeskColor{selected ? VeskColor::Token::label : VeskColor::Token::wall});
        icon_->setIcon(tab_->favicon.get());
        // A tab without an address passes no page URL rather than an empty string.
        icon_->setPageURL(tab_->url.get().empty() ? std::nullopt : std::optional<std::string>(tab_->url.get()));
        set_tooltip_text(tab_->title.get());
        accessibility::label(*this, tab_texts::title(*tab_));
    }

    TabPointer tab_;
    WallModel& wall_;
    std::optional<std::string> groupID_;
    const TabMenus& menus_;
    FaviconView* icon_ = nullptr;
    bool stale_ = false;
    Subscriptions links_;
    // As the last member it is destroyed first, while links_ still exists for release() to cut.
    children::Teardown teardown_{*this, [this] { release(); }};
};

// A manual group: its pigment bar and tab count; a click collapses or expands it.
Gtk::Button* groupTile(const ManualTabGroup& group, WallModel& wall, const TabMenus& menus) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-rail-group");
    button->set_has_frame(false);
    button->set_focus_on_click(false);
    button->set_size_request(32, 24);
    button->set_halign(Gtk::Align::CENTER);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    row->set_halign(Gtk::Align::CENTER);
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_size_request(3, 14);
    bar->set_valign(Gtk::Align::CENTER);
    const VeskRGBA pigment = seal_pigment::rgba(group.color);
    bar->add_css_class("vesk-rail-group-bar");
    // Each bar has its own provider because the colour differs per group. It is added to the bar's
    // own style context, so the broad `box` selector reaches no other box.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("box { border-radius: 1.5px; background-color: " + css::colour(pigment) + "; }");
    bar->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    const std::string count = std::to_string(group.tabIDs.size());
    auto* text = Gtk::make_managed<Gtk::Label>(count);
    text->add_css_class("vesk-rail-group-count");
    const double size = vesk_text_scale::pt(11, count, 22, Pango::Weight::MEDIUM);
    PangoAttrList* attributes = pango_attr_list_new();
    // An absolute size is given in Pango units, 1024 to one: a size of 11 becomes 11264. The list
    // takes over the attribute, and the label keeps its own reference to the list, so only the
    // local reference is dropped below.
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
    gtk_label_set_attributes(text->gobj(), attributes);
    pango_attr_list_unref(attributes);
    row->append(*bar);
    row->append(*text);
    button->set_child(*row);
    button->set_tooltip_text(group.name + " · " + count + " tabs");
    accessibility::label(*button, group.name + ", tab group");
    // The click handler keeps a copy of the id, because `group` refers to an element of the
    // model's list, which may be replaced while the tile lives.
    const std::string id = group.id;
    BrowserModel* browser = &wall.browser();
    button->signal_clicked().connect([browser, id] { browser->toggleGroupCollapsed(id); });
    // The group is captured by value, so the menu describes it as it was at the last rebuild; a
    // change to the groups brings a new tile. `menus` is a reference to the rail's member.
    if (menus.group) context_menu::attach(*button, [group, &menus] { return menus.group(group); });
    return button;
}

}  // namespace

// The order of the append calls is the order on screen. `gallery` may be null, which leaves the
// painting without content or menu. The menus are moved into a member because the tiles keep
// references to it.
RailView::RailView(WallModel& wall, GalleryModel* gallery, TabMenus menus)
    : Glib::ObjectBase("VeskRail"), wall_(wall), gallery_(gallery), menus_(std::move(menus)) {
    install();
    add_css_class("vesk-rail");
    tab_layout_parts::readAsTabs(*this);
    stack_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    // The stack and the peek strip are parented by hand, so size_allocate_vfunc() must place them
    // and release() must unparent them.
    stack_->set_parent(*this);
    BrowserModel* browser = &wall.browser();
    const bool isPrivate = browser->mode() == BrowsingMode::private_;

    makePainting();
    // A private window leaves composer_, projects_ and history_ null, and a normal one leaves
    // privateLabel_ null. setSurface() and setTray() rely on testing these pointers.
    if (isPrivate) {
        auto* label = Gtk::make_managed<Gtk::Box>();
        label->add_css_class("vesk-rail-private");
        label->set_size_request(32, 32);
        label->set_halign(Gtk::Align::CENTER);
        auto* eye = symbol("eye.slash", 13);
        eye->set_hexpand(true);
        label->append(*eye);
        tab_layout_parts::explainPrivateWindow(*label);
        stack_->append(*label);
        privateLabel_ = label;
    } else {
        auto* glyph = Gtk::make_managed<ActivityGlyph>(15, true);
        composer_ = tile("Send a task or ask", "Send a task or ask  " + tab_layout_parts::shortcut(VeskCommand::sendTask), *glyph);
        // The callback is looked up at the click, so it can be assigned after construction; while
        // it is empty the click does nothing.
        composer_->signal_clicked().connect([this] {
            if (summonComposer) summonComposer();
        });
        stack_->append(*composer_);
    }
    auto* plus = symbol("plus", 13);
    plus->add_css_class("vesk-rail-plus");
    auto* newTab = tile("New tab", "New tab  " + tab_layout_parts::shortcut(VeskCommand::newTab), *plus);
    newTab->signal_clicked().connect([browser] { browser->newTab(); });
    stack_->append(*newTab);

    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_->set_overlay_scrolling(true);
    // The scroller takes the height left over, which pushes the tiles after it to the bottom. A
    // long list of tabs scrolls instead of raising the rail's natural height.
    scroller_->set_vexpand(true);
    scroller_->set_propagate_natural_height(false);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    column_->set_size_request(72, -1);
    scroller_->set_child(*column_);
    stack_->append(*scroller_);

    if (isPrivate) {
        // Gives the private window the same 12 units below the tabs that the History tile's bottom
        // margin gives a normal one.
        auto* spacer = Gtk::make_managed<Gtk::Box>();
        spacer->set_size_request(-1, 12);
        stack_->append(*spacer);
    } else {
        projects_ = tile("Projects", "Projects  " + tab_layout_parts::shortcut(VeskCommand::projects), *symbol("square.stack", 14));
        projects_->signal_clicked().connect([browser] { browser->toggleSurface(BrowserSurface::projects); });
        history_ = tile("History", "History  " + tab_layout_parts::shortcut(VeskCommand::history), *symbol("clock.arrow.circlepath", 14));
        history_->signal_clicked().connect([browser] { browser->toggleSurface(BrowserSurface::history); });
        history_->set_margin_bottom(12);
        stack_->append(*projects_);
        stack_->append(*history_);
    }

    // Parented after the stack, the strip lies above it and receives the pointer along the right
    // edge.
    auto* strip = Gtk::make_managed<Gtk::Box>();
    strip->add_css_class("vesk-rail-peek");
    accessibility::hide(*strip);
    onHover(*strip, [this](bool inside) { restOnEdge(inside); });
    strip->set_parent(*this);
    peekStrip_ = strip;

    // The four lists share one deferred rebuild, so an action that changes tabs, items and groups
    // together refills the column once.
    auto soon = [this] { rebuildSoon(); };
    links_ += wall.items.observe(soon);
    links_ += wall.pins.observe(soon);
    links_ += browser->tabs.observe(soon);
    links_ += browser->manualGroups.observe(soon);
    // A change of surface only moves the selected look between two fixed tiles, so it needs no
    // rebuild.
    links_ += browser->surface.observe([this, browser] { setSurface(browser->surface.get()); });
    if (gallery_) {
        for (auto& link : gallery_->observe([this] { showPainting(); })) links_ += link;
    }
    // The first fill runs at once, so the column is complete when the constructor returns.
    rebuild();
    setSurface(browser->surface.get());
}

// Everything that could call back is stopped before the children go: the lifetime guarding the
// edge timer, the waiting rebuild, then the model links. A rebuild after the unparenting would use
// a column_ that no longer exists.
void RailView::release() {
    life_.end();
    rebuildIdle_.disconnect();
    links_.cut();
    children::unparentAll(*this);
}

// The shadow sits on the outer frame because the overlay clips its contents to the rounded
// corners. Must run after stack_ is made, and sets crop_ and painting_ before showPainting() uses
// them.
void RailView::makePainting() {
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->add_css_class("vesk-rail-painting-frame");
    frame->set_halign(Gtk::Align::CENTER);
    frame->set_margin_top(36);
    frame->set_margin_bottom(4);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add_css_class("vesk-rail-painting");
    overlay->set_overflow(Gtk::Overflow::HIDDEN);
    crop_ = Gtk::make_managed<PaintingCrop>();
    crop_->set_size_request(56, 40);
    overlay->set_child(*crop_);
    auto* edge = Gtk::make_managed<Gtk::Box>();
    edge->add_css_class("vesk-rail-painting");
    edge->set_can_target(false);
    edge->set_opacity(1);
    overlay->add_overlay(*edge);
    frame->append(*overlay);
    g_object_set(frame->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
    stack_->append(*frame);
    painting_ = frame;
    if (gallery_) {
        auto actions = Gio::SimpleActionGroup::create();
        BrowserModel* browser = &wall_.browser();
        // The prefix given here must equal the name the group is inserted under, or the menu's
        // items find no action. The group sits on the rail, an ancestor of the frame, where GTK's
        // action lookup finds it.
        galleryMenu_ = std::make_unique<GalleryMenuItems>(
            *gallery_, *actions, [browser](const std::string& url) { browser->newTab(url); }, "railgallery");
        insert_action_group("railgallery", actions);
        context_menu::attach(*frame, [this] { return galleryMenu_->menu(); });
    }
    showPainting();
}

void RailView::showPainting() {
    if (!gallery_) return;
    const GalleryPainting& painting = gallery_->painting();
    crop_->setPainting(painting);
    accessibility::label(*painting_, "Painting: " + painting.title + " by " + painting.artist);
}

// Only the first call in a normal window has an effect: later ones find seals_ set, and a private
// window has no projects_. The seals go in right after the scroller, above Projects, with at most
// three shown.
void RailView::setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive) {
    if (seals_ || !projects_) return;
    seals_ = Gtk::make_managed<TaskSeals>(tray, hub, std::move(alive), wall_.browser(),
                                          TaskSeals::Look{Gtk::Orientation::VERTICAL, 3, 22, 8});
    stack_->insert_child_after(*seals_, *scroller_);
}

// At most one of the two tiles is selected; any other surface clears both.
void RailView::setSurface(BrowserSurface surface) {
    if (projects_) tab_layout_parts::setSelected(*projects_, surface == BrowserSurface::projects);
    if (history_) tab_layout_parts::setSelected(*history_, surface == BrowserSurface::history);
}

// Every entry starts the full rest again. Entering at 0 ms, leaving at 200 and returning at 220
// calls peek at about 470 ms, not at 250.
void RailView::restOnEdge(bool entered) {
    restTimer_.cancel();
    if (!entered) return;
    // The callback is bound to the view's lifetime, which release() ends, and `peek` is tested
    // when the timer fires, not when it starts.
    restTimer_.once(std::chrono::milliseconds(kPeekRestMs), life_.guard([this] {
        if (peek) peek(true);
    }));
}

// After the click or menu that changed the tabs has returned.
void RailView::rebuildSoon() {
    // rebuildIdle_ is the guard: while it is connected, further requests are dropped, since the
    // waiting rebuild reads the models' latest state anyway.
    tab_layout_parts::soon(*this, rebuildIdle_, [this] { rebuild(); });
}

// With pins a and b, then a header for group g and tab c as items, the column becomes a, b, the
// divider, g, c.
void RailView::rebuild() {
    // A direct call makes a waiting rebuild needless, so that one is dropped.
    rebuildIdle_.disconnect();
    children::unparentAll(*column_);
    // The old divider was a child of the column just emptied, so the pointer must not survive it.
    divider_ = nullptr;
    BrowserModel& browser = wall_.browser();
    // Returns the first group that lists the tab, or nothing for a tab outside every group.
    const auto groupOf = [&browser](const std::string& tabID) -> std::optional<std::string> {
        for (const auto& group : browser.manualGroups.get()) {
            if (std::find(group.tabIDs.begin(), group.tabIDs.end(), tabID) != group.tabIDs.end()) return group.id;
        }
        return std::nullopt;
    };
    for (const auto& id : wall_.pins.get()) {
        // An id the browser no longer knows gets no tile. Pinned tiles carry no group.
        if (TabPointer tab = browser.tab(id)) column_->append(*Gtk::make_managed<RailTabTile>(tab, wall_, std::nullopt, menus_));
    }
    if (!wall_.pins.get().empty()) {
        auto* line = Gtk::make_managed<Gtk::Box>();
        line->add_css_class("vesk-rail-divider");
        line->set_size_request(24, 1);
        line->set_halign(Gtk::Align::CENTER);
        line->set_margin_top(2);
        line->set_margin_bottom(2);
        accessibility::hide(*line);
        column_->append(*line);
        divider_ = line;
    }
    // Items of any other kind get no tile, nor does a header whose group is not in the browser's
    // list.
    for (const auto& item : wall_.items.get()) {
        if (item.kind == WallItem::Kind::tab) {
            if (TabPointer tab = browser.tab(item.id)) column_->append(*Gtk::make_managed<RailTabTile>(tab, wall_, groupOf(item.id), menus_));
        } else if (item.kind == WallItem::Kind::groupHeader) {
            for (const auto& group : browser.manualGroups.get()) {
                if (group.id != item.id) continue;
                column_->append(*groupTile(group, wall_, menus_));
                break;
            }
        }
    }
}

std::vector<Gtk::Widget*> RailView::columnTiles() const {
    std::vector<Gtk::Widget*> out;
    for (auto* child = column_->get_first_child(); child; child = child->get_next_sibling()) {
        // The divider is told apart by its pointer, so the result holds tab and group tiles only.
        if (child != divider_) out.push_back(child);
    }
    return out;
}

// The width is fixed at 72; the 0 for the other direction sets no height of its own.
int RailView::length(Gtk::Orientation orientation) const {
    return orientation == Gtk::Orientation::HORIZONTAL ? 72 : 0;
}

void RailView::size_allocate_vfunc(int width, int height, int) {
    stack_->size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    // The strip overlaps the stack instead of narrowing it: at a width of 72 it covers x from 62
    // to 72 over the full height.
    peekStrip_->size_allocate(
        Gtk::Allocation(width - static_cast<int>(kPeekStripWidth), 0, static_cast<int>(kPeekStripWidth), height), -1);
}

}  // namespace vesk

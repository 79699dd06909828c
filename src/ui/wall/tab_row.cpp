/*
 * Draws one tab as a row and turns presses on it into selecting, muting, closing or dragging. The
 * tab's signals lead to one refresh, which rereads the tab, updates the child widgets and queues
 * allocation and drawing. Icons, badges and glyphs exist in a wall look and a label look at the
 * same place, and a selection level between 0 and 1 crossfades them when the row is drawn.
 * Children take no pointer input, so the row works out from the x position which slot was hit. A
 * press is sorted once when it begins, and that stored state steers the drag updates and the
 * release.
 */
#include "ui/wall/tab_row.h"

#include <any>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/popover.h>
#include <gtkmm/tooltip.h>

#include "core/seals/seal_assignment.h"
#include "core/seals/seal_pigment.h"
#include "core/wallscreen/tab_texts.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/live_view.h"
#include "ui/design/symbols.h"
#include "ui/design/wall_drawing.h"
#include "ui/wall/wall_menus.h"

namespace vesk {

namespace {

constexpr double kGlyph = 18;
// The title starts at 9 + 16 + 9 = 34 from the left edge, whatever the icon slot shows.
constexpr double kLeading = 9, kTrailing = 6, kSpacing = 9, kFavicon = 16;

RowModifiers modifiersOf(Gdk::ModifierType state) {
    auto has = [state](Gdk::ModifierType bit) { return (state & bit) == bit; };
    return {has(Gdk::ModifierType::CONTROL_MASK), has(Gdk::ModifierType::SHIFT_MASK)};
}

// Measures the child's height for the given width, caps it at the row's height and centres it. A
// child 14 high in a row of 36 lands at y = (36 - 14) / 2 = 11. Fractions are cut off, as
// allocations are whole numbers.
void place(Gtk::Widget& child, double x, double rowHeight, double width) {
    int w = static_cast<int>(width);
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    child.measure(Gtk::Orientation::VERTICAL, w, minimum, natural, b1, b2);
    int h = std::min(static_cast<int>(rowHeight), std::max(minimum, natural));
    child.size_allocate(Gtk::Allocation(static_cast<int>(x), static_cast<int>((rowHeight - h) / 2), w, h), -1);
}

}  // namespace

// The selection level starts at the tab's present state, so a row built for a tab that is already
// selected shows its label look at once instead of fading in.
TabRowView::TabRowView(TabPointer tab, WallModel& wall, std::optional<std::string> groupID, Gtk::Widget& wallSpace)
    : Glib::ObjectBase("VeskTabRow"),
      tab_(std::move(tab)),
      wall_(wall),
      groupID_(std::move(groupID)),
      wallSpace_(wallSpace),
      favicon_(kFavicon, VeskColor{VeskColor::Token::wall}),
      loading_(favicon_, 14, true),
      faviconOnLabel_(kFavicon, VeskColor{VeskColor::Token::label}),
      loadingOnLabel_(faviconOnLabel_, 14, false),
      selected_(tab_->selection.isSelected.get() ? 1 : 0) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
    add_css_class("vesk-tab-row");
    add_css_class("vesk-focusable");  // the wall's focus ring, inside the row's corners
    set_focusable(true);
    set_overflow(Gtk::Overflow::HIDDEN);

    loading_.add_css_class("vesk-row-favicon");
    loadingOnLabel_.add_css_class("on-label");
    glyph_.add_css_class("vesk-row-glyph");
    glyphOnLabel_.add_css_class("on-label");
    audio_.add_css_class("vesk-row-audio");
    audioOnLabel_.add_css_class("on-label");
    close_.add_css_class("vesk-row-glyph");
    closeOnLabel_.add_css_class("on-label");
    for (auto* close : {&close_, &closeOnLabel_}) {
        close->set_from_icon_name(symbols::iconName("xmark"));
        close->set_pixel_size(10);
    }
    for (Gtk::Widget* child : std::initializer_list<Gtk::Widget*>{&loading_, &loadingOnLabel_, &glyph_, &glyphOnLabel_, &title_,
                                                                   &audio_, &audioOnLabel_, &close_, &closeOnLabel_}) {
        child->set_parent(*this);
        // Presses pass through the pieces to the row's own gesture, where slotAt sorts them.
        // Assistive tools likewise see one tab, with its title and state set in refresh, instead
        // of a set of loose icons.
        child->set_can_target(false);
        accessibility::hide(*child);
    }

    auto press = Gtk::GestureDrag::create();
    press->set_button(GDK_BUTTON_PRIMARY);
    // The lambda holds a plain pointer: a counted reference kept in the gesture's own signal would
    // make the gesture keep itself alive. The row owns the controller, so the pointer is valid
    // whenever the signal fires.
    press->signal_drag_begin().connect([this, gesture = press.get()](double x, double y) {
        startX_ = x;
        startY_ = y;
        onDragBegin(x, modifiersOf(gesture->get_current_event_state()));
    });
    press->signal_drag_update().connect([this](double dx, double dy) { onDragUpdate(dx, dy); });
    press->signal_drag_end().connect([this](double dx, double dy) { onDragEnd(dx, dy); });
    add_controller(press);

    vesk_controls::onMiddleClick(*this, [this] { wall_.closeInPlace(tab_); });

    context_menu::attach(*this, [this] { return wall_menus::tabRowMenu(tab_, wall_, groupID_); });

    // The help tag is made when it is about to show: setting it at every change of the tab would
    // ask the display where the pointer is each time.
    set_has_tooltip(true);
    signal_query_tooltip().connect(
        [this](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // Returning false shows no help tag. This covers a row being dragged and a row whose
            // context menu is open.
            if (press_ == Press::dragging || menuShows()) return false;
            tooltip->set_text(tab_texts::tooltip(*tab_));
            return true;
        },
        false);

    vesk_controls::activateOnKeys(*this, [this] { wall_.pressRow(tab_, {}); });

    onHover(*this, [this](bool inside) {
        // Entering is ignored while the wall suppresses hover, but leaving is always passed on, so
        // a row can't keep its hover look after the pointer has gone.
        if (!inside || !wall_.hoverSuppressed()) setHovering(inside);
    });

    auto update = [this] { refresh(); };
    BrowserTab& t = *tab_;
    // Every change runs the same full refresh, so refresh must stay cheap to repeat and must not
    // depend on which property changed.
    for (auto* signal : {&t.title.changed(), &t.url.changed(), &t.loading.changed(), &t.isDiscarded.changed(),
                         &t.isPlayingAudio.changed(), &t.audioMuted.changed(), &t.pinned.changed(),
                         &t.selection.isSelected.changed(), &t.selection.hasUnread.changed()}) {
        observations_ += signal->connect(update);
    }
    observations_ += t.pageFailure.observe(update);
    observations_ += t.favicon.observe(update);
    observations_ += t.agentTab.observe(update);
    observations_ += t.requestedURL.observe(update);
    refresh();
}

// Does nothing for a tab without an agent owner or once the badges exist, so refresh can call it
// each time. The pigment comes from the project path when there is one, otherwise from the owner;
// the monogram comes from the owner in both cases.
void TabRowView::makeAgentBadges() {
    if (!tab_->agentOwner || badge_) return;
    const std::string& owner = *tab_->agentOwner;
    const auto& agentTab = tab_->agentTab.get();
    std::string key = agentTab && agentTab->projectPath ? *agentTab->projectPath : owner;
    for (bool onLabel : {false, true}) {
        seal_view::Options options;
        options.monogram = seal_assignment::monogram(owner, {});
        options.size = 14;
        options.onWall = !onLabel;
        options.surface = VeskColor{onLabel ? VeskColor::Token::label : VeskColor::Token::wall};
        auto seal = std::make_unique<Seal>(seal_pigment::hashed(key), options);
        // Parented after the constructor's children, the badge comes later in the child order and
        // is therefore painted over the favicon.
        seal->set_parent(*this);
        seal->set_can_target(false);
        accessibility::hide(*seal);
        (onLabel ? badgeOnLabel_ : badge_) = std::move(seal);
    }
}

// Stops the tick and the observations first, so neither can reach the pieces afterwards. The
// children were attached with set_parent, and GTK needs them unparented before their parent is
// finalized.
void TabRowView::release() {
    life_.end();
    tick_.stop();
    observations_.cut();
    children::unparentAll(*this);
}

void TabRowView::setPicked(bool picked) {
    if (std::exchange(picked_, picked) == picked) return;
    refresh();
}

void TabRowView::setDropHighlight(bool highlight) {
    // Only drawing reads this flag, so a redraw is enough; the picked state also changes a style
    // class and the accessible description and needs a refresh.
    if (std::exchange(dropHighlight_, highlight) == highlight) return;
    queue_draw();
}

void TabRowView::setLifted(bool lifted) {
    lifted_ = lifted;
    set_overflow(lifted ? Gtk::Overflow::VISIBLE : Gtk::Overflow::HIDDEN);  // its shadow falls outside it
    queue_draw();
}

bool TabRowView::menuShows() {
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (dynamic_cast<Gtk::Popover*>(child) && child->get_visible()) return true;
    }
    return false;
}

// Layout, hit testing and visibility all ask this, which keeps the close slot's place and its
// response to presses in step.
bool TabRowView::showsClose() const { return hovering_ || tab_->selection.isSelected.get(); }

bool TabRowView::hasAudio() const { return tab_->isPlayingAudio.get() || tab_->audioMuted.get(); }

// The zones reach a little past the glyphs. In a row 240 wide the edge is 234: close takes 212 to
// 238, and audio beside it takes 196 to 218. They overlap from 212 to 218, where close wins
// because it is tested first. Without close, audio moves out to 214 to 236.
TabRowView::Press TabRowView::slotAt(double x) const {
    double edge = get_width() - kTrailing;
    if (showsClose() && x >= edge - 22 && x <= edge + 4) return Press::closing;
    if (hasAudio()) {
        double a = showsClose() ? edge - kGlyph : edge;
        if (x >= a - 20 && x <= a + 2) return Press::muting;
    }
    return Press::selecting;
}

void TabRowView::refresh() {
    const BrowserTab& t = *tab_;
    bool selected = t.selection.isSelected.get();
    bool blank = t.isEmptyStartTab();
    auto mark = [this](const char* name, bool on) { on ? add_css_class(name) : remove_css_class(name); };
    mark("selected", selected);
    mark("blank", blank);
    mark("discarded", t.isDiscarded.get());
    mark("picked", picked_);
    // The pieces turn to the new look with the selection mark's animation (none: at once).
    double now = VeskFade::now();
    // Compares with the fade's target, not its current level, so a refresh in the middle of a fade
    // doesn't start it again.
    if (selected != (selected_.target() == 1)) {
        // The pointer form of any_cast gives null when the mark holds no VeskAnimation, and the
        // level then changes without a fade.
        const auto* animation = std::any_cast<VeskAnimation>(&wall_.browser().selectionMark.animation);
        selected_.set(selected ? 1 : 0, animation ? std::optional<VeskAnimation>(*animation) : std::nullopt, now);
        follow();
    }
    title_.setText(tab_texts::title(t));
    using Token = VeskColor::Token;
    title_.setLooks({blank ? VeskColor{Token::onWall3} : VeskColor{Token::onWall, 0.92}, Pango::Weight::NORMAL,
                     t.isDiscarded.get() ? 0.6 : 1},
                    {VeskColor{blank ? Token::labelInk3 : Token::labelInk}, Pango::Weight::MEDIUM, 1});
    title_.setLevel(selected_.level(now));

    const auto& failure = t.pageFailure.get();
    bool crashed = failure && failure->crashed;
    for (auto* glyph : {&glyph_, &glyphOnLabel_}) {
        // The icon slot shows either the glyph or the favicon. A blank tab takes the plus even if
        // it also has a crash recorded.
        glyph->set_visible(blank || crashed);
        if (!blank && !crashed) continue;
        vesk_controls::showSymbol(*glyph, blank ? "plus" : "exclamationmark.circle");
        glyph->set_pixel_size(blank ? 12 : 14);
        blank ? glyph->remove_css_class("vesk-row-crashed") : glyph->add_css_class("vesk-row-crashed");
    }
    makeAgentBadges();
    loading_.set_visible(!blank && !crashed);
    loadingOnLabel_.set_visible(!blank && !crashed);
    std::optional<std::string> pageURL = t.url.get().empty() ? std::nullopt : std::optional<std::string>(t.url.get());
    for (auto* favicon : {&favicon_, &faviconOnLabel_}) {
        favicon->setIcon(t.favicon.get());
        favicon->setPageURL(pageURL);
    }
    // A loading tab that already has a favicon and no requested URL keeps its icon still; a
    // missing icon or a requested URL brings the spinner.
    bool spins = t.loading.get() && (!t.favicon.get() || t.requestedURL.get().has_value());
    loading_.setLoading(spins);
    loadingOnLabel_.setLoading(spins);

    for (auto* audio : {&audio_, &audioOnLabel_}) {
        audio->set_visible(hasAudio());
        vesk_controls::showSymbol(*audio, t.audioMuted.get() ? "speaker.slash" : "speaker.wave.2");
        audio->set_pixel_size(12);
    }
    // With audio and no close, the audio glyph moves into the close slot, so close must be hidden
    // there. Without audio it stays visible even when not offered, and shareOf decides how much is
    // drawn; this lets the label look fade out after the tab is deselected.
    for (auto* close : {&close_, &closeOnLabel_}) close->set_visible(!hasAudio() || showsClose());

    accessibility::label(*this, tab_texts::title(t));
    std::string value = tab_texts::accessibilityValue(t, picked_ ? std::optional<std::string>("Picked for a new group") : std::nullopt);
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, value.c_str(), -1);
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected, -1);
    // The row's measured size is constant, but hover, selection and audio move the pieces inside
    // it, so a new allocation is needed without a new measurement.
    queue_allocate();
    queue_draw();
}

int TabRowView::length(Gtk::Orientation orientation) const {
    return orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(WallListLayout::rowHeight) : 60;
}

void TabRowView::size_allocate_vfunc(int width, int height, int) {
    double h = height;
    double x = kLeading;
    for (Gtk::Widget* icon : {static_cast<Gtk::Widget*>(&loading_), static_cast<Gtk::Widget*>(&loadingOnLabel_),
                              static_cast<Gtk::Widget*>(&glyph_), static_cast<Gtk::Widget*>(&glyphOnLabel_)}) {
        place(*icon, x, h, kFavicon);
    }
    // The badge's bottom-trailing corner sits 5 points right of and 4 below the favicon's.
    double badgeY = (h - kFavicon) / 2 + kFavicon - 14 + 4;
    for (auto* badge : {badge_.get(), badgeOnLabel_.get()}) {
        if (badge) badge->size_allocate(Gtk::Allocation(static_cast<int>(x + kFavicon - 14 + 5), static_cast<int>(badgeY), 14, 14), -1);
    }
    x += kFavicon + kSpacing;
    double edge = width - kTrailing;
    double trailingStart = edge - kGlyph;
    if (hasAudio()) {
        double audioX = showsClose() ? edge - 2 * kGlyph : edge - kGlyph;
        place(audio_, audioX, h, kGlyph);
        place(audioOnLabel_, audioX, h, kGlyph);
        trailingStart = audioX;
    }
    place(close_, edge - kGlyph, h, kGlyph);
    place(closeOnLabel_, edge - kGlyph, h, kGlyph);
    // Room for the close glyph is kept even when it isn't drawn, so hovering a silent row doesn't
    // reflow the title. At width 240 the title gets 216 - 9 - 34 = 173; at width 60 the sum is -7
    // and is held at 0.
    place(title_, x, h, std::max(0.0, trailingStart - kSpacing - x));
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        // GTK leaves it to the parent's allocation to present popover children again, so that an
        // open menu follows the row.
        if (auto* popover = dynamic_cast<Gtk::Popover*>(child); popover && popover->get_visible()) popover->present();
    }
}

// The hover wash fades in and out (at once with animations off).
void TabRowView::setHovering(bool hovering) {
    hovering_ = hovering;
    setHover(hover_, hovering);
    follow();
    // Hovering changes showsClose, and with it the trailing pieces and the title's width.
    refresh();
}

void TabRowView::follow() {
    auto moving = [this] {
        double now = VeskFade::now();
        return hover_.moving(now) || selected_.moving(now);
    };
    // One tick serves both fades: a fade that starts while it runs is picked up by the moving
    // check.
    if (tick_.running() || !moving()) return;
    tick_.start(*this, [this, moving](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Read before drawing, so the frame that finds both fades over still draws once at their
        // final levels.
        bool more = moving();
        title_.setLevel(selected_.level(VeskFade::now()));  // its target once the fade is over
        queue_draw();
        if (more) return true;
        tick_.stop();
        return false;
    });
}

// How much of a piece shows at a selection level: wall looks fade out as label looks fade in.
double TabRowView::shareOf(const Gtk::Widget& child, double selected) const {
    if (&child == &loading_ || &child == &glyph_ || &child == &audio_ || &child == badge_.get()) return 1 - selected;
    if (&child == &loadingOnLabel_ || &child == badgeOnLabel_.get()) return selected;
    if (&child == &close_) return hovering_ || hasAudio() ? 1 - selected : 0;
    if (&child == &glyphOnLabel_ || &child == &audioOnLabel_ || &child == &closeOnLabel_) return selected;
    // The title is always drawn in full, as it blends its two looks itself from setLevel.
    return 1;
}

void TabRowView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double w = get_width(), h = get_height();
    double now = VeskFade::now();
    double selected = selected_.level(now);
    bool pressed = dropHighlight_ || press_ == Press::selecting;
    if (lifted_) {
        wall_drawing::elevation(snapshot, *this, 0, 0, w, h, 8, VeskElevation::e3);
        auto token = tab_->selection.isSelected.get() ? VeskColor::Token::label : VeskColor::Token::wallPress;
        wall_drawing::fill(snapshot, 0, 0, w, h, 8, wall_drawing::colour(*this, {token}));
    } else if (selected < 1) {
        // The selected row's fill is the list's label: the row's own fills fade out under it.
        auto paint = [&](VeskColor::Token token, double alpha) {
            VeskRGBA c = wall_drawing::colour(*this, {token, alpha});
            // At a selection level of 0.25 the row's own fills keep 0.75 of their alpha.
            c.alpha *= 1 - selected;
            return c;
        };
        if (picked_ || pressed) {
            wall_drawing::fill(snapshot, 0, 0, w, h, 8, paint(VeskColor::Token::wallPress, 1));
        } else if (double level = hover_.level(now); level > 0) {
            wall_drawing::fill(snapshot, 0, 0, w, h, 8, paint(VeskColor::Token::wallHover, level));
        }
        if (picked_) wall_drawing::innerLine(snapshot, 0, 0, w, h, 8, 1, paint(VeskColor::Token::onWall, 0.55));
    }
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        double share = shareOf(*child, selected);
        if (share <= 0.001) continue;
        // Opacity is pushed only for a partial share, and the pop below must keep the same
        // condition so that the snapshot's stack stays balanced.
        if (share < 1) gtk_snapshot_push_opacity(snapshot->gobj(), share);
        snapshot_child(*child, snapshot);
        if (share < 1) gtk_snapshot_pop(snapshot->gobj());
    }
}

Point TabRowView::inWall(double x, double y) {
    double wx = x, wy = y;
    // Without a common ancestor the translation fails and the row's own coordinates are returned.
    if (!translate_coordinates(wallSpace_, x, y, wx, wy)) return {x, y};
    return {wx, wy};
}

void TabRowView::onDragBegin(double x, RowModifiers modifiers) {
    press_ = slotAt(x);
    if (press_ == Press::selecting) {
        grab_focus();
        TabPointer keep = tab_;
        // Selection happens on the press itself, so the release has nothing left to do for it.
        wall_.pressRow(keep, modifiers);
    }
    queue_draw();
}

void TabRowView::onDragUpdate(double dx, double dy) {
    Point location = inWall(startX_ + dx, startY_ + dy);
    if (press_ == Press::selecting && std::hypot(dx, dy) >= WallListLayout::dragThreshold) {
        // Set before the tooltip query, whose handler refuses the help tag only once the state is
        // dragging. From here on every update moves the drag, even back within the threshold;
        // presses on close or mute never become drags.
        press_ = Press::dragging;
        // The help tag would stay where the row was.
        trigger_tooltip_query();
        wall_.beginDrag(WallModel::Drag::Subject::tab(tab_->id()), location, {dx, dy});
    } else if (press_ == Press::dragging) {
        wall_.updateDrag(location, {dx, dy});
    }
}

void TabRowView::onDragEnd(double dx, double) {
    Press ended = press_;
    press_ = Press::idle;
    TabPointer keep = tab_;
    if (ended == Press::dragging) {
        wall_.endDrag(true);
    } else if (ended == Press::muting) {
        // Muting acts wherever the pointer is released, while closing needs the release to be in
        // the close slot again, so sliding away sideways cancels it. Only x is checked.
        keep->toggleAudioMuted();
    } else if (ended == Press::closing && slotAt(startX_ + dx) == Press::closing) {
        wall_.closeInPlace(keep);
        // Leaves without touching the row again, since closing the tab may take the row with it.
        return;
    }
    queue_draw();
}

}  // namespace vesk

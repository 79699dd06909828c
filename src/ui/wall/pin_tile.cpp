/*
 * Draws a pinned tab's tile and turns pointer and key input into calls on the wall model. Changes
 * in the tab's observed values lead to refresh, which updates the icons, audio glyph and
 * accessible state and starts the selection fade. Four fades hold the moving state: selection and
 * hover feed the drawing here, while press and presence feed scale(), which the parent's layout
 * applies. A press reaches the model at once and becomes a drag after enough movement. release()
 * ends the subscriptions and frame ticks.
 */
#include "ui/wall/pin_tile.h"

#include <algorithm>
#include <any>
#include <cmath>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include "core/base/published.h"
#include "core/wallscreen/tab_texts.h"
#include "ui/design/accessibility.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/focus_hook.h"
#include "ui/design/hover.h"
#include "ui/design/live_view.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/design/window_root.h"
#include "ui/plate/painting_plate.h"
#include "ui/wall/wall_menus.h"

namespace vesk {

// selected_ starts at the tab's present state, so the first refresh finds the target already right
// and a new tile plays no selection fade.
PinTile::PinTile(TabPointer tab, WallModel& wall, Gtk::Widget& wallSpace)
    : Glib::ObjectBase("VeskPinTile"), tab_(std::move(tab)), wall_(wall), wallSpace_(wallSpace),
      selected_(tab_->selection.isSelected.get() ? 1 : 0),
      icon_(16, VeskColor{VeskColor::Token::wall}),
      iconOnLabel_(16, VeskColor{VeskColor::Token::label}),
      loading_(icon_, 14, true),
      loadingOnLabel_(iconOnLabel_, 14, false) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB, nullptr);
    add_css_class("vesk-pin-tile");
    add_css_class("vesk-focusable");  // the wall's focus ring
    set_focusable(true);
    focus_hook::oneStop(*this);
    auto* icons = Gtk::make_managed<Gtk::Overlay>();
    // Both icon slots share one spot, one for each look, so showLevel can cross-fade them without
    // moving anything.
    icons->set_child(loading_);
    icons->add_overlay(loadingOnLabel_);
    icons->set_halign(Gtk::Align::CENTER);
    icons->set_valign(Gtk::Align::CENTER);
    auto* face = Gtk::make_managed<Gtk::Overlay>();
    face->set_child(*icons);
    face->set_hexpand(true);
    audio_ = Gtk::make_managed<Gtk::Image>();
    audio_->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(9))));
    audio_->set_halign(Gtk::Align::END);
    audio_->set_valign(Gtk::Align::START);
    audio_->set_margin_end(4);
    audio_->set_margin_top(3);
    // A press on the glyph has to reach the tile beneath it.
    audio_->set_can_target(false);
    audio_->set_opacity(0.7);
    audio_->add_css_class("vesk-pin-audio");
    accessibility::hide(*audio_);
    face->add_overlay(*audio_);
    append(*face);
    onHover(*this, [this](bool inside) { hover(inside); });
    auto press = Gtk::GestureDrag::create();
    // The gesture is captured as a bare pointer: a RefPtr held by its own handler would form a
    // cycle and never be freed.
    press->signal_drag_begin().connect([this, gesture = press.get()](double x, double y) {
        startX_ = x;
        startY_ = y;
        dragging_ = false;
        setPressed(true);
        auto state = gesture->get_current_event_state();
        auto has = [state](Gdk::ModifierType bit) { return (state & bit) == bit; };
        // A local copy keeps the pointer valid through the call, even if the call leads to this
        // tile and its tab_ being torn down.
        TabPointer keep = tab_;
        wall_.pressRow(keep, {has(Gdk::ModifierType::CONTROL_MASK), has(Gdk::ModifierType::SHIFT_MASK)});
    });
    press->signal_drag_update().connect([this](double dx, double dy) {
        // The offsets count from the press point in the tile's coordinates. Adding the start gives
        // the pointer's place in the tile, which is then translated to wallSpace_, the space the
        // drag positions are passed in.
        double wx = startX_ + dx, wy = startY_ + dy;
        translate_coordinates(wallSpace_, startX_ + dx, startY_ + dy, wx, wy);
        // The distance is measured in a straight line: an offset of (3, 4) counts as 5. Once
        // begun, the drag stays on even if the pointer returns to its start, so beginDrag runs
        // once per gesture and updateDrag follows it.
        if (!dragging_ && std::hypot(dx, dy) >= WallListLayout::dragThreshold) {
            dragging_ = true;
            setPressed(false);
            wall_.beginDrag(WallModel::Drag::Subject::tab(tab_->id()), {wx, wy}, {dx, dy});
        } else if (dragging_) {
            wall_.updateDrag({wx, wy}, {dx, dy});
        }
    });
    press->signal_drag_end().connect([this](double, double) {
        // A press that never passed the threshold has no drag in the model to end.
        if (dragging_) wall_.endDrag(true);
        dragging_ = false;
        setPressed(false);
    });
    add_controller(press);
    vesk_controls::onMiddleClick(*this, [this] {
        TabPointer keep = tab_;
        wall_.browser().close(keep, false);
    });
    context_menu::attach(*this, [this] { return wall_menus::tabRowMenu(tab_, wall_, std::nullopt); });
    // Keys take the same path as a pointer press, with no modifiers set.
    vesk_controls::activateOnKeys(*this, [this] { wall_.pressRow(tab_, {}); });
    auto update = [this] { refresh(); };
    links_ += observeAll(update, tab_->title, tab_->url, tab_->favicon, tab_->loading, tab_->requestedURL,
                         tab_->selection.isSelected, tab_->selection.hasUnread, tab_->isPlayingAudio, tab_->audioMuted);
    refresh();
}

// The subscriptions go first, since a late refresh could start tick_ again after it was stopped.
void PinTile::release() {
    links_.cut();
    for (FrameTick* tick : {&tick_, &hoverTick_, &pressTick_}) tick->stop();
}

// The plate is not owned, and drawing reads it later, so it must outlive its use here or be
// replaced by nullptr first. Repeating the same values costs no redraw.
void PinTile::setPlate(PaintingPlate* plate, double radius) {
    if (plate_ == plate && radius_ == radius) return;
    plate_ = plate;
    radius_ = radius;
    queue_draw();
}

// Unlike hover and setPressed, this starts no frame tick. Whoever lays the tile out has to keep
// asking while presenceMoving() holds. Reduced motion overrides the curves of both directions.
void PinTile::present(bool shown, bool animated) {
    std::optional<VeskAnimation> animation;
    if (animated) {
        constexpr VeskAnimation insertion{VeskAnimation::Curve::spring, 0, 0.28, 0.8};
        animation = DesignSystem::shared().reduceMotion() ? VeskMotion::reduced : shown ? insertion : VeskMotion::dismiss;
    }
    presence_.set(shown ? 1 : 0, animation, VeskFade::now());
    // A leaving tile stops taking pointer input at once, while it is still fading.
    set_can_target(shown);
}

double PinTile::presence() const { return std::clamp(presence_.level(VeskFade::now()), 0.0, 1.0); }

bool PinTile::presenceMoving() const { return presence_.moving(VeskFade::now()); }

double PinTile::scale() const {
    if (DesignSystem::shared().reduceMotion()) return 1;
    const double now = VeskFade::now();
    // The two factors multiply: half arrived and unpressed gives 0.9, fully present and pressed
    // 0.96, half arrived and pressed 0.864.
    return (0.8 + 0.2 * presence_.level(now)) * (1 - 0.04 * press_.level(now));
}

void PinTile::hover(bool on) {
    setHover(hover_, on);
    whileMoving(*this, hoverTick_, hover_, [this] { queue_draw(); });
    queue_draw();
}

// The wall lays the scale out, so each frame asks it again.
void PinTile::setPressed(bool pressed) {
    // Compares with the target, not the current level, so the second setPressed(false) at the end
    // of a drag does not restart the release.
    if (pressed == this->pressed()) return;
    const bool reduced = DesignSystem::shared().reduceMotion();
    press_.set(pressed ? 1 : 0, reduced ? std::nullopt : std::optional(pressed ? VeskMotion::press : VeskMotion::release),
               VeskFade::now());
    auto relayout = [this] {
        if (Gtk::Widget* wall = get_parent()) wall->queue_allocate();
    };
    whileMoving(*this, pressTick_, press_, relayout);
    relayout();
}

// Unselected: glass over the plate or a wash with a hairline on the wall; selected: the label's
// raised fill with the wall's edge.
void PinTile::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double w = get_width(), h = get_height(), level = selected_.level(VeskFade::now());
    // Scales the token's own alpha instead of replacing it: 0.5 at a share of 0.85 becomes 0.425.
    auto faded = [&](VeskColor::Token token, double share) {
        VeskRGBA c = wall_drawing::colour(*this, {token});
        c.alpha *= share;
        return c;
    };
    // Between 0 and 1 both looks are drawn, the label's over the fading glass or wash. The glass
    // is faded as a group, and its push needs the matching pop; the wash fades through its
    // colours.
    if (level < 1 && plate_) {
        snapshot->push_opacity(1 - level);
        plate_glass::drawUnder(snapshot, *this, *plate_, radius_, hover_.level(VeskFade::now()) > 0.5);
        snapshot->pop();
    } else if (level < 1) {
        wall_drawing::fill(snapshot, 0, 0, w, h, radius_, faded(VeskColor::Token::wallHover, 1 - level));
        wall_drawing::innerLine(snapshot, 0, 0, w, h, radius_, 0.5, faded(VeskColor::Token::wallLine, 1 - level));
    }
    if (level > 0) {
        wall_drawing::shadow(snapshot, 0, 0, w, h, radius_, 1, 2, {0, 0, 0, 0.18 * level});
        wall_drawing::fill(snapshot, 0, 0, w, h, radius_, faded(VeskColor::Token::label, level));
        wall_drawing::innerLine(snapshot, 0, 0, w, h, radius_, 1.5, faded(VeskColor::Token::wall, 0.85 * level));
    }
    if (showsUnread()) {
        // Label ink on the dark gallery look, ink otherwise.
        const auto look = VeskWindowRoot::appearanceOf(*this);
        // A dark look on the linen wall still takes plain ink.
        const bool dark = look.dark && look.wall != VeskWall::linen;
        // A 6 by 6 square with radius 3 is a circle. In a tile 40 wide it spans 28 to 34, leaving
        // 6 to the edge.
        wall_drawing::fill(snapshot, w - 12, 6, 6, 6, 3, faded(dark ? VeskColor::Token::labelInk : VeskColor::Token::ink, 0.82));
    }
    // The children come last, so the icons and audio glyph lie over the fills.
    Gtk::Box::snapshot_vfunc(snapshot);
}

void PinTile::refresh() {
    bool selected = tab_->selection.isSelected.get();
    selected ? add_css_class("selected") : remove_css_class("selected");
    // Checking the target lets a title or favicon change pass through mid-fade without restarting
    // it.
    if (selected != (selected_.target() == 1)) {
        // The pointer form of any_cast yields null when no VeskAnimation is held, and the fade is
        // then set without an animation.
        const auto* animation = std::any_cast<VeskAnimation>(&wall_.browser().selectionMark.animation);
        selected_.set(selected ? 1 : 0, animation ? std::optional<VeskAnimation>(*animation) : std::nullopt, VeskFade::now());
        whileMoving(*this, tick_, selected_, [this] { showLevel(); });
    }
    for (auto* icon : {&icon_, &iconOnLabel_}) {
        icon->setIcon(tab_->favicon.get());
        icon->setPageURL(tab_->url.get().empty() ? std::nullopt : std::optional<std::string>(tab_->url.get()));
    }
    // The spinner stands for the favicon while a requested page loads, on the look the tile has.
    const bool spins = tab_->loading.get() && tab_->requestedURL.get().has_value();
    loading_.setLoading(spins && !selected);
    loadingOnLabel_.setLoading(spins && selected);
    // The unread dot takes the corner before the audio glyph.
    audio_->set_visible(!showsUnread() && tab_->isPlayingAudio.get());
    audio_->set_from_icon_name(symbols::iconName(tab_->audioMuted.get() ? "speaker.slash" : "speaker.wave.2"));
    // Applies the level even when no fade runs, as on the first refresh.
    showLevel();
    set_tooltip_text(tab_->title.get());
    accessibility::label(*this, tab_texts::title(*tab_));
    std::string value = tab_texts::accessibilityValue(*tab_, std::string("Pinned"));
    // These C calls take variable arguments, and -1 ends the list.
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, value.c_str(), -1);
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected, -1);
}

bool PinTile::showsUnread() const { return tab_->selection.hasUnread.get() && !tab_->selection.isSelected.get(); }

// Reads the glyph's own visibility, so the answer dates from the last refresh, whereas showsUnread
// asks the tab directly.
bool PinTile::showsAudio() const { return audio_->get_visible(); }

bool PinTile::spinning() const { return loading_.spinning() || loadingOnLabel_.spinning(); }

// Runs on the selection fade's frames and after every refresh. The opacities add up to 1: level
// 0.25 gives 0.75 and 0.25.
void PinTile::showLevel() {
    double level = selected_.level(VeskFade::now());
    icon_.set_opacity(1 - level);
    iconOnLabel_.set_opacity(level);
    queue_draw();
}

}  // namespace vesk

/*
 * Shows a tab group's header from its own copy of the group and turns presses, drags and keys into
 * calls on the wall model. Renaming runs through the model's renamingGroupID: the inputs only set
 * or clear it, and followRenaming() reacts by swapping the name for the entry field. setGroup()
 * brings in a changed group and refresh() rewrites what depends on it. The chevron is a small
 * widget of its own that paints its icon at the angle its fade has reached. A lifted header gets
 * no drag, menu, hover or key handling and never shows the field.
 */
#include "ui/wall/group_header.h"

#include <cmath>

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/settings.h>

#include "core/base/next_turn.h"
#include "ui/design/accessibility.h"
#include "ui/design/after_frame.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/wall_drawing.h"
#include "ui/wall/wall_menus.h"

namespace vesk {

GroupChevron::GroupChevron() : Glib::ObjectBase("VeskGroupChevron") {
    add_css_class("vesk-group-chevron");
    image_.set_from_icon_name(symbols::iconName("chevron.right"));
    image_.set_pixel_size(10);
    accessibility::hide(image_);
    image_.set_parent(*this);
}

// The image is a member parented by hand, so it must be unparented before it is destroyed. The
// tick stops first, so no frame reaches a chevron on its way out.
GroupChevron::~GroupChevron() {
    tick_.stop();
    image_.unparent();
}

void GroupChevron::turn(bool open, bool animated) {
    double target = open ? 1 : 0;
    // refresh() calls this on every change of the group. Returning on an equal target keeps a turn
    // in progress from starting over.
    if (turn_.target() == target) return;
    std::optional<VeskAnimation> animation;
    if (animated) animation = VeskMotion::chosen(VeskMotion::disclose, DesignSystem::shared().reduceMotion());
    turn_.set(target, animation, VeskFade::now());
    queue_draw();
    whileMoving(*this, tick_, turn_, [this] { queue_draw(); });
}

int GroupChevron::length(Gtk::Orientation) const { return 12; }

void GroupChevron::size_allocate_vfunc(int width, int height, int) {
    image_.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
}

void GroupChevron::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // Moves the origin to the centre, rotates, and moves it back, so the icon turns in place.
    // Level 0.5 gives 45 degrees clockwise.
    graphene_point_t centre = GRAPHENE_POINT_INIT(get_width() / 2.0f, get_height() / 2.0f);
    graphene_point_t back = GRAPHENE_POINT_INIT(-get_width() / 2.0f, -get_height() / 2.0f);
    gtk_snapshot_save(snapshot->gobj());
    gtk_snapshot_translate(snapshot->gobj(), &centre);
    gtk_snapshot_rotate(snapshot->gobj(), static_cast<float>(90 * turn_.level(VeskFade::now())));
    gtk_snapshot_translate(snapshot->gobj(), &back);
    snapshot_child(image_, snapshot);
    gtk_snapshot_restore(snapshot->gobj());
}

std::string GroupHeaderView::help(const ManualTabGroup& group) {
    // Only exactly one tab takes the singular, so an empty group reads "0 tabs".
    auto count = group.tabIDs.size();
    return group.name + " \u00b7 " + std::to_string(count) + (count == 1 ? " tab" : " tabs");
}

// The wall model and the wall space are held by reference and must outlive the header. The row is
// built before refresh() and followRenaming() fill it and choose between name and field.
GroupHeaderView::GroupHeaderView(ManualTabGroup group, WallModel& wall, Gtk::Widget& wallSpace, bool lifted)
    : Glib::ObjectBase("VeskGroupHeader"), group_(std::move(group)), wall_(wall), wallSpace_(wallSpace), lifted_(lifted) {
    // GTK takes a role only until the widget's accessible context is realized, so it is set at the
    // start.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
    add_css_class("vesk-group-header");
    add_css_class("vesk-focusable");
    set_focusable(true);
    buildRow();
    if (!lifted_) {
        installDrag();
        installInputs();
    }
    installRenameField();
    observations_ += wall_.renamingGroupID.observe([this] { followRenaming(); });
    refresh();
    followRenaming();
}

// The chevron, the colour bar, the name (or the rename field), the glimpse and the count.
void GroupHeaderView::buildRow() {
    row_.set_parent(*this);
    row_.set_margin_start(6);
    row_.set_margin_end(8);
    // Set without animation, so the first refresh() finds the target already in place and a new
    // header does not open with a turning chevron.
    chevron_.turn(!group_.collapsed, false);
    bar_.set_size_request(3, 14);
    bar_.set_valign(Gtk::Align::CENTER);
    bar_.set_margin_end(1);
    name_.add_css_class("vesk-group-name");
    name_.setLook({VeskColor{VeskColor::Token::onWall}, Pango::Weight::SEMIBOLD, 1});
    name_.set_hexpand(true);
    field_.set_placeholder_text("Group name");
    accessibility::label(field_, "Group name");  // a placeholder names nothing for a screen reader
    // Field and name both expand, and only one of them is visible at a time, so the field takes
    // over the name's space.
    field_.set_hexpand(true);
    field_.set_visible(false);
    glimpse_.add_css_class("vesk-group-glimpse");
    count_.add_css_class("vesk-group-count");
    for (Gtk::Widget* child : {static_cast<Gtk::Widget*>(&chevron_), static_cast<Gtk::Widget*>(&bar_),
                               static_cast<Gtk::Widget*>(&name_), static_cast<Gtk::Widget*>(&field_),
                               static_cast<Gtk::Widget*>(&glimpse_), static_cast<Gtk::Widget*>(&count_)}) {
        row_.append(*child);
    }
    // The header's own accessible label already gives the name and the count. The field is left
    // out of this list because it must stay reachable while renaming.
    for (Gtk::Widget* child : {static_cast<Gtk::Widget*>(&chevron_), static_cast<Gtk::Widget*>(&bar_),
                               static_cast<Gtk::Widget*>(&name_), static_cast<Gtk::Widget*>(&glimpse_),
                               static_cast<Gtk::Widget*>(&count_)}) {
        accessibility::hide(*child);
    }
}

// A press that moves far enough drags the group; one that does not folds or unfolds it.
void GroupHeaderView::installDrag() {
    auto press = Gtk::GestureDrag::create();
    press->set_button(GDK_BUTTON_PRIMARY);
    // The start point is kept beyond the drag: clicked() uses it to tell whether the press was on
    // the name.
    press->signal_drag_begin().connect([this](double x, double y) {
        startX_ = x;
        startY_ = y;
        dragging_ = false;
    });
    press->signal_drag_update().connect([this](double dx, double dy) {
        if (renaming()) return;
        double wx = startX_ + dx, wy = startY_ + dy;
        // The model gets the pointer in the wall space's coordinates, along with the plain offset
        // from the press.
        translate_coordinates(wallSpace_, startX_ + dx, startY_ + dy, wx, wy);
        // With a threshold of 4, an offset of (2, 3) is about 3.6 long and still a click, while
        // (3, 3) is about 4.2 and starts the drag. Once started, it goes on even if the pointer
        // returns to where it began.
        if (!dragging_ && std::hypot(dx, dy) >= WallListLayout::dragThreshold) {
            dragging_ = true;
            wall_.beginDrag(WallModel::Drag::Subject::group(group_.id), {wx, wy}, {dx, dy});
        } else if (dragging_) {
            wall_.updateDrag({wx, wy}, {dx, dy});
        }
    });
    press->signal_drag_end().connect([this](double, double) {
        if (dragging_) {
            dragging_ = false;
            wall_.endDrag(true);
        } else if (!renaming()) {
            clicked();
        }
    });
    add_controller(press);
}

// A double click on the name renames; the menu, the hover and the keys.
void GroupHeaderView::installInputs() {
    auto twice = Gtk::GestureClick::create();
    twice->signal_pressed().connect([this](int count, double x, double) {
        // Only the second press counts. The first one's release has left a fold waiting in
        // foldLater_, which is cancelled before the renaming starts.
        if (count != 2 || !onName(x)) return;
        foldLater_.cancel();  // the first click of a rename folds nothing
        wall_.renamingGroupID.set(group_.id);
    });
    add_controller(twice);

    // The menu is built from group_ when it is asked for, so it shows the group as it then is. It
    // is refused during a rename.
    context_menu::attach(
        *this, [this] { return wall_menus::groupMenu(group_, wall_); }, [this] { return !renaming(); },
        [this](Gtk::PopoverMenu& popover) { wall_menus::addSwatches(popover, group_); });

    // Rows scrolling under a resting pointer do not light up.
    onHover(*this, [this](bool inside) {
        // Leaving clears the highlight even while hovering is suppressed, so none is left behind.
        if (!inside) remove_css_class("hovering");
        else if (!wall_.hoverSuppressed()) add_css_class("hovering");
    });

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            // The field is a descendant, so its keys can bubble up to here. Without this check a
            // space in the new name could fold the group.
            if (renaming()) return false;
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
                wall_.renamingGroupID.set(group_.id);
                return true;
            }
            if (key == GDK_KEY_space) {
                wall_.browser().toggleGroupCollapsed(group_.id);
                return true;
            }
            return false;
        },
        false);
    add_controller(keys);
}

// Return or leaving the field commits the new name; Escape keeps the old one.
void GroupHeaderView::installRenameField() {
    field_.signal_activate().connect([this] { commit(); });
    vesk_controls::onEscape(field_, [this] { wall_.renamingGroupID.set(std::nullopt); });
    auto focus = Gtk::EventControllerFocus::create();
    // Committing and Escape both clear renamingGroupID, which hides the field and so takes its
    // focus. renaming() is false by then, so nothing is committed twice and an Escape is not
    // turned into a commit.
    focus->signal_leave().connect([this] {
        if (renaming()) commit();
    });
    field_.add_controller(focus);
}

// Ending life_ disarms the guarded callbacks, such as a fold still waiting. The row is a member,
// so it has to be unparented before the members are destroyed.
void GroupHeaderView::release() {
    life_.end();
    observations_.cut();
    glimpseLinks_.cut();
    children::unparentAll(*this);
}

void GroupHeaderView::setGroup(const ManualTabGroup& group) {
    // An unchanged group skips the refresh, and with it the rebuilding of the favicons.
    if (group == group_) return;
    group_ = group;
    refresh();
}

void GroupHeaderView::setDropHighlight(bool highlight) {
    highlight ? add_css_class("drop-target") : remove_css_class("drop-target");
}

int GroupHeaderView::glimpseCount() const {
    int count = 0;
    for (auto* child = glimpse_.get_first_child(); child; child = child->get_next_sibling()) ++count;
    return count;
}

// Takes x in the header's coordinates and ignores the height. While renaming, the name is hidden
// and this is false.
bool GroupHeaderView::onName(double x) const {
    Gtk::Allocation name = name_.get_allocation();
    return name_.get_visible() && x >= name.get_x() && x <= name.get_x() + name.get_width();
}

// A click folds or unfolds at once; on the name it waits to see whether a second click renames.
void GroupHeaderView::clicked() {
    std::string id = group_.id;
    if (!onName(startX_)) {
        wall_.browser().toggleGroupCollapsed(id);
        return;
    }
    // Waits as long as the desktop allows between the clicks of a double click, or 400 ms without
    // settings. The id is captured by value, so the fold applies to the group that was clicked.
    int wait = Gtk::Settings::get_default() ? Gtk::Settings::get_default()->property_gtk_double_click_time().get_value() : 400;
    foldLater_.once(std::chrono::milliseconds(static_cast<unsigned>(wait)),
                    life_.guard([this, id] { wall_.browser().toggleGroupCollapsed(id); }));
}

// The folded group's first three favicons, kept up to date with those tabs.
void GroupHeaderView::showGlimpse() {
    // Rebuilds the icons from scratch. The old links go first, or tabs no longer shown would still
    // trigger rebuilds.
    glimpseLinks_.cut();
    // The rebuild is put off because it cuts glimpseLinks_, which holds the very link whose
    // observer is running. Cutting the pending one first merges several changes into one rebuild.
    auto again = [this] {
        glimpseLater_.cut();
        glimpseLater_ += main_loop::soon(life_, [this] { showGlimpse(); });
    };
    while (Gtk::Widget* child = glimpse_.get_first_child()) glimpse_.remove(*child);
    if (group_.collapsed && !lifted_) {
        int shown = 0;
        for (const auto& id : group_.tabIDs) {
            TabPointer tab = wall_.browser().tab(id);
            // An id without a tab uses up no place: of a, missing, b, c and d, the icons shown are
            // a, b and c.
            if (!tab || shown == 3) continue;
            auto* icon = Gtk::make_managed<FaviconView>(12, VeskColor{VeskColor::Token::wall});
            icon->setIcon(tab->favicon.get());
            icon->setPageURL(tab->url.get().empty() ? std::nullopt : std::optional<std::string>(tab->url.get()));
            glimpse_.append(*icon);
            glimpseLinks_ += tab->favicon.observe(again);
            glimpseLinks_ += tab->url.observe(again);
            ++shown;
        }
    }
    // A hidden child takes no spacing in the row, so an empty glimpse leaves no gap.
    glimpse_.set_visible(glimpse_.get_first_child() != nullptr);
}

void GroupHeaderView::refresh() {
    // The rename field is not touched here, so a group changing during a rename does not overwrite
    // the draft.
    name_.setText(group_.name);
    count_.set_text(std::to_string(group_.tabIDs.size()));
    chevron_.turn(!group_.collapsed, true);
    showGlimpse();
    set_tooltip_text(help(group_));
    auto count = group_.tabIDs.size();
    accessibility::label(*this, group_.name + ", tab group, " + std::to_string(count) + (count == 1 ? " tab" : " tabs"));
    std::string value = group_.collapsed ? "Collapsed" : "Expanded";
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, value.c_str(), -1);
    // Both update calls take a variable list of arguments that must end in -1.
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_EXPANDED, !group_.collapsed, -1);
    queue_draw();
}

void GroupHeaderView::followRenaming() {
    bool now = renaming() && !lifted_;
    // Acts only when this header's own state changes, so a rename of some other group passes by
    // without effect.
    if (now == wasRenaming_) return;
    wasRenaming_ = now;
    name_.set_visible(!now);
    field_.set_visible(now);
    set_focusable(!now);
    if (now) {
        // Filled anew at each start, so a draft given up with Escape does not come back.
        field_.set_text(group_.name);
        // After a frame: a header built while its group is being named is not in the window yet,
        // and a menu that asked for the name has closed by then.
        focusLater_.cut();
        focusLater_ += after_frame::once(*this, life_.guard([this] {
            // Checked again because the rename may have ended before the frame came.
            if (renaming()) {
                field_.grab_focus();
                field_.select_region(0, -1);
            }
        }));
    }
}

void GroupHeaderView::commit() {
    // Return and the loss of focus can both lead here. Whichever comes second finds the rename
    // over and does nothing.
    if (!renaming()) return;
    std::string draft = field_.get_text();
    std::string id = group_.id;
    // After renameGroup() only locals are used, so the last step does not depend on group_ or on
    // this header still being as it was.
    WallModel& wall = wall_;
    wall.browser().renameGroup(id, draft);
    wall.renamingGroupID.set(std::nullopt);
}

void GroupHeaderView::size_allocate_vfunc(int width, int height, int) {
    row_.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    // GTK leaves it to the parent widget to present its popovers again on each allocation, so an
    // open menu follows the header.
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* popover = dynamic_cast<Gtk::Popover*>(child); popover && popover->get_visible()) popover->present();
    }
}

void GroupHeaderView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (lifted_) {
        wall_drawing::elevation(snapshot, *this, 0, 0, get_width(), get_height(), 7, VeskElevation::e3);
        wall_drawing::fill(snapshot, 0, 0, get_width(), get_height(), 7, wall_drawing::colour(*this, {VeskColor::Token::wallPress}));
    }
    // The children come after the lifted background and before the colour bar. bar_ is an empty
    // box that only reserves the place the bar is painted in.
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) snapshot_child(*child, snapshot);
    Gtk::Allocation bar = bar_.get_allocation();
    double x = 0, y = 0;
    // The bar's allocation is relative to the row, so its corner is translated into the header's
    // coordinates. The radius of 1.5 is half its width of 3, which rounds the ends fully.
    bar_.translate_coordinates(*this, 0, 0, x, y);
    wall_drawing::fill(snapshot, x, y, bar.get_width(), bar.get_height(), 1.5, seal_pigment::rgba(group_.color));
    wall_drawing::innerLine(snapshot, x, y, bar.get_width(), bar.get_height(), 1.5, 0.5,
                            wall_drawing::colour(*this, {VeskColor::Token::onWall, 0.18}));
}

}  // namespace vesk

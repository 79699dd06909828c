/*
 * Places the shown children at the frames `SalonLayout` works out from their roles and measured
 * heights. Roles, starting frames and leaving frames are stored on the child widgets and freed
 * with them; the manager itself keeps just the fade. `move` notes where the children stand and
 * starts the fade, and later allocations blend from there to the new frames. `leave` takes a child
 * out of the layout and holds it at its last frame. Both read current bounds, so call them before
 * the allocation that shifts things. Nothing here queues allocations during the fade; callers
 * follow it through `motion()`.
 */
#include "ui/startpage/salon_layout_manager.h"

#include <cmath>

#include "ui/design/accessibility.h"

namespace vesk {
namespace {

constexpr const char* kRoleKey = "vesk-salon-role";
constexpr const char* kFromKey = "vesk-salon-from";     // where a moving child sets off
constexpr const char* kLeavingKey = "vesk-salon-left";  // where a leaving child stays while it fades

// Null when nothing is kept under the key. The child owns the frame, so the pointer is good until
// that key is set or cleared.
SalonFrame* frameData(const Gtk::Widget& child, const char* key) {
    return static_cast<SalonFrame*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(child.gobj())), key));
}

// GObject frees the old frame when the key is set again or cleared, and the last one with the
// child.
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
    child.size_allocate(
        Gtk::Allocation(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                        static_cast<int>(std::lround(f.width)), static_cast<int>(std::lround(f.height))),
        -1);
}

SalonRole roleOf(const Gtk::Widget& child) {
    auto* stored = static_cast<SalonRole*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(child.gobj())), kRoleKey));
    return stored ? *stored : SalonRole::card(StartCardSize::medium);
}

// Frames come in the order of `visibleChildren`, and `allocate_vfunc` pairs the two by index, so
// both must use that same filter.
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
    // GTK passes -1 when no width is known, and the ideal width stands in. Rounding up keeps the
    // last row whole: a height of 612.3 asks for 613.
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
        // Each side blends on its own: from x 100 to 300 at progress 0.25 gives 150. A child
        // without a starting frame goes straight to its place.
        if (const SalonFrame* from = frameData(*children[i], kFromKey); from && moving) {
            f.x = from->x + (f.x - from->x) * progress;
            f.y = from->y + (f.y - from->y) * progress;
            f.width = from->width + (f.width - from->width) * progress;
            f.height = from->height + (f.height - from->height) * progress;
        } else if (from) {
            // The fade is over, so the starting frame goes; this frees what `from` points to.
            setFrameData(*children[i], kFromKey, std::nullopt);
        }
        place(*children[i], f);
    }
    for (auto* child = const_cast<Gtk::Widget&>(widget).get_first_child(); child; child = child->get_next_sibling())
        if (const SalonFrame* left = frameData(*child, kLeavingKey); left && child->should_layout())
            place(*child, *left);
}

void SalonLayoutManager::move(Gtk::Widget& salon, const VeskAnimation& animation) {
    // Called during a move, this takes the half-way places, so the new move sets off without a
    // jump. An unmapped child gets no starting frame and any old one is cleared.
    for (auto* child : visibleChildren(salon)) setFrameData(*child, kFromKey, allocated(*child));
    motion_ = VeskFade(0);
    motion_.set(1, animation, VeskFade::now());
}

bool SalonLayoutManager::leave(Gtk::Widget& child) {
    auto frame = allocated(child);
    if (!frame) return false;
    setFrameData(child, kLeavingKey, frame);
    setFrameData(child, kFromKey, std::nullopt);
    // The child is still drawn until the caller removes it, but clicks, focus and screen readers
    // pass it by.
    child.set_can_target(false);
    child.set_can_focus(false);
    accessibility::hide(child);
    return true;
}

}  // namespace vesk

/*
 * Gives the picker its surface on a tab's web view: boxes are drawn through the view's
 * PageOverlayView, and while capturing, pointer, click, scroll and key events go to the handlers
 * set on this object. The view and the key controller are held by weak references, looked up when
 * needed and skipped when gone. setCapturing is the hub: it switches the overlay's callbacks, the
 * cursor and the window's key controller together, and the destructor runs it with false.
 */
#include "ui/pointing/view_point_overlay.h"

#include <gtk/gtk.h>

#include "ui/pageoverlay/page_overlay_view.h"

namespace vesk {

namespace {

constexpr const char* kGroup = "point";

// g_weak_ref_get hands out a strong reference or null; the destructor gives it back, so an early
// return cannot leak one.
struct Held {
    GObject* object;
    explicit Held(GWeakRef* ref) : object(static_cast<GObject*>(g_weak_ref_get(ref))) {}
    ~Held() {
        if (object) g_object_unref(object);
    }
};

}  // namespace

ViewPointOverlay::ViewPointOverlay(WebKitWebView* view) {
    g_weak_ref_init(&view_, view);
    g_weak_ref_init(&keyController_, nullptr);
}

ViewPointOverlay::~ViewPointOverlay() {
    // The overlay's callbacks and the key handler carry this object's pointer, so they come down
    // first, while the weak references that lead to them still work.
    setCapturing(false);
    g_weak_ref_clear(&view_);
    g_weak_ref_clear(&keyController_);
}

WebKitWebView* ViewPointOverlay::view() const {
    Held held(const_cast<GWeakRef*>(&view_));
    return WEBKIT_WEB_VIEW(held.object);  // the tab keeps the view alive while the picker holds it
}

std::optional<PointKey> ViewPointOverlay::keyFor(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return PointKey::pick;
        case GDK_KEY_Escape: return PointKey::escape;
        case GDK_KEY_Left: return PointKey::previous;
        case GDK_KEY_Right: return PointKey::next;
        case GDK_KEY_Down: return PointKey::child;
        case GDK_KEY_Up: return PointKey::parent;
        default: return std::nullopt;
    }
}

void ViewPointOverlay::setBoxes(const std::vector<Box>& boxes) {
    WebKitWebView* web = view();
    if (!web) return;
    // An empty list only clears, so it asks for an existing overlay; with none there, nothing
    // needs clearing.
    auto* overlay = boxes.empty() ? PageOverlayView::existing(web) : PageOverlayView::attached(web);
    if (!overlay) return;
    std::vector<PageOverlayView::Box> drawn;
    for (const auto& box : boxes) {
        PageOverlayView::Box shape;
        shape.id = box.id;
        shape.group = kGroup;
        shape.rect = box.rect;
        shape.radius = box.radius;
        if (box.style == Box::Style::picked) shape.style = PageOverlayView::Box::Picked{box.number.value_or(0)};
        else shape.style = PageOverlayView::Box::Hover{};
        shape.tag = box.tag;
        drawn.push_back(std::move(shape));
    }
    overlay->setBoxes(std::move(drawn), kGroup, false);
}

void ViewPointOverlay::setCapturing(bool capturing) {
    WebKitWebView* web = view();
    auto* overlay = web ? (capturing ? PageOverlayView::attached(web) : PageOverlayView::existing(web)) : nullptr;
    if (overlay) {
        overlay->setCapturesPointer(capturing);
        if (capturing) {
            // The lambdas look up the picker's handler at each event, so one set or replaced after
            // capturing began is still the one called.
            overlay->onPointerMove = [this](double x, double y) {
                if (onPointerMove) onPointerMove({x, y});
            };
            overlay->onClick = [this](double x, double y, Gdk::ModifierType modifiers) {
                if (onClick) onClick({x, y}, (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
            };
            overlay->onScroll = [this] {
                if (onScroll) onScroll();
            };
        } else {
            overlay->onPointerMove = nullptr;
            overlay->onClick = nullptr;
            overlay->onScroll = nullptr;
        }
    }
    if (web) gtk_widget_set_cursor_from_name(GTK_WIDGET(web), capturing ? "crosshair" : nullptr);
    // Runs whichever way capturing goes, so a repeated setCapturing(true) leaves one controller,
    // on the view's current root, instead of stacking a second.
    removeKeys();
    if (!capturing || !web) return;
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(web));
    if (!root) return;
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) -> gboolean {
                         auto* picker = static_cast<ViewPointOverlay*>(self);
                         // Chords stay with the page and the window: Ctrl+Left returns false and
                         // travels on, while Shift+Return reaches onKey as pick with true. Only a
                         // true from onKey stops the key.
                         if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) return false;
                         auto key = keyFor(keyval);
                         return key && picker->onKey && picker->onKey(*key, (state & GDK_SHIFT_MASK) != 0);
                     }),
                     this);
    gtk_widget_add_controller(GTK_WIDGET(root), keys);
    // The root widget took over the controller's reference when it was added, so only a weak one
    // is kept here.
    g_weak_ref_set(&keyController_, keys);
}

void ViewPointOverlay::removeKeys() {
    Held held(&keyController_);
    if (!held.object) return;
    auto* keys = GTK_EVENT_CONTROLLER(held.object);
    g_signal_handlers_disconnect_by_data(keys, this);
    // Removal drops the widget's reference; held keeps the controller alive until the end of this
    // method.
    if (GtkWidget* widget = gtk_event_controller_get_widget(keys)) gtk_widget_remove_controller(widget, keys);
    g_weak_ref_set(&keyController_, nullptr);
}

void ViewPointOverlay::setPageIsDark(bool dark) {
    WebKitWebView* web = view();
    if (auto* overlay = web ? PageOverlayView::attached(web) : nullptr) overlay->setPageIsDark(dark);
}

bool ViewPointOverlay::inWindow() const {
    WebKitWebView* web = view();
    return web && gtk_widget_get_root(GTK_WIDGET(web));
}

}  // namespace vesk

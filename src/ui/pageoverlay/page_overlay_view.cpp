/*
 * Paints boxes over a web view and, while told to capture, takes the pointer from the page.
 * Callers replace one group of boxes at a time with setBoxes, which merges them into a single list
 * and queues a draw; snapshot_vfunc then scales the page rects by the view's zoom and paints them
 * in list order. The overlay hangs on the web view as object data, so existing, attached and the
 * event handler all find it from the view. attached makes it, and placeIn moves it into the
 * GtkOverlay wrapper and installs the event controller there. Pointer positions go the opposite
 * way to drawing: wrapper coordinates are divided by the zoom before the callbacks get them.
 */
#include "ui/pageoverlay/page_overlay_view.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/snapshot.h>
#include <pangomm/layout.h>

#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace {

constexpr const char* kOverlayKey = "vesk-page-overlay";
// In microseconds, the unit of g_get_monotonic_time. It decides when startFade's tick drops a
// group; from then on the group paints at full opacity, whatever the motion curve had reached.
constexpr gint64 kFadeMicroseconds = 180'000;
constexpr double kTagHeight = 22;

// Adds a closed path with elliptical corners and leaves filling or stroking to the caller. Radii
// are cut to half the side, so a 16 by 16 rectangle with radii of 8 becomes a circle.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double rx, double ry) {
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    // With a zero radius the scale calls below would give cairo a matrix it cannot invert, which
    // is an error on the context.
    if (rx <= 0 || ry <= 0) {
        cr->rectangle(x, y, w, h);
        return;
    }
    cr->save();
    cr->translate(x, y);
    cr->move_to(rx, 0);
    cr->line_to(w - rx, 0);
    cr->save();
    // Each corner is a quarter of a unit circle stretched to rx by ry. The scale is undone right
    // after the arc, so a later stroke keeps an even line width.
    cr->translate(w - rx, ry);
    cr->scale(rx, ry);
    cr->arc(0, 0, 1, -M_PI / 2, 0);
    cr->restore();
    cr->line_to(w, h - ry);
    cr->save();
    cr->translate(w - rx, h - ry);
    cr->scale(rx, ry);
    cr->arc(0, 0, 1, 0, M_PI / 2);
    cr->restore();
    cr->line_to(rx, h);
    cr->save();
    cr->translate(rx, h - ry);
    cr->scale(rx, ry);
    cr->arc(0, 0, 1, M_PI / 2, M_PI);
    cr->restore();
    cr->line_to(0, ry);
    cr->save();
    cr->translate(rx, ry);
    cr->scale(rx, ry);
    cr->arc(0, 0, 1, M_PI, 3 * M_PI / 2);
    cr->restore();
    cr->close_path();
    cr->restore();
}

// The opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.5 paints at 0.25.
void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const VeskRGBA& colour, double opacity = 1) {
    cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha * opacity);
}

// Shared by the measuring of a tag and by its drawing, so the frame computed from the measured
// width fits the text. Pango takes the size in units of 1/PANGO_SCALE point.
Pango::FontDescription tagFont() {
    Pango::FontDescription font("sans");
    font.set_size(int(vesk_text_scale::pt(11) * PANGO_SCALE));
    font.set_weight(Pango::Weight::MEDIUM);
    return font;
}

VeskRGBA toRGBA(const web::RGBA& colour) { return {colour.red, colour.green, colour.blue, colour.alpha}; }

}  // namespace

PageOverlayView::PageOverlayView(WebKitWebView* view) : view_(view) {
    set_name("page-overlay");
    // Input falls through to the web view below; capturing is done by the controller on the
    // wrapper instead.
    set_can_target(false);
    set_can_focus(false);
    set_hexpand(true);
    set_vexpand(true);
    set_overflow(Gtk::Overflow::HIDDEN);
    // Not read out: the page below is.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
}

// The tick's callback captures this, so it has to stop before the members go.
PageOverlayView::~PageOverlayView() { fadeTick_.stop(); }

PageOverlayView* PageOverlayView::existing(WebKitWebView* view) {
    // The stored pointer must have been a PageOverlayView pointer, as in attached. The class has
    // two bases, so storing a pointer to one of them and casting it back here could give a wrong
    // address.
    return view ? static_cast<PageOverlayView*>(g_object_get_data(G_OBJECT(view), kOverlayKey)) : nullptr;
}

// Can be called repeatedly: a later call returns the same overlay and raises it again if something
// was laid over it. When the view's parent is not a GtkOverlay, the overlay is made but stays out
// of the widget tree until placeIn is called.
PageOverlayView* PageOverlayView::attached(WebKitWebView* view) {
    if (!view) return nullptr;
    auto* overlay = existing(view);
    if (!overlay) {
        overlay = Gtk::manage(new PageOverlayView(view));
        // The web view keeps its overlay; the overlay never keeps the view.
        if (g_object_is_floating(overlay->gobj())) {
            g_object_ref_sink(overlay->gobj());
        } else {
            // Either branch leaves the view with exactly one reference of its own, which the
            // destroy callback below releases.
            g_object_ref(overlay->gobj());
        }
        g_object_set_data_full(G_OBJECT(view), kOverlayKey, overlay, [](gpointer data) {
            g_object_unref(static_cast<PageOverlayView*>(data)->gobj());
        });
    }
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view)); parent && GTK_IS_OVERLAY(parent)) {
        placeIn(view, GTK_OVERLAY(parent));
    }
    return overlay;
}

// Moves the overlay to the wrapper, or back to the top within it. Does nothing for a view without
// an overlay.
void PageOverlayView::placeIn(WebKitWebView* view, GtkOverlay* wrapper) {
    auto* overlay = existing(view);
    if (!overlay) return;
    GtkWidget* widget = GTK_WIDGET(overlay->gobj());
    GtkWidget* parent = gtk_widget_get_parent(widget);
    // Already the topmost child of this wrapper.
    if (parent == GTK_WIDGET(wrapper) && !gtk_widget_get_next_sibling(widget)) return;
    // The reference held by the web view keeps the widget alive between leaving the old parent and
    // joining the new one.
    if (parent) {
        if (GTK_IS_OVERLAY(parent)) {
            // A GtkOverlay has its own call for removing a child laid over it; a plain unparent is
            // for other parents.
            gtk_overlay_remove_overlay(GTK_OVERLAY(parent), widget);
        } else {
            gtk_widget_unparent(widget);
        }
    }
    gtk_overlay_add_overlay(wrapper, widget);
    gtk_overlay_set_clip_overlay(wrapper, widget, TRUE);
    overlay->installCapture(wrapper);
}

// Gives a wrapper one controller, however many overlays pass through it. The handler gets no
// overlay pointer; it looks up the wrapper's current main child at each event, so a controller
// left on an earlier wrapper serves whichever web view is there now, or lets events pass if there
// is none.
void PageOverlayView::installCapture(GtkOverlay* wrapper) {
    if (wrapper_ == wrapper) return;
    wrapper_ = wrapper;
    if (g_object_get_data(G_OBJECT(wrapper), "vesk-overlay-capture")) return;
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    // In the capture phase the wrapper sees an event before the web view inside it, so returning
    // true keeps it from the page.
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    g_signal_connect(legacy, "event", G_CALLBACK(+[](GtkEventControllerLegacy* controller, GdkEvent* event, gpointer) -> gboolean {
                         GtkWidget* holder = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
                         GtkWidget* child = gtk_overlay_get_child(GTK_OVERLAY(holder));
                         auto* overlay = child && WEBKIT_IS_WEB_VIEW(child) ? existing(WEBKIT_WEB_VIEW(child)) : nullptr;
                         return overlay && overlay->captureEvent(event, holder);
                     }),
                     nullptr);
    // The widget takes ownership of the controller. The data entry below is a marker without a
    // reference of its own.
    gtk_widget_add_controller(GTK_WIDGET(wrapper), legacy);
    g_object_set_data(G_OBJECT(wrapper), "vesk-overlay-capture", legacy);
}

// Returns true to keep the event from the page. While capturing, presses of any button, moves and
// releases are kept, but only the primary button reaches onClick. Other event types, such as keys,
// pass through.
bool PageOverlayView::captureEvent(GdkEvent* event, GtkWidget* wrapper) {
    GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_SCROLL) {
        // The page scrolls in every case.
        if (captures_ && onScroll) onScroll();
        return false;
    }
    if (!captures_) return false;
    // Event positions are relative to the surface. Taking off the surface transform gives
    // coordinates in the native widget, which are then translated to the wrapper and divided by
    // the zoom: (300, 150) at zoom 1.5 becomes (200, 100), the inverse of viewRect.
    auto position = [&](double& x, double& y) {
        double sx = 0, sy = 0, ex = 0, ey = 0;
        GtkNative* native = gtk_widget_get_native(wrapper);
        gdk_event_get_position(event, &ex, &ey);
        gtk_native_get_surface_transform(native, &sx, &sy);
        double wx = 0, wy = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(native), wrapper, ex - sx, ey - sy, &wx, &wy);
        double z = zoom();
        x = wx / z;
        y = wy / z;
    };
    switch (type) {
    case GDK_BUTTON_PRESS: {
        if (gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY && onClick) {
            double x = 0, y = 0;
            position(x, y);
            onClick(x, y, static_cast<Gdk::ModifierType>(gdk_event_get_modifier_state(event)));
        }
        return true;
    }
    case GDK_MOTION_NOTIFY: {
        if (onPointerMove) {
            double x = 0, y = 0;
            position(x, y);
            onPointerMove(x, y);
        }
        return true;
    }
    case GDK_BUTTON_RELEASE:
        // The press was kept from the page, so its release is too.
        return true;
    default:
        return false;
    }
}

// The cursor is set on the web view because the overlay is no pointer target. A null name clears
// it again.
void PageOverlayView::setCapturesPointer(bool captures) {
    if (captures == captures_) return;
    captures_ = captures;
    if (view_) gtk_widget_set_cursor_from_name(GTK_WIDGET(view_), captures ? "crosshair" : nullptr);
}

// The flag is read in snapshot_vfunc, where it replaces the window's own dark setting when the
// colours are chosen.
void PageOverlayView::setPageIsDark(bool dark) {
    if (dark == pageIsDark_) return;
    pageIsDark_ = dark;
    queue_draw();
}

double PageOverlayView::zoom() const {
    if (!view_) return 1;
    double z = webkit_web_view_get_zoom_level(view_);
    // Positions are divided by this value, so it must not be zero.
    return z > 0 ? z : 1;
}

// Boxes of other groups keep their order and the new ones go to the end, so the group set last is
// painted on top: [a1, b1, a2] with {a3} for group a gives [b1, a3]. An empty list clears the
// group. The comparison below includes the order, so setting a group again can count as a change
// merely because it moves to the end.
void PageOverlayView::setBoxes(std::vector<Box> boxes, const std::string& group, bool fadeIn) {
    std::vector<Box> next;
    for (const auto& box : boxes_) {
        if (box.group != group) next.push_back(box);
    }
    bool given = !boxes.empty();
    for (auto& box : boxes) {
        // The argument wins over any group the caller left in the box.
        box.group = group;
        next.push_back(std::move(box));
    }
    if (next == boxes_) return;
    boxes_ = std::move(next);
    // Clearing a group leaves nothing to fade in.
    if (fadeIn && given) startFade(group);
    ++redraws_;
    queue_draw();
}

// Converts to the view's own box type and goes through the other overload, so both share its
// merging and its check for changes. A mark keeps a missing fill as missing and then paints its
// underline alone; a missing colour elsewhere becomes a default web::RGBA.
void PageOverlayView::setBoxes(const std::string& group, std::vector<web::OverlayBox> boxes, bool fade) {
    std::vector<Box> converted;
    for (const auto& each : boxes) {
        Box box{each.id, group, {each.x, each.y, each.width, each.height}, each.radius};
        if (each.mark) {
            box.style = Box::Mark{each.fill ? std::optional(toRGBA(*each.fill)) : std::nullopt,
                                  toRGBA(each.underline.value_or(web::RGBA{})), each.thickness};
        } else {
            box.style = Box::Fill{toRGBA(each.fill.value_or(web::RGBA{}))};
        }
        converted.push_back(std::move(box));
    }
    setBoxes(std::move(converted), group, fade);
}

// Starting again replaces the group's old entry, so its fade begins anew. One tick serves all
// fading groups; if it is already running, the new entry is enough.
void PageOverlayView::startFade(const std::string& group) {
    std::erase_if(fades_, [&](const auto& fade) { return fade.first == group; });
    fades_.emplace_back(group, g_get_monotonic_time());
    if (fadeTick_.running()) return;
    fadeTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        gint64 now = g_get_monotonic_time();
        std::erase_if(fades_, [now](const auto& fade) { return now - fade.second >= kFadeMicroseconds; });
        // Also asked for on the last turn, after the finished entries are gone, so the final frame
        // paints at full opacity.
        queue_draw();
        if (!fades_.empty()) return true;
        fadeTick_.stop();
        return false;
    });
}

// Only the zoom enters, no scroll offset: {10, 20, 100, 50} at zoom 1.5 becomes {15, 30, 150, 75}.
PageRect PageOverlayView::viewRect(const PageRect& rect, double zoom) {
    return {rect.x * zoom, rect.y * zoom, rect.width * zoom, rect.height * zoom};
}

// Centred on the box's top left corner, but kept from crossing the left and top edges: a box at
// (3, 40) gets its badge at (0, 32).
PageRect PageOverlayView::badgeFrame(const PageRect& r) { return {std::max(r.x - 8, 0.0), std::max(r.y - 8, 0.0), 16, 16}; }

// The width leaves 7 on either side of the text: 60.4 becomes 61 + 14 = 75. A box at y 20 with
// height 30 has no room above (20 - 4 - 22 = -6), so the tag goes to 50 + 4 = 54. At x 380 in an
// overlay 400 wide it is pushed left to 325. The lower bound of 0 is applied last, so a tag wider
// than the overlay keeps its beginning visible.
PageRect PageOverlayView::tagFrame(const PageRect& r, double textWidth, double overlayWidth) {
    double width = std::ceil(textWidth) + 14;
    double y = r.y - 4 - kTagHeight;
    if (y < 0) y = r.maxY() + 4;
    double x = std::max(std::min(r.x, overlayWidth - width), 0.0);
    return {x, y, width, kTagHeight};
}

void PageOverlayView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (boxes_.empty()) return;
    double width = get_width();
    auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    VeskAppearance appearance = VeskWindowRoot::appearanceOf(*this);
    // The boxes lie on the page, so its darkness counts here, not the window's.
    appearance.dark = pageIsDark_;
    VeskRGBA outline = vesk_color::value(VeskColor::Token::focus, appearance);
    VeskRGBA badge = vesk_color::value(VeskColor::Token::primary, appearance);
    VeskRGBA badgeText = vesk_color::value(VeskColor::Token::onPrimary, appearance);
    double z = zoom();
    // The size of one physical pixel in widget units: 0.5 at a scale factor of 2.
    double devicePixel = 1.0 / std::max(1, get_scale_factor());
    gint64 now = g_get_monotonic_time();
    // A group without an entry in fades_ is fully visible. Times are in microseconds and the curve
    // is given seconds.
    auto opacityOf = [&](const std::string& group) {
        for (const auto& [faded, start] : fades_) {
            if (faded == group) return VeskMotion::fadeIn.progress((now - start) / 1e6);
        }
        return 1.0;
    };
    auto text = [&](const std::string& words, const PageRect& frame, const VeskRGBA& colour) {
        auto layout = create_pango_layout(words);
        layout->set_font_description(tagFont());
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        setColour(cr, colour);
        cr->move_to(frame.x + (frame.width - w) / 2, frame.y + (frame.height - h) / 2);
        layout->show_in_cairo_context(cr);
    };
    for (const auto& box : boxes_) {
        PageRect r = viewRect(box.rect, z);
        bool outlined = false;
        if (const auto* fill = std::get_if<Box::Fill>(&box.style)) {
            setColour(cr, fill->colour, opacityOf(box.group));
            cr->rectangle(r.x, r.y, r.width, r.height);
            cr->fill();
        } else if (const auto* mark = std::get_if<Box::Mark>(&box.style)) {
            double opacity = opacityOf(box.group);
            if (mark->fill) {
                setColour(cr, *mark->fill, opacity);
                cr->rectangle(r.x, r.y, r.width, r.height);
                cr->fill();
            }
            // Zooming out must not make the underline vanish: thickness 1 at zoom 0.5 would be
            // 0.5, but is raised to 1 at scale factor 1. The line lies inside the bottom edge of
            // the box.
            double t = std::max(z * mark->thickness, devicePixel);
            setColour(cr, mark->underline, opacity);
            cr->rectangle(r.x, r.maxY() - t, r.width, t);
            cr->fill();
        } else {
            outlined = true;
            const auto* picked = std::get_if<Box::Picked>(&box.style);
            double w = picked ? 2 : 1.5;
            // The box's own radius is scaled and held between 0 and 8, then widened by half the
            // line so that the stroke's inner edge follows the box. For a picked box with radius 4
            // at zoom 1.5 that is 1 + 6 = 7.
            double radius = w / 2 + std::min(std::max(z * box.radius, 0.0), 8.0);
            double gw = r.width + w, gh = r.height + w;
            // The outline's path is the box grown by half the line width.
            roundedRectangle(cr, r.x - w / 2, r.y - w / 2, gw, gh, std::min(radius, gw / 2), std::min(radius, gh / 2));
            // Outlines take no part in fading; they are drawn at full opacity even if their group
            // has an entry.
            setColour(cr, outline);
            cr->set_line_width(w);
            cr->stroke();
            if (picked) {
                PageRect b = badgeFrame(r);
                setColour(cr, badge);
                roundedRectangle(cr, b.x, b.y, b.width, b.height, 8, 8);
                cr->fill();
                text(std::to_string(picked->index), b, badgeText);
            }
        }
        // Drawn in the same turn as its box, so boxes later in the list can cover it. Outlined
        // boxes get a filled background behind the tag; fills and marks get bare white text.
        if (box.tag && !box.tag->empty()) {
            auto layout = create_pango_layout(*box.tag);
            layout->set_font_description(tagFont());
            int tw = 0, th = 0;
            layout->get_pixel_size(tw, th);
            PageRect frame = tagFrame(r, tw, width);
            if (outlined) {
                setColour(cr, badge);
                roundedRectangle(cr, frame.x, frame.y, frame.width, frame.height, 5, 5);
                cr->fill();
            }
            text(*box.tag, frame, outlined ? badgeText : VeskRGBA{1, 1, 1, 1});
        }
    }
}

}  // namespace vesk

#include "ui/composer/send_flight_layer.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"

namespace vesk {

SendFlightLayer::SendFlightLayer(SendFlightCenter& center, std::optional<double> pinnedTime, std::function<bool()> isShown)
    : center_(center), pinnedTime_(pinnedTime), isShown_(std::move(isShown)) {
    set_can_target(false);
    set_can_focus(false);
    accessibility::hide(*this);
    links_ += center_.flight.observe([this] { followFlight(); });
    links_ += center_.acknowledgment.observe([this] { followAcknowledgment(); });
    followFlight();
    followAcknowledgment();
    // Disposed by its parent first: the capsule and the ticks must go while the widget still exists.
}

void SendFlightLayer::release() {
    links_.cut();
    if (!gobj()) return;
    tick_.stop();
    ackTick_.stop();
    if (ack_) ack_->unparent();
    ack_ = nullptr;
}

void SendFlightLayer::size_allocate_vfunc(int width, int, int) {
    if (!ack_) return;
    int min = 0, nat = 0, b1 = 0, b2 = 0;
    ack_->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    int w = std::min(nat, width);
    int hMin = 0, h = 0;
    ack_->measure(Gtk::Orientation::VERTICAL, w, hMin, h, b1, b2);
    ack_->size_allocate(Gtk::Allocation((width - w) / 2, 90, w, h), -1);
}

std::optional<double> SendFlightLayer::time() const {
    if (!center_.flight.get()) return std::nullopt;
    if (pinnedTime_) return pinnedTime_;
    if (!startedAt_) return 0.0;
    return std::min((g_get_monotonic_time() - *startedAt_) / 1e6, SendFlightCenter::gone);
}

void SendFlightLayer::followFlight() {
    startedAt_.reset();
    if (center_.flight.get() && !pinnedTime_) {
        startedAt_ = g_get_monotonic_time();
        tick_.startIfIdle(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            return center_.flight.get().has_value();
        });
    }
    queue_draw();
}

// The capsule drops in over 0.2 s (a plain 0.12 s fade with reduced motion) and lifts out over 0.18 s.
void SendFlightLayer::followAcknowledgment() {
    const auto& shown = center_.acknowledgment.get();
    bool wanted = shown && isShown_();
    double now = VeskFade::now();
    if (wanted && (!ack_ || ackID_ != shown->id)) {
        if (ack_) ack_->unparent();
        ack_ = capsule(shown->projectName);
        ackID_ = shown->id;
        ackReduced_ = shown->reduceMotion;
        ackFade_ = VeskFade(0);
        ackFade_.set(1, VeskAnimation{VeskAnimation::Curve::easeOut, ackReduced_ ? 0.12 : 0.2}, now);
    } else if (!wanted && ack_) {
        ackFade_.set(0, VeskAnimation{VeskAnimation::Curve::easeOut, 0.18}, now);
    }
    auto settle = [this] {
        queue_draw();
        if (ack_ && ackFade_.target() == 0 && !ackFade_.moving(VeskFade::now())) {
            ack_->unparent();
            ack_ = nullptr;
        }
    };
    whileMoving(*this, ackTick_, ackFade_, settle);
    settle();
    queue_allocate();
}

Gtk::Widget* SendFlightLayer::capsule(const std::string& projectName) {
    auto* capsule = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    capsule->add_css_class("vesk-flight-ack");
    capsule->add_css_class("vesk-elevation-e3");
    auto* check = Gtk::make_managed<Gtk::Image>();
    check->set_from_icon_name(symbols::iconName("checkmark.circle.fill"));
    capsule->append(*check);
    auto* text = Gtk::make_managed<Gtk::Label>("Sent to " + projectName);
    text->set_ellipsize(Pango::EllipsizeMode::END);
    capsule->append(*text);
    capsule->set_can_target(false);
    capsule->set_parent(*this);
    return capsule;
}

void SendFlightLayer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (double level = ackFade_.level(VeskFade::now()); ack_ && level > 0.001) {
        snapshot->push_opacity(std::min(level, 1.0));
        snapshot->save();
        if (!ackReduced_) {
            graphene_point_t lift = GRAPHENE_POINT_INIT(0, static_cast<float>(-6 * (1 - std::min(level, 1.0))));
            gtk_snapshot_translate(snapshot->gobj(), &lift);
        }
        snapshot_child(*ack_, snapshot);
        snapshot->restore();
        snapshot->pop();
    }
    const auto& flight = center_.flight.get();
    auto now = time();
    if (!flight || !now || !isShown_()) return;
    double t = flight->reverse ? std::max(SendFlightCenter::arrival - *now, 0.0) : *now;
    auto frame = SendFlightCenter::frame(t, flight->from, flight->to);
    double opacity = flight->reverse ? 1 : frame.opacity;
    if (opacity <= 0) return;
    const Rect& r = frame.rect;
    auto appearance = DesignSystem::shared().appearance();
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    cairo_t* cr = cairo->cobj();
    cairo_push_group(cr);
    // The raised paper with a soft shadow.
    cairo_shapes::roundedRect(cr, r.x, r.y + 3, r.width, r.height, frame.cornerRadius);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_fill(cr);
    cairo_shapes::roundedRect(cr, r.x, r.y, r.width, r.height, frame.cornerRadius);
    cairo_shapes::setSource(cr, vesk_color::value(VeskColor::Token::paperRaised, appearance));
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, r.x + 8, r.y + (r.height - 18) / 2);
    seal_view::draw(cr, flight->pigment, seal_view::Options{flight->monogram, 18});
    cairo_restore(cr);
    auto layout = create_pango_layout(flight->text);
    layout->set_font_description(vesk_font::system(12.5, Pango::Weight::SEMIBOLD));
    layout->set_width(static_cast<int>(std::max(r.width - 44, 0.0) * PANGO_SCALE));
    layout->set_ellipsize(Pango::EllipsizeMode::END);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cairo_move_to(cr, r.x + 34, r.y + (r.height - textHeight) / 2);
    cairo_shapes::setSource(cr, vesk_color::value(VeskColor::Token::ink, appearance));
    pango_cairo_show_layout(cr, layout->gobj());
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, frame.contentOpacity);
    cairo_pop_group_to_source(cr);
    cairo_reset_clip(cr);
    cairo_paint_with_alpha(cr, opacity);
}

}  // namespace vesk

#pragma once
// Draws what the send-flight center publishes over the whole window: the paper slip on its way
// from the note to its tray row or project card, and the "Sent to" acknowledgment. Takes no
// pointer input and is hidden from accessibility.

#include <functional>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/composer/send_flight_center.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/pass_through_layer.h"

namespace vesk {

class SendFlightLayer : public PassThroughLayer {
public:
    SendFlightLayer(SendFlightCenter& center, std::optional<double> pinnedTime, std::function<bool()> isShown);

    // The slip's moment on its path now; none without a slip.
    std::optional<double> time() const;
    Gtk::Widget* acknowledgment() const { return ack_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void followFlight();
    void followAcknowledgment();
    Gtk::Widget* capsule(const std::string& projectName);
    void release();

    SendFlightCenter& center_;
    std::optional<double> pinnedTime_;
    std::function<bool()> isShown_;
    std::optional<gint64> startedAt_;
    FrameTick tick_;
    Gtk::Widget* ack_ = nullptr;  // stays while it fades out
    std::string ackID_;
    bool ackReduced_ = false;
    VeskFade ackFade_;
    FrameTick ackTick_;
    Subscriptions links_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

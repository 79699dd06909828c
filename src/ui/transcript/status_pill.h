#pragma once
// The one-word state of a thread as a small pill: icon and label on a tinted rounded fill. A
// running thread's pill counts the time since its turn began, once a second.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"

#include "core/timeline/thread_status.h"

namespace vesk {

class StatusPill : public Gtk::Box {
public:
    StatusPill(const ThreadStatus& status, double height);

    void setStatus(const ThreadStatus& status);
    // Lets the label be cut at its end where the row has no room, the whole of it as the tooltip.
    void setShortens(bool shortens);
    const ThreadStatus& status() const { return status_; }
    // The label as shown, the elapsed time of a running pill included.
    std::string text() const;

    // "Running", "No activity for 4 min", "Done in 42 s", "Needs you", "Stopped", "Failed", "Changes undone", "Ready".
    static std::string label(const ThreadStatus& status);

private:
    void rebuild();
    void tick();

    ThreadStatus status_;
    double height_;
    bool shortens_ = false;
    Gtk::Label* label_ = nullptr;
    Gtk::Label* elapsed_ = nullptr;
    Subscriptions clock_;
};

}  // namespace vesk

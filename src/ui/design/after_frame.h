#pragma once
// Follow-ups that read a widget's layout: they run once its next frame is laid out and drawn,
// also while frames run back to back (an idle then never runs).

#include <gtkmm/widget.h>
#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

namespace vesk::after_frame {

// Runs `work` once after the next frame of `widget`'s clock; a widget not in a window yet waits for
// its first frame there. Disconnect to cancel.
sigc::connection once(Gtk::Widget& widget, sigc::slot<void()> work);

}  // namespace vesk::after_frame

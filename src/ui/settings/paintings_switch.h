#pragma once
// The switch for fetching the paintings from the museum, as the walk-through's privacy page and the
// Privacy pane show it beside the sentence that names the museum.

#include <gtkmm/switch.h>

namespace vesk {

class GalleryModel;

namespace paintings_switch {

inline constexpr const char* kSentence = "Paintings are fetched from the Art Institute of Chicago";

// A switch that follows and sets the gallery's fetching, read by screen readers as the sentence.
Gtk::Switch* make(GalleryModel& gallery);

}  // namespace paintings_switch
}  // namespace vesk

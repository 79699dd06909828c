/*
 * Makes a switch tied both ways to the gallery's setting for fetching paintings.
 */
#include "ui/settings/paintings_switch.h"

#include <sigc++/adaptors/track_obj.h>

#include "core/gallery/gallery_model.h"
#include "ui/design/accessibility.h"

namespace vesk::paintings_switch {

Gtk::Switch* make(GalleryModel& gallery) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_name("fetches-paintings");
    toggle->set_valign(Gtk::Align::CENTER);
    toggle->set_active(gallery.fetchesPaintings().get());
    accessibility::label(*toggle, kSentence);
    toggle->property_active().signal_changed().connect([toggle, &gallery] {
        // Writes only when the two differ, so that a change coming from the gallery, which also
        // moves the switch, is not sent back to it.
        if (toggle->get_active() != gallery.fetchesPaintings().get()) gallery.setFetchesPaintings(toggle->get_active());
    });
    // Changed elsewhere (the other view), the switch follows; its end cuts the link.
    gallery.observe(
        sigc::track_obj([toggle, &gallery] { toggle->set_active(gallery.fetchesPaintings().get()); }, *toggle));
    return toggle;
}

}  // namespace vesk::paintings_switch

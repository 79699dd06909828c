#pragma once
// The layout manager of the start page's salon of cards.

#include <gtkmm/layoutmanager.h>

#include "core/startpagescreen/salon_layout.h"
#include "ui/design/fade.h"

namespace vesk {

// Places its children by their salon roles (set with `setRole`). Moved, they go from where they
// stood to their new places; a leaving child stays where it stood, out of the others' way.
class SalonLayoutManager : public Gtk::LayoutManager {
public:
    static Glib::RefPtr<SalonLayoutManager> create();
    static void setRole(Gtk::Widget& child, SalonRole role);
    // The children of `salon` shown now set off from where they stand, over `animation`.
    void move(Gtk::Widget& salon, const VeskAnimation& animation);
    // False when the child shows nowhere, so that it can go at once.
    bool leave(Gtk::Widget& child);
    const VeskFade& motion() const { return motion_; }

protected:
    SalonLayoutManager();
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;

private:
    VeskFade motion_{1};
};

}  // namespace vesk

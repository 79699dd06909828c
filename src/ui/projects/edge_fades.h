#pragma once
// Paper fading over the edges of a scrolled view, on the sides where more content lies beyond:
// 20 points at the top and the sides, 40 at the bottom. It takes no pointer events.

#include <gtkmm/widget.h>

#include "core/base/geometry.h"

namespace vesk {

class EdgeFades : public Gtk::Widget {
public:
    struct Sides {
        bool top = false, bottom = false, leading = false, trailing = false;
        bool operator==(const Sides&) const = default;
    };
    // The sides of the visible bounds behind which more of a document of `document` size lies.
    static Sides sides(const Rect& visible, Size document);

    EdgeFades();
    void setSides(Sides sides);
    const Sides& shownSides() const { return sides_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Sides sides_;
};

}  // namespace vesk

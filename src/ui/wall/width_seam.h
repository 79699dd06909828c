#pragma once
// The thin handle at a column's edge that sets the column's width. While it is dragged the width
// follows the pointer, snapped; the preference is written once, when the drag ends, and a double
// click writes the default back.

#include <functional>
#include <optional>

#include <gtkmm/box.h>

namespace vesk {

class Preferences;

class WidthSeam : public Gtk::Box {
public:
    struct Width {
        const char* key;  // the preference that keeps it
        double byDefault;
        // The width for a pointer at `pointerX` in the root's coordinates.
        std::function<double(double pointerX)> underPointer;
    };
    // Called as the width changes: with the width once it is kept, with nothing while it is dragged.
    using Changed = std::function<void(std::optional<double> kept)>;

    // The pointer is followed in `root`'s coordinates, and the seam moves with the width it sets.
    WidthSeam(Gtk::Widget& root, Preferences& preferences, Width width, Changed changed);

    // The width under the pointer while dragged.
    std::optional<double> dragged() const { return dragged_; }
    double kept() const;

    void drag(double pointerX);
    void endDrag();
    void reset();

private:
    void keep(double width);
    double pointerX(double x, double y);

    Gtk::Widget& root_;
    Preferences& preferences_;
    Width width_;
    Changed changed_;
    std::optional<double> dragged_;
    // Where the pointer went down, until it has travelled far enough to drag.
    std::optional<double> pressedAt_;
};

}  // namespace vesk

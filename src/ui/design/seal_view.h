#pragma once
// The seal of a project, page or thread: a rounded square in its pigment with a monogram, sheen,
// edge and top highlight, and the marks of its agent's state around it.

#include <cairo.h>
#include <string>

#include <gtkmm/widget.h>

#include "core/seals/seal_pigment.h"
#include "ui/design/vesk_color.h"

namespace vesk {

enum class SealState { plain, running, quiet, needsYou, done, failed };

namespace seal_view {

double cornerRadius(double size);
double monogramSize(double size, int characters);

struct Options {
    std::string monogram;
    double size = 22;
    SealState state = SealState::plain;
    bool onWall = false;
    VeskColor surface{VeskColor::Token::paper};
};

// Draws the seal with its square at (0, 0); marks may reach outside it.
void draw(cairo_t* cairo, SealPigment pigment, const Options& options, const VeskAppearance& appearance);

}  // namespace seal_view

class Seal : public Gtk::Widget {
public:
    Seal(SealPigment pigment, seal_view::Options options);

    void setState(SealState state);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    SealPigment pigment_;
    seal_view::Options options_;
};

}  // namespace vesk

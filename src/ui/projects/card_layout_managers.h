#pragma once
// The list's three layouts as GTK layout managers over core/projectsscreen's arithmetic: equal
// columns for the at-work cards, justified rows for this week's cards (each asks for a width with
// `setPreferredWidth`), and wrapping rows of pills.

#include <gtkmm/layoutmanager.h>
#include <gtkmm/widget.h>

#include "core/projectsscreen/card_layouts.h"

namespace vesk {

// The width a card asks for in justified rows; 200 when it sets none.
void setPreferredWidth(Gtk::Widget& card, double width);
double preferredWidth(const Gtk::Widget& card);
// Justified and flow rows keep what a card measured until its content changes or the styles
// reload; call this after changing a card's content.
void forgetMeasures(Gtk::Widget& card);

class CardRowsLayout : public Gtk::LayoutManager {
public:
    enum class Kind { grid, justified, flow };
    static Glib::RefPtr<CardRowsLayout> create(Kind kind, double spacing, double minimumWidth = 0);

    // Where each visible child goes in a width.
    card_layouts::Placed placed(const Gtk::Widget& container, double width) const;

protected:
    CardRowsLayout(Kind kind, double spacing, double minimumWidth);
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                       int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;

private:
    int minimumWidth(Gtk::Widget& child) const;
    card_layouts::Size naturalSize(Gtk::Widget& child) const;

    Kind kind_;
    double spacing_;
    double minimumWidth_;
};

}  // namespace vesk

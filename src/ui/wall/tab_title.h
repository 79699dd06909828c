#pragma once
// A tab's title on one line at its full width. A title longer than its room fades out over its
// last 16 points instead of ending in an ellipsis. Drawn in two looks, the wall's and the
// selection label's, cross-faded by a level (0 the wall's, 1 the label's).

#include <string>

#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "ui/design/vesk_color.h"

namespace vesk {

class TabTitle : public Gtk::Widget {
public:
    struct Look {
        VeskColor color{VeskColor::Token::onWall};
        Pango::Weight weight = Pango::Weight::NORMAL;
        double opacity = 1;
        bool operator==(const Look&) const = default;
    };
    static constexpr double fadeWidth = 16;

    TabTitle();

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    // One look: the same on the wall and on the label.
    void setLooks(const Look& wall, const Look& label);
    void setLook(const Look& look) { setLooks(look, look); }
    void setLevel(double level);
    double level() const { return level_; }
    // Whether the title is longer than its room, so that its end fades.
    bool fades() const;

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // The two looks' layouts, remade when the text or the style's font changes.
    void prepare() const;

    std::string text_;
    Look looks_[2];
    double level_ = 0;
    mutable Glib::RefPtr<Pango::Layout> layouts_[2];
    mutable std::string font_;
};

}  // namespace vesk

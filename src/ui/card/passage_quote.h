#pragma once
// A kept quote clamped to a number of lines: the end of the last shown line fades out when the
// quote is longer, and a thin rule runs down its leading edge. The kept section and the history
// views' visit rows show kept passages with it.

#include <string>

#include <pangomm/layout.h>

#include "ui/design/height_for_width.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class PassageQuote : public HeightForWidth {
public:
    static constexpr double kInset = 10;
    static constexpr double kRule = 2;
    static constexpr double kFade = 56;

    // Sizes at text scale 1.
    PassageQuote(std::string text, int lines, double size, double lineHeight, VeskColor colour, bool italic);

    // The line height in use, scaled.
    double lineHeight() const { return lineHeight_; }
    // The height of the whole quote laid out at a width.
    double fullHeight(int width) const;
    // Whether the quote is longer than its lines at a width.
    bool isCut(int width) const;

protected:
    Extent widths() const override;
    Extent heightsFor(int width) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Glib::RefPtr<Pango::Layout> layout(int width) const;

    std::string text_;
    int lines_;
    double size_;
    double lineHeight_;
    VeskColor colour_;
    bool italic_;
};

}  // namespace vesk

#pragma once
// The visible lines of one hunk as rows 18 high: tints across the whole width, the gutter, and a
// code column that scrolls sideways on its own. One accessible element whose label reads every
// line ("added line 3: …").

#include <string>
#include <vector>

#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "core/base/lifetime.h"
#include "core/diff/file_diff.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class DiffLines : public Gtk::Overlay {
public:
    explicit DiffLines(std::vector<DiffLine> lines);

    const std::vector<DiffLine>& lines() const { return lines_; }
    // The spoken form of the rows.
    static std::string spoken(const std::vector<DiffLine>& lines);
    // The code cell's text and emphasis (a single space for an empty line; emphasis ranges that
    // end past the text or cut a character are left out).
    static Glib::ustring cellText(const DiffLine& line);
    static Pango::AttrList cellAttributes(const DiffLine& line, const VeskAppearance& appearance);

private:
    class Rows;
    class Fade;

    void restyle();

    std::vector<DiffLine> lines_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Fixed code_;
    std::vector<Gtk::Label*> cells_;
    Subscriptions designChanged_;
};

}  // namespace vesk

#pragma once
// The resting address as words: the host, the folders and the last part. Short of room the path
// gives way first, the folders before the last part, and the host last: its registrable domain
// always stays whole, and so does the widget's least width.

#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include "ui/design/children.h"

namespace vesk {

class AddressWords : public Gtk::Widget {
public:
    AddressWords();

    // Shows another address; a part whose text is unchanged is left as it is.
    void show(const std::string& host, const std::vector<std::string>& path);

    // The widths the three parts get in `width`, from their natural and least widths: never below
    // the least, the folders giving way first, then the last part, then the host.
    struct Part {
        int natural = 0, least = 0;
    };
    struct Widths {
        int host = 0, folders = 0, last = 0;
    };
    static Widths share(int width, Part host, Part folders, Part last);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    std::vector<Gtk::Label*> parts() const;
    // The host's widths, its least being what of it always shows.
    Part measuredHost() const;

    Gtk::Label host_;
    Gtk::Label slash_;
    Gtk::Label folders_;
    Gtk::Label last_;
    std::string leastHost_;
    children::Teardown teardown_{*this};
};

}  // namespace vesk

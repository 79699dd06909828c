#pragma once
// The resting address as words: the host, the folders and the last part. Short of room the folders
// give way first, so the address is cut in its middle while its host and its end stay in sight.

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

    // The widths the three parts get in `width`, from their natural and least widths.
    struct Part {
        int natural = 0, least = 0;
    };
    struct Widths {
        int host = 0, folders = 0, last = 0;
    };
    static Widths share(int width, Part host, Part folders, Part last);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    std::vector<Gtk::Label*> parts() const;

    Gtk::Label host_;
    Gtk::Label slash_;
    Gtk::Label folders_;
    Gtk::Label last_;
    children::Teardown teardown_{*this};
};

}  // namespace vesk

#pragma once
// A changed file's path on one line: the folder dim and the name in ink when both fit, otherwise
// the name alone, cut in the middle when even that is too wide. Monospaced, at a size the caller
// gives (not scaled by the text size).

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include "ui/design/children.h"

namespace vesk {

class PathLabel : public Gtk::Widget {
public:
    PathLabel(const std::string& path, double size);

    // "Sources/App/" and "Main.txt"; the folder is empty for a path without "/".
    static std::pair<std::string, std::string> split(const std::string& path);
    bool showsFullForm() const { return full_.get_child_visible(); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void release();

    Gtk::Box full_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Label folder_, name_, shortName_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

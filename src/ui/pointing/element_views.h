#pragma once
// The pieces of element chips and their popover: a square picture loaded off the main loop, a
// line that fades where it is cut, and the card that shows what a task will carry of an element.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/picture.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/pointing/pointed_element.h"
#include "ui/design/children.h"
#include "ui/design/fixed_size.h"

namespace vesk {

namespace pointing_styles {
// The stylesheet of the pointing views, added once.
void install();
}  // namespace pointing_styles

namespace pointed_element_views {
// What the receiving agent gets of an element sent without its picture.
std::string detailsOnlyLine(const PointedElement& element, const std::string& agentName);
// The frame of a picture of W × H points in the popover: never larger, at most 320 × 200.
std::pair<int, int> pictureFrame(double width, double height);
// A picture file's texture, read off the main loop; `done` gets none for a missing or bad file.
void load(const std::optional<std::filesystem::path>& file, std::function<void(Glib::RefPtr<Gdk::Texture>)> done,
          Lifetime::Watch alive);
}  // namespace pointed_element_views

// A picture file drawn to fit a square of `side` points, or with `framed`, at its own size within
// the popover's frame (nothing is shown until it loads).
class ElementThumbnail : public FixedSize {
public:
    ElementThumbnail(std::optional<std::filesystem::path> file, double side, bool framed = false);
    bool hasPicture() const { return static_cast<bool>(texture_); }

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double width_, height_;
    bool framed_;
    Glib::RefPtr<Gdk::Texture> texture_;
    Gtk::Widget* placeholder_ = nullptr;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] {
                                     life_.end();
                                     children::unparentAll(*this);
                                     placeholder_ = nullptr;
                                 }};
};

// One line at its natural width, at most `maxWidth` wide; a longer one fades out at the end.
class FadingLine : public Gtk::Widget {
public:
    FadingLine(Gtk::Widget& content, double maxWidth);
    bool fades() const;

protected:
    void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    int natural() const;
    Gtk::Widget* content_;
    double maxWidth_;
    children::Teardown teardown_{*this, [this] {
                                     children::unparentAll(*this);
                                     content_ = nullptr;
                                 }};
};

// "What will be sent": the element's picture or the details-only sentence, the file chooser when
// the source is ambiguous, and the exact block.
// A small button that takes clicks `reach` points beyond its frame on every side, so a 10 pt
// glyph is easy to hit without taking more room in its row.
class ReachingButton : public Gtk::Button {
public:
    ReachingButton(double side, double reach);

private:
    bool contains_vfunc(double x, double y) const override;
    double reach_;
};

class PointedElementPopover : public Gtk::Box {
public:
    static constexpr double width = 348;
    PointedElementPopover(const PointedElement& element, const std::string& facts, bool detailsOnly,
                          const std::string& agentName, std::function<void(const SourceRef&)> choose);
    ~PointedElementPopover() override;

private:
    Lifetime life_;
};

}  // namespace vesk

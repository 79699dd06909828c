#pragma once
// Small layout managers and views that limit or stack their children: `LayoutFence` stacks every
// child over the same bounds and `Fenced` is a widget laid out by it; `WidthCap` offers its first
// child at most a width; `ShortName` is a one-line name at most a width wide, cut in the middle;
// `FirstFitting` shows the first of its variants that fits; `Keyed` rebuilds costly content only
// when its key changes; `WidthFirst` asks its child's width without a height; `onFirstLine` sets a
// mark level with the first line of a text beside it; `naturalWidth` and `placeAtLeast` measure and
// place a child for a view that lays out its children by hand.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/layoutmanager.h>
#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "ui/design/children.h"

namespace vesk {

class LayoutFence : public Gtk::LayoutManager {
public:
    static Glib::RefPtr<LayoutFence> create();

protected:
    LayoutFence();
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                       int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;
};

// Children stacked by a `LayoutFence`: each at the top-left corner, offered the whole bounds.
class Fenced : public Gtk::Widget {
public:
    Fenced();
    explicit Fenced(Gtk::Widget& child);

    void add(Gtk::Widget& child);

private:
    children::Teardown teardown_{*this};
};

// `mark` in the middle of a slot one line of text in `textClasses` tall, so that a row that starts
// the slot and the text at the same top keeps the mark on the text's first line at every text size.
Gtk::Widget* onFirstLine(Gtk::Widget& mark, const std::vector<Glib::ustring>& textClasses);

// The width `widget` asks for on one line, whatever its height.
int naturalWidth(Gtk::Widget& widget);

// Allocates `child` at `frame` rounded to whole points, grown to the least width and height it asks for.
void placeAtLeast(Gtk::Widget& child, const Rect& frame);

class WidthCap : public Gtk::LayoutManager {
public:
    // `clips`: a child that cannot shrink to the cap keeps its least width, starting at the
    // leading edge, and the holder (with overflow hidden) cuts off the rest.
    static Glib::RefPtr<WidthCap> create(int cap, bool clips = false);
    int cap() const { return cap_; }

protected:
    WidthCap(int cap, bool clips);
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                       int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;

private:
    int cap_;
    bool clips_;
};

// Offers its first child's width as if no height were given, so a row does not measure a wrapping
// label again at trial widths for each height it is offered; baselines pass through.
class WidthFirst : public Gtk::LayoutManager {
public:
    static Glib::RefPtr<WidthFirst> create();
    // `child` held by a widget laid out this way.
    static Gtk::Widget* wrap(Gtk::Widget& child);

protected:
    WidthFirst();
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                       int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;
};

// Shows the first of its children, in the order added, whose natural width fits; the last when
// none does.
class FirstFitting : public Gtk::Widget {
public:
    FirstFitting();

    void add(Gtk::Widget& child);
    // The child shown at a width.
    Gtk::Widget* choose(int width) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    children::Teardown teardown_{*this};
};

// A name on one line, at most `maxWidth` wide, with an ellipsis in the middle when cut. Font and
// colour come from the surrounding style.
class ShortName : public Gtk::Widget {
public:
    ShortName(const std::string& name, int maxWidth);

    void setName(const std::string& name);
    Gtk::Label& label() { return label_; }

private:
    Gtk::Label label_;
    children::Teardown teardown_{*this};
};

// Holds content built for a key; a new key rebuilds it, an equal key keeps what was built, even
// when the caller passes a newer builder.
template <typename Key>
class Keyed : public Gtk::Widget {
public:
    using Build = std::function<Gtk::Widget*()>;  // a managed widget

    Keyed() { set_layout_manager(LayoutFence::create()); }

    void update(const Key& key, const Build& build) {
        if (content_ && key == key_) return;
        if (content_) content_->unparent();
        key_ = key;
        content_ = build ? build() : nullptr;
        if (content_) content_->set_parent(*this);
    }
    Gtk::Widget* content() const { return content_; }

private:
    void release() {
        if (content_) content_->unparent();
        content_ = nullptr;
    }

    Key key_{};
    Gtk::Widget* content_ = nullptr;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

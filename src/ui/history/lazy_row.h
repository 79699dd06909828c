#pragma once
// A timeline row that builds its content only once the list places it near the visible part;
// until then it stands in at a given height. The list keeps far more rows than it shows.

#include <functional>
#include <string>
#include <vector>

#include "ui/design/child_sized.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class LazyRow : public ChildSized {
public:
    using Build = std::function<Gtk::Widget*()>;
    // The row's key and its content's height once laid out.
    using Measured = std::function<void(const std::string& key, int height)>;

    LazyRow();
    ~LazyRow() override;

    // Holds no content until placed in sight; `height` stands in meanwhile. A row known to show
    // on the first frame (`now`) builds at once, so the list places it at its own height.
    void bind(std::string key, Build build, int height, Measured measured, bool now = false);
    void unbind();
    // Builds its content now, if it has none yet.
    void build();
    const std::string& key() const { return key_; }
    Gtk::Widget* content() const { return content_; }
    // The controls of its content that take the focus, in order; the content is built first.
    std::vector<Gtk::Widget*> focusStops();
    // Focuses its first control, or its last; false when it holds none.
    bool focusStop(bool first);

    // Points beyond the list's visible part that still count as in sight.
    static constexpr int kReach = 32;

protected:
    const Gtk::Widget* sizedBy() const override { return content_; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    bool grab_focus_vfunc() override { return focusStop(true); }

private:
    bool inSight(int height);
    void place(Gtk::Widget* content);
    void unfocusHolder();
    void drop();

    std::string key_;
    Build build_;
    Measured measured_;
    int standIn_ = 0;
    Gtk::Widget* content_ = nullptr;
    bool settled_ = true;  // laid out at its content's height since it was built
    FrameTick tick_;
};

}  // namespace vesk

#pragma once
// A comparison drawn as a grid: a label column, one column per compared tab under a header of
// favicon, title and site, and a row per attribute. The columns scroll sideways under the label
// column and corner, which stay put, and a fade at the right edge tells that more follows. Arrow
// keys move between cells, Return shows a cell's source, Escape hands the keyboard to the reply
// box, and a favicon picked in the thread's header scrolls its column in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/comparison/comparison_grid.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/threads/comparison_record.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/height_for_width.h"

namespace vesk {

class ComparisonCellView;

class ComparisonTable : public HeightForWidthOf<Gtk::Box> {
public:
    using Position = ComparisonGrid::Position;

    ComparisonTable(ThreadContext context, std::string threadID, TabComparisonModel& model);

    // Shows a comparison: placeholder rows (`skeleton`), one row of failure notices (`shell`) or
    // its rows. The same comparison in the same form keeps what is built, scroll and focus.
    void show(const Comparison& comparison, bool skeleton, bool shell);

    double columnWidth() const;
    // How far the columns are scrolled to the left, and their full width with the label column.
    double scroll() const;
    double contentWidth() const;
    bool fading() const;
    std::optional<Position> cursor() const { return cursor_; }
    // The cell at a position; none for a failed column, the shell and placeholders.
    ComparisonCellView* cell(Position position) const;
    Gtk::Button* columnHead(int column) const;
    Gtk::Widget* rowLabel(int row) const;
    Gtk::ScrolledWindow& scroller() { return scroller_; }

protected:
    // Its width is the label column's and the columns scroll under it; its height is the grid's.
    Extent widths() const override;
    Extent heightsFor(int width) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    class Content;

    void build();
    Gtk::Widget* header(const Comparison::Tab& tab, int column);
    Gtk::Widget* labelCell(const std::string& label);
    Gtk::Widget* bodyCell(const Comparison::Row& row, const Comparison::Tab& tab, Position position, bool first);
    void watchCell(ComparisonCellView& cell, Position position);
    void moveCursor(std::optional<Position> next);
    void updateRings();
    void columnRequested();
    void release();
    // The model lives in the workspace; a table that outlives it leaves the model alone.
    bool modelGone() const { return workspaceAlive_.isOver(); }

    ThreadContext context_;
    std::string threadID_;
    TabComparisonModel& model_;
    Lifetime::Watch workspaceAlive_;
    Comparison comparison_;
    bool skeleton_ = false, shell_ = false, built_ = false;
    Gtk::ScrolledWindow scroller_;
    Content* content_ = nullptr;
    std::vector<std::vector<ComparisonCellView*>> cells_;  // [row][column]
    std::vector<Gtk::Button*> heads_;
    std::vector<Gtk::Widget*> labels_;
    std::optional<Position> cursor_;
    VeskFade appear_{1};
    FrameTick appearTick_;
    VeskFade reveal_{1};
    double revealFrom_ = 0, revealTo_ = 0;
    FrameTick revealTick_;
    Subscriptions observations_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

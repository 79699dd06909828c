#pragma once
// The wall's scrolling tab list: the new-tab row, loose tabs, group headers and their rows as the
// wall model lists them. Builds only the rows in and near view, draws the selection label under
// the selected row, parts the rows while a tab is dragged and draws the drop line. Reports its
// frame and scroll offset to the wall model; a double click below the rows opens a new tab. Rows
// that come into or leave the list fade with a 4-point rise; the list's edges fade while content
// lies beyond them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/wallscreen/wall_model.h"

namespace vesk {

class TabListView : public Gtk::ScrolledWindow {
public:
    TabListView(WallModel& wall, Gtk::Widget& wallSpace);
    ~TabListView() override;

    // The content that holds the rows (the accessible tab list).
    Gtk::Widget& rows();
    // Built row widgets, by item index, for tests.
    std::vector<Gtk::Widget*> builtRows() const;
    // Where the selection label was last drawn in the rows' coordinates; it glides to a newly
    // selected row with the selection mark's animation.
    std::optional<double> selectionLabelY() const;
    // How far the row at item `index` is shifted by the current drag.
    static double parting(const WallModel::Drag& drag, std::optional<int> landing, const std::vector<WallItem>& items, int index);
    // The top of the drop line in content coordinates.
    static double dropLineY(int landing, const WallModel::Drag& drag, const std::vector<WallItem>& items);

    // Which edges fade: content scrolled more than a point above the top, or below the bottom.
    struct Edges {
        bool top = false, bottom = false;
        bool operator==(const Edges&) const = default;
    };
    static Edges edges(double offset, double content, double visible);
    Edges edges() const;
    static constexpr double edgeFade = 20;
    // Rows still fading out after their item left the list.
    int leavingRows() const;
    // Whether rows arrive, leave or part, or the drop line or the label moves.
    bool moving() const;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    class Rows;
    Rows* rows_ = nullptr;
};

}  // namespace vesk

#pragma once
// The projects screen's list mode: projects at work in a grid of cards, this week's in justified
// rows, earlier ones as pills in an order the user picks. Cards are dimmed by the route preview
// and the find query; hover effects pause while the list scrolls under a still pointer.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/projectsscreen/project_sections.h"

namespace vesk {

class ProjectList : public Gtk::ScrolledWindow {
public:
    struct Input {
        std::vector<projects_screen::ListNode> nodes;
        std::optional<MapRoute> route;
        // The ids the query matched; none without a query.
        std::optional<std::set<std::string>> matches;
        std::vector<AreasFile::Area> areas;
        projects_screen::EarlierOrder order = projects_screen::EarlierOrder::newest;
        Date now = vesk::now();
    };
    struct Actions {
        std::function<void(const std::string& id)> open;
        std::function<void(const std::string& id)> newTask;
        std::function<void(projects_screen::EarlierOrder next)> changeOrder;
        std::function<Glib::RefPtr<Gio::MenuModel>(const std::string& id)> menu;
    };

    explicit ProjectList(Actions actions);
    ~ProjectList() override;

    // Rebuilds the cards when the sections changed; otherwise only their marks.
    void update(Input input);

    // The card of a project, for tests and the send flight.
    Gtk::Widget* card(const std::string& id) const;
    bool hoverSuspended() const { return hoverSuspended_; }

private:
    void rebuild(const projects_screen::ListSections& sections, const Input& input);
    void applyMarks(const Input& input);
    Gtk::Widget& header(const std::string& title, std::size_t count, Gtk::Widget* trailing = nullptr);
    Gtk::Button& makeCard(const projects_screen::ListNode& node, int kind, const Input& input);
    void setHoverSuspended(bool suspended);

    Actions actions_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    std::vector<std::vector<std::string>> shown_;  // ids per section, as built
    std::optional<projects_screen::EarlierOrder> shownOrder_;
    struct Card {
        Gtk::Button* button;
        bool dims;
    };
    std::map<std::string, Card> cards_;
    bool hoverSuspended_ = false;
    std::optional<std::pair<double, double>> lastPointer_;
};

}  // namespace vesk

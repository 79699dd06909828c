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

#include "core/projectmap/project_map_model.h"
#include "core/projectsscreen/project_sections.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class ProjectList : public Gtk::ScrolledWindow {
public:
    struct Input {
        std::vector<ProjectNode> nodes;
        std::optional<MapRoute> route;
        // The ids the query matched; none without a query.
        std::optional<std::set<std::string>> matches;
        std::vector<AreasFile::Area> areas;
        projects_screen::EarlierOrder order = projects_screen::EarlierOrder::newest;
        Date now = vesk::now();
    };
    struct Actions {
        // A click on a week card or pill.
        std::function<void(const std::string& id)> open;
        // A click on an at-work card or its "Answer" button.
        std::function<void(const ProjectNode& node)> openAtWork;
        std::function<void(const std::string& id)> newTask;
        std::function<void(projects_screen::EarlierOrder next)> changeOrder;
        std::function<Glib::RefPtr<Gio::MenuModel>(const std::string& id)> menu;
    };

    static projects_screen::ListNode listNode(const ProjectNode& node);

    explicit ProjectList(Actions actions);
    ~ProjectList() override;

    // Rebuilds the sections when their projects changed, a card when its node did; marks always.
    void update(Input input);

    // New route and find marks on the cards as they are.
    void mark(std::optional<MapRoute> route, std::optional<std::set<std::string>> matches);

    // The card of a project, for tests and the send flight.
    Gtk::Widget* card(const std::string& id) const;
    // The card's "New task" button, when it has one.
    Gtk::Button* newTaskButton(const std::string& id) const;
    bool hoverSuspended() const { return hoverSuspended_; }

private:
    enum class Kind { atWork, week, pill };
    struct Card {
        Gtk::Widget* surface = nullptr;
        Gtk::Button* button = nullptr;
        Gtk::Button* newTask = nullptr;
        Kind kind = Kind::week;
        ProjectNode node;
        std::optional<std::string> areaName;
        bool pointerOver = false;
        // The marks shown; none until the first are applied.
        std::optional<projects_screen::ListMarks> marks;
        // The marks' opacity: a new card takes it at once, a shown one eases to it.
        std::optional<VeskFade> opacity;
        FrameTick opacityTick;
    };

    void rebuild(const projects_screen::ListSections& sections, const Input& input);
    void applyMarks();
    void fadeTo(Card& card, double opacity);
    void dropCards();
    Gtk::Widget& header(const std::string& title, std::size_t count, Gtk::Widget* trailing = nullptr);
    Gtk::Widget& makeCard(const ProjectNode& node, Kind kind, const Input& input);
    Gtk::Widget* content(const Card& card);
    void setHoverSuspended(bool suspended);
    void showHover(Card& card);

    Actions actions_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    std::vector<std::vector<std::string>> shown_;  // ids per section, as built
    std::optional<projects_screen::EarlierOrder> shownOrder_;
    std::map<std::string, Card> cards_;
    std::optional<MapRoute> route_;
    std::optional<std::set<std::string>> matches_;
    bool hoverSuspended_ = false;
    std::optional<std::pair<double, double>> lastPointer_;
};

}  // namespace vesk

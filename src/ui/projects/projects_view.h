#pragma once
// The Projects surface of one window: the header (title, find field, map/list switch, zoom group,
// add folder, status line), the docked composer, the notice or no-match row, and the content: the
// map, the list, or the empty state. Made while the window shows Projects, dropped when it leaves.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/projectsscreen/map_keys.h"
#include "core/projectsscreen/project_sections.h"
#include "core/projectsscreen/screen_layout.h"
#include "core/projectsscreen/status_line.h"

namespace vesk {

class WorkspaceModel;
class ComposerNote;
class ProjectList;
class VeskField;
class VeskSegmented;

class ProjectsView : public Gtk::Box {
public:
    struct Options {
        // Asks the user for a folder to add ("Add folder").
        std::function<void()> addFolder;
        // Makes the map's content; without one the map mode shows the list.
        std::function<Gtk::Widget*()> makeMap;
    };

    ProjectsView(WorkspaceModel& workspace, std::shared_ptr<BrowserModel> browser, Options options);
    ~ProjectsView() override;

    // The ids the find query matches; none without a query.
    std::optional<std::set<std::string>> matches() const;
    // The map projects' list nodes, in map-project order.
    std::vector<projects_screen::ListNode> nodes() const;
    std::string subtitle() const;
    std::optional<projects_screen::NoticeKind> notice() const;

    // Parts, for tests.
    VeskField* findField() const { return findField_; }
    Gtk::Box* findFrame() const { return findFrame_; }
    ProjectList* list() const { return list_; }
    Gtk::Label& subtitleLabel() { return subtitle_; }
    ProjectsStatusLine& statusLine() { return *statusLine_; }
    bool arranging() const { return arrangingTimer_.isPending(); }
    // The 1.2 s that a new arrangement shows as arranging.
    std::chrono::milliseconds arrangingFor{1200};

private:
    void allocated(int width);
    void buildHeader();
    Gtk::Widget* zoomGroup();
    void refreshStatus();
    void refreshContent();
    void refreshNotice();
    void refreshZoom();
    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const;
    void installMenuActions();
    void followWidth(int width);
    void focusFindField();
    void release();
    void arrangementDidChange();
    const AgentProject* project(const std::string& id) const;

    WorkspaceModel& workspace_;
    std::shared_ptr<BrowserModel> browser_;
    Options options_;
    std::unique_ptr<ProjectsStatusLine> statusLine_;

    Gtk::Box header_{Gtk::Orientation::VERTICAL};
    Gtk::Box controls_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box statusRow_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Label subtitle_;
    VeskField* findField_ = nullptr;
    Gtk::Box* findFrame_ = nullptr;
    Gtk::Label* matchCount_ = nullptr;
    VeskSegmented* modeSwitch_ = nullptr;
    Gtk::Widget* zoom_ = nullptr;
    Gtk::Label* percent_ = nullptr;
    Gtk::Box band_{Gtk::Orientation::VERTICAL};
    ComposerNote* note_ = nullptr;
    Gtk::Box noticeSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box content_{Gtk::Orientation::VERTICAL};
    ProjectList* list_ = nullptr;
    Gtk::Widget* map_ = nullptr;
    std::optional<int> widthClass_;
    std::string shownContent_;
    bool released_ = false;
    OwnedTimer arrangingTimer_;
    bool updatingQuery_ = false;
    std::vector<sigc::connection> observations_;
    sigc::connection deferred_;
    sigc::connection widthFollow_;
    int width_ = 0;
};

}  // namespace vesk

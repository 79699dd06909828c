#pragma once
// The Projects surface's header: the title, the find field, the map/list switch, the zoom group, add
// folder, and the status line under them; what shows follows the width the surface is given.

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "ui/design/children.h"
#include "ui/projects/projects_find.h"
#include "ui/projects/projects_services.h"
#include "ui/projects/projects_status_row.h"

namespace vesk {

class VeskField;
class VeskSegmented;

class ProjectsHeader : public Gtk::Box {
public:
    // What the header asks of the surface that holds it.
    class Host {
    public:
        virtual void addFolder() = 0;
        // Escape in the find field: the keys go back to the surface.
        virtual void leaveFind() = 0;

    protected:
        ~Host() = default;
    };

    // Room the window's own buttons take over the surface's leading and trailing top corners.
    struct Room {
        double leading = 0;
        double trailing = 0;
    };

    ProjectsHeader(ProjectsServices services, const ProjectMapModel& mapModel, const ProjectsFind& find, Host& host);

    // The controls and the title for the surface's width, clear of the window's buttons.
    void follow(int width, Room room);
    // The number of matches beside the find field, or the shortcut hint in its place.
    void showMatchCount(const ProjectsFind::Matches& found);
    ProjectsStatusRow& statusRow() { return statusRow_; }

    VeskField* findField() const { return findField_; }
    Gtk::Box* findFrame() const { return findFrame_; }
    Gtk::Label* findHint() const { return findHint_; }
    // The map/list switch on screen: with titles or icons only.
    VeskSegmented* modeSwitch() const;

private:
    void release();
    void observeScreen();
    void buildFindField();
    void buildModeSwitches();
    Gtk::Widget* zoomGroup();
    void refreshZoom();
    void refreshFindHint();
    void focusFindField();
    // Return in the find field opens the project when the query matches that one alone.
    bool openOnlyMatch();

    ProjectsServices services_;
    const ProjectsFind& find_;
    Host& host_;
    Gtk::Box* titleRow_ = nullptr;
    Gtk::Box controls_{Gtk::Orientation::HORIZONTAL, 8};
    ProjectsStatusRow statusRow_;
    VeskField* findField_ = nullptr;
    Gtk::Box* findFrame_ = nullptr;
    Gtk::Label* matchCount_ = nullptr;
    Gtk::Label* findHint_ = nullptr;
    VeskSegmented* modeSwitch_ = nullptr;
    VeskSegmented* modeIcons_ = nullptr;
    Gtk::Widget* zoom_ = nullptr;
    Gtk::Label* percent_ = nullptr;
    std::optional<int> widthClass_;
    bool findFocusWaiting_ = false;
    bool updatingQuery_ = false;
    Subscriptions observations_;
    Subscriptions deferred_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

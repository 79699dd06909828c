#pragma once
// The Projects surface's content: the notice or no-match row over it, and the map, the list or the
// empty state, one fading into the next when the mode changes.

#include <cstdint>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include "core/base/lifetime.h"
#include "core/projectsscreen/screen_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/projects/projects_map.h"

namespace vesk {

class ProjectList;

class ProjectsContent : public Gtk::Box {
public:
    // What the content asks of the surface that holds it.
    class Host {
    public:
        virtual void addFolder() = 0;

    protected:
        ~Host() = default;
    };

    ProjectsContent(ProjectsMap::Parts parts, Host& host);

    // The notice the map mode shows over the content: arranging, blocked folders, signing in, a failure.
    std::optional<projects_screen::NoticeKind> notice() const;
    void refreshNotice();
    // The content for the mode and the projects; the list is fed again only when its projects changed.
    void refresh();
    // A new arrangement shows as arranging on the map, also on one made meanwhile.
    void setArranging(bool arranging);
    // Lets go of what it shows, the map first: it reads the map model.
    void drop();

    ProjectsMap* map() const { return map_; }
    ProjectList* list() const { return list_; }

private:
    void release();
    void swapContent(const std::string& kind);
    Gtk::Widget* emptyContent(bool finding);
    void showList();
    void feedList(const std::vector<projects_screen::ListNode>& listed, const ProjectsFind::Matches& found);
    // Shows new content; `morph` (a change of mode) fades the one before out as this fades in.
    void showContent(Gtk::Widget* made, bool morph);
    void morphFrame();
    void endMorph();

    ProjectsMap::Parts parts_;
    Host& host_;
    Gtk::Box noticeSlot_{Gtk::Orientation::VERTICAL};
    // While the mode changes, the content before fades out over the next as it fades in.
    Gtk::Overlay content_;
    Gtk::Widget* leaving_ = nullptr;
    VeskFade morph_{1};
    FrameTick morphTick_;
    std::string shownContent_;
    ProjectList* list_ = nullptr;
    ProjectsMap* map_ = nullptr;
    bool arranging_ = false;
    // The projects' generation the list was last fed.
    std::optional<std::uint64_t> shownListGeneration_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk

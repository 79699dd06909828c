#pragma once
// The line under the Projects title: the subtitle, or a status capsule in its place. On a change of
// status the one before fades out as the next fades in, a capsule sliding 4 points from the leading
// side (fading only under reduced motion); the subtitle's numbers roll to each new value.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include "core/base/lifetime.h"
#include "core/projectsscreen/status_line.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/projects/projects_services.h"

namespace vesk {

class CountingLabel;

class ProjectsStatusRow : public Gtk::Box {
public:
    ProjectsStatusRow(ProjectsServices services, const ProjectMapModel& mapModel);

    // Shows the subtitle's new text and the status line's capsule, if it changed.
    void refresh();
    std::string subtitle() const;

    // The subtitle's text as drawn.
    CountingLabel& subtitleText() { return *subtitle_; }
    // The status capsule shown or coming, none while the subtitle shows.
    Gtk::Widget* capsule() const { return capsule_; }
    // What the line shows now and what fades out beside it, in the order drawn.
    std::vector<Gtk::Widget*> shown() const;
    ProjectsStatusLine& line() { return *statusLine_; }

private:
    Gtk::Widget* makeCapsule(const ProjectsStatusLine::Status& status);
    void swap(Gtk::Widget* next, bool nextSlides);
    void frame();

    ProjectsServices services_;
    const ProjectMapModel& mapModel_;
    std::unique_ptr<ProjectsStatusLine> statusLine_;
    Gtk::Overlay stage_;
    Gtk::Box* subtitleLine_ = nullptr;  // spoken as the subtitle's text
    CountingLabel* subtitle_ = nullptr;
    Gtk::Widget* capsule_ = nullptr;
    std::optional<ProjectsStatusLine::Status> shownStatus_;
    bool shownOnce_ = false;
    struct Fade {
        Gtk::Widget* widget;
        bool slides;
        bool leaving;
        VeskFade fade;
    };
    std::vector<Fade> fades_;
    FrameTick tick_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { life_.end(); }};
};

}  // namespace vesk

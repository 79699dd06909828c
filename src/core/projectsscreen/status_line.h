#pragma once
// The projects status line's state: which capsule shows (a finished change, a run, a failure, a
// waiting arrangement) and the life of a confirmation: announced, shown 8 s (longer while hovered)
// and undoable by Ctrl+Z only while it is on display.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/areas/project_areas_model.h"
#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/composer/composer_services.h"

namespace vesk {

class ProjectsStatusLine {
public:
    struct Status {
        enum class Kind { confirmation, arranging, failure, ready };
        Kind kind = Kind::ready;
        std::optional<ProjectAreasModel::Confirmation> confirmation;
        int count = 0;
        std::string message;
        bool signIn = false;
        bool operator==(const Status&) const = default;
    };

    static constexpr std::chrono::milliseconds kShowFor{8000};

    // `undoKey` names the Undo shortcut in the announcement ("Ctrl+Z").
    ProjectsStatusLine(ProjectAreasModel& areas, ProjectsScreenState& screen, std::string undoKey);
    ~ProjectsStatusLine();
    ProjectsStatusLine(const ProjectsStatusLine&) = delete;
    ProjectsStatusLine& operator=(const ProjectsStatusLine&) = delete;

    // The capsule to show; none shows the subtitle.
    std::optional<Status> status() const;
    static std::optional<Status> status(const ProjectAreasModel& areas, const std::optional<std::string>& shown);

    // The pointer rests on the line: the confirmation stays, and gets another 8 s when it leaves.
    void setHovering(bool hovering);
    // Installs the guarded undo as the window's hook: it undoes only the confirmation on display.
    void installUndo();

    const std::optional<std::string>& shownConfirmation() const { return shared_->shown; }
    bool isTimerRunning() const { return timer_.isPending(); }
    std::chrono::milliseconds showFor = kShowFor;

    // The status may have changed.
    sigc::signal<void()> changed;

private:
    struct Shared {
        ProjectAreasModel* areas;
        std::optional<std::string> shown;
    };

    void show(const std::optional<ProjectAreasModel::Confirmation>& confirmation);
    void restartTimer();

    ProjectAreasModel& areas_;
    ProjectsScreenState& screen_;
    std::string undoKey_;
    std::shared_ptr<Shared> shared_;
    bool hovering_ = false;
    OwnedTimer timer_;
    Subscriptions connections_;
};

}  // namespace vesk

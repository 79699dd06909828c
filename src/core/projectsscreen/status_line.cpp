/*
 * Picks the one capsule the projects status line shows and runs a confirmation's time on display.
 * A change of the model's confirmation goes through show, which announces a new one, records its
 * id, installs the undo hook and restarts the timer; status later compares that id with the
 * model's. The id sits in a block the hook holds weakly, because the hook is stored in the screen
 * state and may be called after this object is gone. The changed signal tells listeners to ask for
 * the status again.
 */
#include "core/projectsscreen/status_line.h"

#include "core/projectsscreen/screen_text.h"
#include "core/toasts/announcement.h"

namespace vesk {

ProjectsStatusLine::ProjectsStatusLine(ProjectAreasModel& areas, ProjectsScreenState& screen, std::string undoKey)
    : areas_(areas), screen_(screen), undoKey_(std::move(undoKey)), shared_(std::make_shared<Shared>(Shared{&areas, {}})) {
    // A confirmation already in the model at construction is announced and timed like a new one.
    show(areas_.confirmation.get());
    connections_ += areas_.confirmation.observe([this] {
        show(areas_.confirmation.get());
        changed.emit();
    });
    for (auto* signal : {&areas_.pending.changed(), &areas_.failure.changed(), &areas_.activity.changed(),
                         &areas_.file.changed()}) {
        connections_ += signal->connect([this] { changed.emit(); });
    }
}

ProjectsStatusLine::~ProjectsStatusLine() {
    // The handlers capture this, so they are cut before the members they use are destroyed.
    connections_.cut();
}

// The first match wins: a waiting arrangement, a failure, a run, then a confirmation. Failures and
// runs count only once areas exist, and automatic runs are passed over.
std::optional<ProjectsStatusLine::Status> ProjectsStatusLine::status(const ProjectAreasModel& areas,
                                                                     const std::optional<std::string>& shown) {
    using Kind = Status::Kind;
    bool hasAreas = !areas.file.get().areas.empty();
    if (areas.pending.get()) return Status{Kind::ready, std::nullopt, 0, "", false};
    if (hasAreas && areas.failure.get()) {
        const auto& failure = *areas.failure.get();
        return Status{Kind::failure, std::nullopt, 0, failure.message, failure.needsSignIn};
    }
    const auto& activity = areas.activity.get();
    if (hasAreas && activity.kind == ProjectAreasModel::Activity::Kind::arranging &&
        activity.reason != ProjectAreasModel::Reason::automatic) {
        return Status{Kind::arranging, std::nullopt, activity.count, "", false};
    }
    const auto& confirmation = areas.confirmation.get();
    // The model may still hold a confirmation whose time has run out; shown is empty by then, so
    // it gets no capsule.
    if (confirmation && shown && confirmation->id == *shown) {
        return Status{Kind::confirmation, confirmation, 0, "", false};
    }
    return std::nullopt;
}

std::optional<ProjectsStatusLine::Status> ProjectsStatusLine::status() const { return status(areas_, shared_->shown); }

void ProjectsStatusLine::show(const std::optional<ProjectAreasModel::Confirmation>& confirmation) {
    // An empty shown differs from every id. The id already on display is not announced twice,
    // though its timer still starts afresh below.
    if (confirmation && confirmation->id != shared_->shown) {
        announcement::post(projects_screen::confirmationAnnouncement(*confirmation, undoKey_), announcement::kMedium);
    }
    shared_->shown = confirmation ? std::optional<std::string>(confirmation->id) : std::nullopt;
    installUndo();
    restartTimer();
}

void ProjectsStatusLine::installUndo() {
    // The conditions are checked when undo is called, not when the hook is installed. It returns
    // false once the line is gone, or the confirmation has expired or been replaced.
    screen_.statusUndo = [weak = std::weak_ptr<Shared>(shared_)] {
        auto shared = weak.lock();
        if (!shared) return false;
        const auto& confirmation = shared->areas->confirmation.get();
        if (!confirmation || !confirmation->canUndo || confirmation->id != shared->shown) return false;
        return shared->areas->undo();
    };
}

void ProjectsStatusLine::restartTimer() {
    timer_.cancel();
    if (!shared_->shown) return;
    timer_.once(showFor, [this] {
        // Under the pointer the expiry does nothing; setHovering starts a full new period when the
        // pointer leaves.
        if (hovering_) return;
        shared_->shown.reset();
        changed.emit();
    });
}

void ProjectsStatusLine::setHovering(bool hovering) {
    // Only the step from hovering to not hovering restarts the timer, so repeated false calls
    // cannot prolong the display.
    bool left = hovering_ && !hovering;
    hovering_ = hovering;
    if (left && shared_->shown) restartTimer();
}

}  // namespace vesk

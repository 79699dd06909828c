/*
 * Publishes the areas file and the state around it as observable values, and passes the inline
 * edits through one path: each builds an editor on the current file with a fresh stamp and hands
 * the resulting change to apply. The client, directory, readiness check and clock come in at
 * construction, while the library pointer stays null until one is set. Arranging all projects and
 * placing new ones are separate jobs, each with its own call handle, so one can be in flight
 * without the other being reported as running. Timers, the writer queue and the lifetime guard are
 * members, which ties delayed work to this object.
 */
#pragma once
// The one areas model of the run: holds and saves the areas file, decides when the agent arranges
// the projects or places new ones, merges its answers with the user's edits, and keeps one undo
// point. Main thread only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <sigc++/connection.h>

#include "core/agents/agent_runtime.h"
#include "core/areas/areas_editor.h"
#include "core/areas/areas_file.h"
#include "core/areas/project_areas.h"
#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"
#include "core/projects/project_library.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

// The client is held by reference, so it must outlive the model.
class ProjectAreasModel {
public:
    enum class Readiness { ready, checking, unavailable };
    // Travels with both the activity and a failure, so whoever shows them can tell a run the user
    // asked for from one that started by itself.
    enum class Reason { first, automatic, manual };

    // Compares by value over every field. The factories therefore leave the fields a kind does not
    // use at their defaults: two assigning values with the same count are equal because both carry
    // the manual reason.
    struct Activity {
        enum class Kind { idle, arranging, assigning };
        Kind kind = Kind::idle;
        int count = 0;
        Reason reason = Reason::manual;  // of an arrangement

        static Activity idle() { return {}; }
        static Activity arranging(int count, Reason reason) { return {Kind::arranging, count, reason}; }
        static Activity assigning(int count) { return {Kind::assigning, count, Reason::manual}; }
        bool operator==(const Activity&) const = default;
    };

    // The reason takes part in the comparison, so the same message from an automatic and from a
    // manual run makes two different failures.
    struct Failure {
        std::string message;
        Reason reason = Reason::manual;
        bool needsSignIn = false;
        bool operator==(const Failure&) const = default;
    };

    using Confirmation = AreasConfirmation;

    // The areas an arrangement gives, after the left-out projects were placed where possible.
    struct Result {
        std::vector<ProjectAreas::Arrangement::Area> areas;
    };

    static constexpr const char* kSignIn = "Sign in to Claude Code or Codex to arrange projects into areas.";
    static constexpr const char* kCouldNotArrange = "Couldn\u2019t arrange projects just now.";
    static constexpr const char* kUnknownProjects =
        "Nothing was arranged: the agent\u2019s answer named projects that aren\u2019t in your list. Try again.";
    static constexpr std::size_t kFirstRunProjects = 6;
    static constexpr std::size_t kPromptProjectsLimit = 200;
    static constexpr std::size_t kPromptProjectsCut = 120;
    static constexpr std::size_t kPlacementBatch = 150;
    static constexpr std::size_t kAssignmentBatch = 20;
    static constexpr std::size_t kCorrectionLines = 20;
    // This and the next limit are plain doubles without a unit in their type, unlike the two
    // delays below them, which are typed as milliseconds. Mind that when passing them to a timer
    // or comparing them with a duration.
    static constexpr double kFailureBackOff = 600;
    static constexpr double kStaleAfter = 86400;
    static constexpr std::chrono::milliseconds kSaveDelay{300};
    static constexpr std::chrono::milliseconds kSettleDelay{300};

    using Clock = std::function<Date()>;

    // Readiness is a function and not a value, so it can be asked again whenever the answer may
    // have changed. The clock defaults to the real one; passing another makes every rule that
    // depends on time repeatable.
    ProjectAreasModel(IntelligenceClient& client, const std::filesystem::path& directory,
                      std::function<Readiness()> readiness, Clock now = [] { return vesk::now(); });
    ~ProjectAreasModel();
    // A copy would hold the same file path with its own undo point and unsaved text, so two
    // objects could disagree about one file.
    ProjectAreasModel(const ProjectAreasModel&) = delete;
    ProjectAreasModel& operator=(const ProjectAreasModel&) = delete;

    Published<AreasFile> file;
    Published<bool> isLoaded{false};
    Published<Activity> activity;
    Published<std::optional<Failure>> failure;
    // A whole second file beside the current one, empty when there is none. The inline edits read
    // the current file alone, so they do not build on this one.
    Published<std::optional<AreasFile>> pending;
    Published<std::optional<Confirmation>> confirmation;
    // An areas file that could not be read (kept aside) or cannot be replaced.
    Published<std::optional<std::string>> storageError;

    ModelInputFilter* inputFilter;
    // Thirty seconds unless changed. Unlike the constexpr delays above, it can be set on each
    // model.
    std::chrono::milliseconds assignmentDelay{30000};
    std::string home;

    const std::filesystem::path& fileURL() const { return fileURL_; }
    static Readiness readiness(const AgentRuntime& runtime);

    void attach(ProjectLibrary& library);
    void indexDidUpdate();
    // Static, with the time passed in: the decision rests on its arguments and not on the state of
    // a particular model.
    static bool needsRerun(const AreasFile& file, const std::map<std::string, std::string>& fingerprints, Date now);
    std::map<std::string, std::string> fingerprints(const std::vector<AgentProject>& projects) const;
    void setVisible(bool visible);
    void commit(AreasFile next, std::optional<Confirmation::Kind> confirm);
    void replace(AreasFile next);
    void save();
    void flush();
    // Cancels the arrangement run and the placement in progress or scheduled (at quit).
    void cancelTasks();

    // Runs.
    void arrange(Reason reason);
    void cancel();
    void retry();
    void showPending();
    void keepCurrent();
    void restorePrevious(int index);
    std::vector<std::string> corrections(std::size_t limit) const;
    std::optional<std::string> modelName() const;
    // Takes everything it needs as arguments and returns a new file, leaving the current one
    // untouched. It shares its name with the edit that joins two areas by id; the argument list
    // picks between them.
    static AreasFile merge(const AreasFile& current, const Result& result, const std::vector<AgentProject>& projects,
                           const std::map<std::string, std::string>& fingerprints, Date now,
                           std::optional<std::string> provider, std::optional<std::string> model);
    static void assignWashes(std::vector<AreasFile::Area>& areas) { AreasEditor::assignWashes(areas); }

    // Edits.
    void move(const std::string& projectID, const std::string& areaID, std::optional<AreasFile::Position> position,
              const std::string& projectName) {
        // The editor is a temporary made for this one call, so the edit starts from the file as it
        // stands now, not from a copy kept since an earlier edit.
        apply(editor().move(projectID, areaID, position, projectName));
    }
    std::string newArea(const std::string& name, const std::optional<std::string>& projectID,
                        const std::string& projectName) {
        // The id comes back next to the change and not from the stored file, so the caller
        // receives it whatever apply does with the change.
        auto [change, id] = editor().newArea(name, projectID, projectName);
        apply(std::move(change));
        return id;
    }
    void setColor(std::optional<SealPigment> pigment, const std::string& projectID) {
        apply(editor().setColor(pigment, projectID));
    }
    void hide(const std::string& projectID) { apply(editor().hide(projectID)); }
    void rename(const std::string& areaID, const std::string& name) { apply(editor().rename(areaID, name)); }
    void merge(const std::string& fromID, const std::string& intoID) { apply(editor().merge(fromID, intoID)); }
    void tidy(const std::string& areaID) { apply(editor().tidy(areaID)); }
    // Frames and canvas may be absent, which is not the same as an empty map; positions are given
    // on each call.
    void storeLayout(const std::optional<std::map<std::string, AreasFile::Frame>>& frames,
                     const std::optional<AreasFile::Frame>& canvas,
                     const std::map<std::string, AreasFile::Position>& positions) {
        apply(editor().storeLayout(frames, canvas, positions));
    }
    bool undo();
    std::vector<AgentProject> mapProjects() const;
    // How many projects the map shows, without copying them.
    std::size_t mapProjectCount() const;

    // Placement of new projects.
    void scheduleAssignment();
    void assignUnplaced();

    // State the tests and the workspace read.
    bool isVisible() const { return visibleCount_ > 0; }
    bool rerunDeferred() const { return rerunDeferred_; }
    bool firstRunDeclined() const { return firstRunDeclined_; }
    std::optional<Date> lastFailureAt() const { return lastFailureAt_; }
    bool hasUndoPoint() const { return undoPoint_.has_value(); }
    // Tells of an arrangement only. Placing new projects has its own call handle and does not make
    // this true.
    bool isRunning() const { return task_ != nullptr; }
    bool isAssignmentScheduled() const { return assignScheduled_; }
    std::uint64_t generation() const { return generation_.current(); }

private:
    AreasEditor editor() const { return AreasEditor(file.get(), stamp()); }
    // Keeps an undoable change with its undo point, or replaces the file with another.
    void apply(std::optional<AreasChange> change);
    // Available and not hidden.
    bool onMap(const AgentProject& project) const;
    // Declared without its members, which is enough for the shared pointers below; code that looks
    // inside a run needs the full definition.
    struct Run;
    using Placed = std::function<void(std::variant<std::map<std::string, std::string>, std::exception_ptr>)>;

    void load(std::optional<AreasFile> read, std::optional<std::string> problem, bool writable);
    void requestArrangement(std::shared_ptr<Run> run);
    void track(const std::shared_ptr<Run>& run, std::shared_ptr<CompletionCall> call);
    void placeLeftOut(std::shared_ptr<Run> run, std::size_t start);
    void finishRun(const std::shared_ptr<Run>& run, std::optional<Result> result, std::exception_ptr error);
    // The outcome arrives through the callback as a variant, so it is either a map of strings or
    // an exception and cannot be both. The returned call is the handle for work still in progress.
    std::shared_ptr<CompletionCall> assign(const std::vector<AgentProject>& projects,
                                           const std::vector<ProjectAreas::CurrentArea>& areas,
                                           const std::vector<AgentProject>& all,
                                           const std::vector<std::string>& corrections, Placed done);
    void cancelAssignment();
    std::vector<AgentProject> unplaced(const std::vector<AgentProject>& visible) const;
    std::vector<ProjectAreas::CurrentArea> currentAreas() const;
    void writeNow();
    Date stamp() const;
    bool backedOff() const;

    IntelligenceClient& client_;
    std::filesystem::path fileURL_;
    std::function<Readiness()> readiness_;
    Clock now_;
    ProjectLibrary* library_ = nullptr;
    Subscriptions observations_;
    OwnedTimer settleTimer_;
    // A count and not a flag: with two views showing, one going away leaves 1 and the model still
    // counts as visible.
    int visibleCount_ = 0;
    bool rerunDeferred_ = false;
    bool firstRunDeclined_ = false;
    std::optional<Date> lastFailureAt_;
    std::shared_ptr<CompletionCall> task_;
    std::shared_ptr<Run> run_;
    bool assignScheduled_ = false;
    OwnedTimer assignTimer_;
    std::shared_ptr<CompletionCall> assignCall_;
    Generation generation_;
    // Holds one whole file, so storing a new undo point replaces the one before it; there is no
    // deeper history.
    std::optional<AreasFile> undoPoint_;
    bool undoIsFirstArrangement_ = false;
    bool writable_ = true;
    OwnedTimer saveTimer_;
    std::optional<std::string> unsaved_;
    SerialQueue writer_{"Vesk.projects.areas"};
    // Declared last and so destroyed first, before the writer queue, timers and subscriptions
    // above. Keep it last, so callbacks bound to it are cut off while the members they use still
    // exist.
    Lifetime life_;
};

}  // namespace vesk
